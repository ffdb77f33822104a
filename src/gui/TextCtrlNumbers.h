#pragma once
// Numbers typed into panel text fields: a text that is not a number reads as 0, and the field is
// rewritten to show what was read.

class wxTextCtrl;

// The whole text as a double (0 when it is empty, has anything left over or is out of range);
// the field then shows the value with four decimals. Returns the unrounded value.
double readTextCtrlDouble(wxTextCtrl* field);
// The scene and design panels' name for the same reader (one function, two names).
inline constexpr double (&parseTextCtrlDouble)(wxTextCtrl*) = readTextCtrlDouble;
