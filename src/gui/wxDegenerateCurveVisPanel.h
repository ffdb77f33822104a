#pragma once
// The "Degenerate Curve Vis Options" pane: the displays of the traced and of the linear field's
// degenerate curves, tracing them again, and the reset to the default linear field.

#include "gui/PaneBindings.h"
#include "gui/PaneCommands.h"

#include <wx/scrolwin.h>

#include <map>
#include <vector>

class Scene;
class wxButton;
class wxCheckBox;
class wxQuonGUI;

class wxDegenerateCurveVisPanel : public wxScrolledWindow {
public:
    static constexpr int paneId = 1085;
    static constexpr int detectTopologyId = 1239;
    static constexpr int resetId = 2357;
    static constexpr int oldCurvesId = 1115, newCurvesId = 2371, newCurvesWTId = 2372, newCurvesPLId = 12372,
                         oldCurvesMagnitudeId = 2359, newCurvesMagnitudeId = 2375;

    wxDegenerateCurveVisPanel(wxQuonGUI* frame, wxWindow* host, const wxSize& size);
    void refresh();

    // The six check boxes, in the layout's order; onCheckBox and refresh go through it.
    static const std::vector<CheckBinding<wxDegenerateCurveVisPanel>>& checkBindings();
    // "Detect Field Topology" and "Reset": each is followed by the refresh of this pane, the linear
    // field's panes and the views.
    static const std::vector<PaneCommand<wxDegenerateCurveVisPanel>>& buttonCommands();

    // Every check box by id.
    std::map<int, wxCheckBox*> checkBoxes;
    wxButton* detectButton = nullptr;

private:
    void onCheckBox(wxCommandEvent& event);
    void onButton(wxCommandEvent& event);
    // Traces the degenerate curves anew, with the picked curve's plane off.
    void detectTopology();
    // Resets the linear field and its canonical parameters to the default field.
    void resetToDefaultField();
    PaneModel model() const;

    wxQuonGUI* frame;
    Scene* scene;

    wxDECLARE_EVENT_TABLE();
};
