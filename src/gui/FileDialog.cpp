#include "gui/FileDialog.h"

#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/toplevel.h>

FileDialogFunction fileDialogFunction;

namespace {

// The chosen file, or nullopt when the dialog was cancelled.
std::optional<FileChoice> askForFile(wxWindow* parent, const FileDialogRequest& request)
{
    if (fileDialogFunction)
        return fileDialogFunction(request);
    if (request.directory) {
        wxDirDialog dialog(nullptr, request.title, "", wxDD_DEFAULT_STYLE);
        if (dialog.ShowModal() != wxID_OK)
            return std::nullopt;
        return FileChoice{dialog.GetPath().utf8_string(), 0};
    }
    const long style = request.save ? wxFD_SAVE | wxFD_OVERWRITE_PROMPT : wxFD_OPEN | wxFD_FILE_MUST_EXIST;
    wxFileDialog dialog(parent, request.title, "", "", request.wildcard, style);
    if (dialog.ShowModal() != wxID_OK)
        return std::nullopt;
    return FileChoice{dialog.GetPath().utf8_string(), dialog.GetFilterIndex()};
}

// The window under the dialog is painted again at once: the command's work holds the views' paints
// until it ends, and the dialog's picture stayed over them meanwhile.
void repaintUnderDialog(wxWindow* parent)
{
    wxWindow* window = parent ? wxGetTopLevelParent(parent) : nullptr;
    if (!window || !window->IsShown())
        return;
    window->Refresh(false);
    window->Update();
}

} // namespace

std::optional<FileChoice> chooseFile(wxWindow* parent, const FileDialogRequest& request)
{
    std::optional<FileChoice> choice = askForFile(parent, request);
    if (choice)
        repaintUnderDialog(parent);
    return choice;
}
