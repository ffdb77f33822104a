#pragma once
// The one place the frame's commands ask for a file: the toolkit's modal file dialog, or, when a
// test installs it, a function that answers in its place, so every command runs end to end
// without a modal loop.

#include <wx/string.h>

#include <functional>
#include <optional>
#include <string>

class wxWindow;

struct FileDialogRequest {
    wxString title;
    wxString wildcard;
    // A save dialog (asks before overwriting) rather than an open dialog (the file must exist).
    bool save = false;
    // A folder rather than a file (the toolkit's directory dialog; title only).
    bool directory = false;
};

struct FileChoice {
    // UTF-8, as long as the toolkit gives it.
    std::string path;
    // Index of the chosen filter in the wildcard.
    int filterIndex = 0;
};

// Answers every request instead of the toolkit while set; nullopt is Cancel.
using FileDialogFunction = std::function<std::optional<FileChoice>(const FileDialogRequest&)>;
extern FileDialogFunction fileDialogFunction;

// The chosen file, or nullopt when the dialog was cancelled. Once a file is chosen, the parent's
// window is painted again before the command's work begins.
std::optional<FileChoice> chooseFile(wxWindow* parent, const FileDialogRequest& request);
