#pragma once
// Output of the GL helper library. The library never writes anywhere itself: it formats its texts
// and hands them to replaceable hooks, so the application decides where they go. Output stays
// off until the application enables it.

// A printf-style sink such as consolePrint or consolePrintLine. The library always calls it with
// the format "%s" and its finished text, so a '%' in the text is never interpreted again.
using OGLOutputHook = int (*)(const char* format, ...);

// Progress texts without a line break of their own; standard output by default.
extern OGLOutputHook oglMessageHook;
// Results, warnings, errors and GL error reports, one line each; standard output lines by default.
extern OGLOutputHook oglErrorHook;
// While false nothing reaches any hook.
extern bool oglOutputEnabled;

// Longest text passed to a hook; longer formatting is cut.
constexpr int oglMaxMessage = 2048;

// Each formats printf-style and passes the text to its hook, returning the hook's result;
// with output disabled they return 1 and call nothing.
int oglPrintMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));
int oglPrintError(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Drains the GL error queue, reporting each error with the given source file and line through
// oglPrintError. Returns 1 when at least one error was drained, else 0. Needs a current context.
int checkGLErrors(const char* file, int line);
