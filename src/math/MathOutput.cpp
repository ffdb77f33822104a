/*
 * Formats printf-style texts into a fixed buffer and hands each finished text to the error or
 * message hook. Both hooks start at mathWriteToStdout, and the enabled flag is checked before any
 * formatting is done.
 */
#include "math/MathOutput.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace QuonMath {

int mathWriteToStdout(const char* text)
{
    // fputs, not printf: a '%' in the text is text.
    if (std::fputs(text, stdout) < 0)
        return -1;
    return static_cast<int>(std::strlen(text));
}

MathOutputHook mathErrorHook = mathWriteToStdout;
MathOutputHook mathMessageHook = mathWriteToStdout;
bool mathOutputEnabled = true;

namespace {

int formatToHook(MathOutputHook hook, const char* format, va_list args)
{
    if (!mathOutputEnabled)
        return 1;
    char text[mathMaxMessage + 1];
    // vsnprintf cuts a longer text to mathMaxMessage characters plus the terminator, so the hook
    // always receives a terminated string.
    std::vsnprintf(text, sizeof(text), format, args);
    return hook(text);
}

} // namespace

int mathPrintError(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int result = formatToHook(mathErrorHook, format, args);
    va_end(args);
    return result;
}

int mathPrintMessage(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int result = formatToHook(mathMessageHook, format, args);
    va_end(args);
    return result;
}

} // namespace QuonMath
