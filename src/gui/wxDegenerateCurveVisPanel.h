#pragma once
// The "Degenerate Curve Vis Options" pane: the displays of the traced and of the linear field's
// degenerate curves, tracing them again, and the reset to the default linear field.

#include <wx/scrolwin.h>

#include <array>

class Scene;
class wxButton;
class wxCheckBox;
class wxQuonGUI;

class wxDegenerateCurveVisPanel : public wxScrolledWindow {
public:
    static constexpr int detectTopologyId = 1239;
    static constexpr int resetId = 2357;

    wxDegenerateCurveVisPanel(wxQuonGUI* frame, const wxSize& size);
    void refresh();

    // 1115, 2371, 2372, 12372, 2359, 2375, in the layout's order.
    std::array<wxCheckBox*, 6> checkBoxes = {};
    wxButton* detectButton = nullptr;

private:
    void onCheckBox(wxCommandEvent& event);
    void onButton(wxCommandEvent& event);
    // Resets the linear field and its canonical parameters to the default field.
    void resetToDefaultField();

    wxQuonGUI* frame;
    Scene* scene;

    wxDECLARE_EVENT_TABLE();
};
