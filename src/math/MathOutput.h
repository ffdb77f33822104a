#pragma once
// The math library's only way out: every error and message goes through one of two hooks,
// which the application points at its console at start-up.

namespace QuonMath {

// Receives one finished text; the result is passed back to the caller of the print function.
using MathOutputHook = int (*)(const char* text);

// Writes the text unchanged to standard output; the default of both hooks.
int mathWriteToStdout(const char* text);

extern MathOutputHook mathErrorHook;
extern MathOutputHook mathMessageHook;
// When false, both print functions print nothing.
extern bool mathOutputEnabled;

// Longest text handed to a hook; longer formatted texts are cut.
constexpr int mathMaxMessage = 512;

// printf-style; error texts end with their own "\n", messages do not. Return the hook's
// result, or 1 when output is disabled.
int mathPrintError(const char* format, ...) __attribute__((format(printf, 1, 2)));
int mathPrintMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace QuonMath
