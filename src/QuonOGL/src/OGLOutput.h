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
// Long raw texts such as shader compiler logs, passed as "%s" with the unformatted text. Unset by
// default; while unset, raw texts go to the error hook one line at a time.
extern OGLOutputHook oglRawHook;
// While false nothing reaches any hook.
extern bool oglOutputEnabled;

// Longest text passed to a hook; longer formatting is cut.
constexpr int oglMaxMessage = 2048;

// Each formats printf-style and passes the text to its hook, returning the hook's result;
// with output disabled they return 1 and call nothing.
int oglPrintMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));
int oglPrintError(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Passes a text of any length unformatted to the raw hook (line by line to the error hook while
// none is set);
// with output disabled returns 1 and calls nothing.
int oglPrintRaw(const char* text);

// Drains the GL error queue, reporting each error with the given source file and line through
// oglPrintError. Returns 1 when at least one error was drained, else 0. Needs a current context.
int checkGLErrors(const char* file, int line);

// The library's sources report GL errors with their path inside the library ("src/OGLShader.cpp").
const char* oglLibraryPath(const char* file);
#define OGL_CHECK_ERRORS() checkGLErrors(oglLibraryPath(__FILE__), __LINE__)
