#include "QuonOGL/src/OGLOutput.h"

#include <GL/glew.h>
#include <GL/glu.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// GL keeps one flag per error kind, so a real queue is short; the bound guards against a
// driver that keeps reporting an error without a current context.
constexpr int maxDrainedErrors = 32;

int printText(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int result = std::vprintf(format, args);
    va_end(args);
    return result;
}

int printLine(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int result = std::vprintf(format, args);
    va_end(args);
    std::putchar('\n');
    return result;
}

int formatAndPass(OGLOutputHook hook, const char* format, va_list args)
{
    if (!oglOutputEnabled || !hook)
        return 1;
    char text[oglMaxMessage + 1];
    std::vsnprintf(text, sizeof(text), format, args);
    return hook("%s", text);
}

} // namespace

OGLOutputHook oglMessageHook = printText;
OGLOutputHook oglErrorHook = printLine;
OGLOutputHook oglRawHook = nullptr;
bool oglOutputEnabled = false;

int oglPrintMessage(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int result = formatAndPass(oglMessageHook, format, args);
    va_end(args);
    return result;
}

int oglPrintError(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int result = formatAndPass(oglErrorHook, format, args);
    va_end(args);
    return result;
}

int oglPrintRaw(const char* text)
{
    if (!oglOutputEnabled)
        return 1;
    // Compiler logs have no length bound, so they bypass the formatting buffer.
    if (oglRawHook)
        return oglRawHook("%s", text);
    if (!oglErrorHook)
        return 1;
    // The error hook writes one line per call: hand it the log line by line.
    int result = 1;
    const std::string log(text);
    size_t start = 0;
    while (start < log.size()) {
        size_t end = log.find('\n', start);
        if (end == std::string::npos)
            end = log.size();
        result = oglErrorHook("%s", log.substr(start, end - start).c_str());
        start = end + 1;
    }
    return result;
}

int checkGLErrors(const char* file, int line)
{
    int drained = 0;
    for (int count = 0; count < maxDrainedErrors; ++count) {
        const GLenum error = glGetError();
        if (error == GL_NO_ERROR)
            break;
        const GLubyte* text = gluErrorString(error);
        oglPrintError("GL Error #%d(%s) in File %s at line: %d", static_cast<int>(error),
                      text ? reinterpret_cast<const char*>(text) : "unknown error", file, line);
        drained = 1;
    }
    return drained;
}

const char* oglLibraryPath(const char* file)
{
    const char* inLibrary = std::strstr(file, "QuonOGL/");
    return inLibrary ? inLibrary + std::strlen("QuonOGL/") : file;
}
