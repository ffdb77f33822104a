#include "gui/FileDialog.h"

#include <wx/filedlg.h>

FileDialogFunction fileDialogFunction;

std::optional<FileChoice> chooseFile(wxWindow* parent, const FileDialogRequest& request)
{
    if (fileDialogFunction)
        return fileDialogFunction(request);
    const long style = request.save ? wxFD_SAVE | wxFD_OVERWRITE_PROMPT : wxFD_OPEN | wxFD_FILE_MUST_EXIST;
    wxFileDialog dialog(parent, request.title, "", "", request.wildcard, style);
    if (dialog.ShowModal() != wxID_OK)
        return std::nullopt;
    return FileChoice{dialog.GetPath().utf8_string(), dialog.GetFilterIndex()};
}
