#include "gui/FileDialog.h"

#include <wx/dirdlg.h>
#include <wx/filedlg.h>

FileDialogFunction fileDialogFunction;

std::optional<FileChoice> chooseFile(wxWindow* parent, const FileDialogRequest& request)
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
