#pragma once
// Panes whose controls are still to be built. Each is an empty panel of its final class name;
// its refresh has nothing to re-read yet.

#include <wx/panel.h>

class PendingPanel : public wxPanel {
public:
    explicit PendingPanel(wxWindow* parent, const wxSize& size = wxDefaultSize) : wxPanel(parent, wxID_ANY, wxDefaultPosition, size) {}
    void refresh() {}
};

class wxModeVisPanel : public PendingPanel { using PendingPanel::PendingPanel; };
