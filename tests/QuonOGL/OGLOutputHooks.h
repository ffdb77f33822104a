#pragma once
// Installs the GL library's output hooks for one test and restores the previous ones afterwards.

#include "QuonOGL/src/OGLOutput.h"
#include "gui/console/ConsoleLog.h"

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

// Raw texts (compiler logs, whose wording is the driver's) kept apart from the console lines.
inline std::vector<std::string>& recordedRawTexts()
{
    static std::vector<std::string> texts;
    return texts;
}

inline int recordRawText(const char* format, ...)
{
    char text[8192];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    recordedRawTexts().emplace_back(text);
    return 0;
}

class OGLOutputHooks {
public:
    // By default the hooks point at the console, as the application sets them.
    explicit OGLOutputHooks(OGLOutputHook message = consolePrint, OGLOutputHook error = consolePrintLine,
                            bool enabled = true, OGLOutputHook raw = nullptr)
        : message_(oglMessageHook), error_(oglErrorHook), raw_(oglRawHook), enabled_(oglOutputEnabled)
    {
        oglMessageHook = message;
        oglErrorHook = error;
        oglRawHook = raw;
        oglOutputEnabled = enabled;
    }
    ~OGLOutputHooks()
    {
        oglMessageHook = message_;
        oglErrorHook = error_;
        oglRawHook = raw_;
        oglOutputEnabled = enabled_;
    }
    OGLOutputHooks(const OGLOutputHooks&) = delete;
    OGLOutputHooks& operator=(const OGLOutputHooks&) = delete;

private:
    OGLOutputHook message_;
    OGLOutputHook error_;
    OGLOutputHook raw_;
    bool enabled_;
};
