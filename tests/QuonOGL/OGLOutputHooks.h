#pragma once
// Installs the GL library's output hooks for one test and restores the previous ones afterwards.

#include "QuonOGL/src/OGLOutput.h"
#include "gui/console/ConsoleLog.h"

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
