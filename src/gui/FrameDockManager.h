#pragma once
// The main frame's dock manager. A floating pane is a window of its own, which the menu bar's
// accelerators (Alt+X) did not reach while the pane or none of its controls had the focus: each
// floating window it makes answers them as the main window does.

#include <wx/aui/framemanager.h>

class wxFrame;

class FrameDockManager : public wxAuiManager {
public:
    explicit FrameDockManager(wxFrame* frame);

protected:
    wxAuiFloatingFrame* CreateFloatingFrame(wxWindow* parent, const wxAuiPaneInfo& pane) override;
};
