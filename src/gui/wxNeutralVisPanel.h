#pragma once
// The "Neutral Surface Vis Options" pane: the displays of the neutral surface by matching
// tetrahedra, clipping and parameterisation, their singularities, face curves and quads, the
// icosphere parameterisation, two convolution displays, and the sphere text every surface
// extraction reads its sampling level from.

#include "gui/PaneBindings.h"

#include <wx/scrolwin.h>

#include <map>
#include <string>
#include <vector>

class Scene;
class wxCheckBox;
class wxQuonGUI;
class wxSpinCtrl;
class wxSpinEvent;
class wxTextCtrl;

class wxNeutralVisPanel : public wxScrolledWindow {
public:
    static constexpr int paneId = 1085;

    wxNeutralVisPanel(wxQuonGUI* frame, wxWindow* host, Scene* scene, const wxSize& size);
    // Copies the model into the controls (not 2416, 4046 or the sphere text).
    void refresh();

    // Reached by pointer, never by id: the check box "Show clippling-based NS" and the sphere
    // text share id 3000.
    std::map<int, wxCheckBox*> checkBoxes;
    wxTextCtrl* sphereText = nullptr;
    wxSpinCtrl* faceSpin = nullptr;

    // The sixteen check boxes and the face spin: the handlers and refresh go through them.
    static const std::vector<CheckBinding<wxNeutralVisPanel>>& checkBindings();
    static const std::vector<SpinBinding<wxNeutralVisPanel, int>>& spinBindings();

private:
    void onCheckBox(wxCommandEvent& event);
    void onSpin(wxSpinEvent& event);
    PaneModel model() const;

    wxQuonGUI* frame;
    Scene* scene;

    wxDECLARE_EVENT_TABLE();
};
