#pragma once
// The console pane: the read-only text control that receives every console line of the program.
// The control belongs to the GUI thread; text written on another thread is queued to it and
// appended there, in the order each thread wrote it, without the writer waiting.

class wxTextCtrl;

// The console control of the main frame; null while there is none.
extern wxTextCtrl* consoleTextCtrl;

// Makes control the console: stores it in consoleTextCtrl and sends all console text to it.
void attachConsole(wxTextCtrl* control);
// Sends console text back to standard output and clears consoleTextCtrl; text still queued for
// the control is dropped with it.
void detachConsole();

// Output hooks of the math library: the finished text is appended verbatim as one whole line
// (a trailing line break of its own is not doubled).
int consoleHookLine(const char* text);
