#pragma once
// The "Neutral Surface Vis Options" pane: the displays of the neutral surface by matching
// tetrahedra, clipping and parameterisation, their singularities, face curves and quads, the
// icosphere parameterisation, two convolution displays, and the sphere text every surface
// extraction reads its sampling level from.

#include <wx/scrolwin.h>

#include <map>
#include <string>

class Scene;
class wxCheckBox;
class wxQuonGUI;
class wxSpinCtrl;
class wxSpinEvent;
class wxTextCtrl;

class wxNeutralVisPanel : public wxScrolledWindow {
public:
    wxNeutralVisPanel(wxQuonGUI* frame, Scene* scene, const wxSize& size);
    // Copies the model into the controls (not 2416, 4046 or the sphere text).
    void refresh();

    // Reached by pointer, never by id: the check box "Show clippling-based NS" and the sphere
    // text share id 3000.
    std::map<int, wxCheckBox*> checkBoxes;
    wxTextCtrl* sphereText = nullptr;
    wxSpinCtrl* faceSpin = nullptr;

private:
    void onCheckBox(wxCommandEvent& event);
    void onSpin(wxSpinEvent& event);
    // After every check box: refresh, the glyph, tube and arrow layers stale, the main view
    // repainted; withTets marks the tetrahedron layer too.
    void finish(bool withTets);

    wxQuonGUI* frame;
    Scene* scene;

    wxDECLARE_EVENT_TABLE();
};
