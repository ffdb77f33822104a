#pragma once
// The "TetMesh Options" pane: re-tetrahedralising the main view's mesh and its cut plane
// (offset slider, fixing it to the view, clean cut, turning it to the view, visibility carving).
// Every value lives in the installed mesh; refresh shows it.

#include "gui/PaneBindings.h"
#include "gui/PaneCommands.h"

#include <wx/scrolwin.h>

#include <vector>

class Scene;
class wxButton;
class wxCheckBox;
class wxScrollEvent;
class wxSlider;
class wxTextCtrl;

class wxTetPanel : public wxScrolledWindow {
public:
    static constexpr int paneId = 1075;
    static constexpr int tetrahedralizeId = 1076;
    static constexpr int cutSliderId = 1106;
    static constexpr int fixCutPlaneId = 1117;
    static constexpr int cleanCutId = 1151;
    static constexpr int viewPlaneId = 1156;
    static constexpr int carvingId = 1142;
    static constexpr int sliderSteps = 1000000;

    wxTetPanel(wxWindow* parent, Scene* scene);
    void refresh();

    wxButton* tetrahedralizeButton = nullptr;
    wxTextCtrl* qualityField = nullptr;
    wxSlider* cutSlider = nullptr;
    wxCheckBox* fixCutPlaneBox = nullptr;
    wxCheckBox* cleanCutBox = nullptr;
    wxButton* viewPlaneButton = nullptr;
    wxCheckBox* carvingBox = nullptr;

    // The three check boxes and the cut slider: the handlers and refresh go through them.
    static const std::vector<CheckBinding<wxTetPanel>>& checkBindings();
    static const std::vector<SliderBinding<wxTetPanel>>& sliderBindings();
    // "Tetrahedralize" and "Set Cut Plane To View Plane": each marks every layer, then the main
    // view is repainted.
    static const std::vector<PaneCommand<wxTetPanel>>& buttonCommands();

private:
    void onButton(wxCommandEvent& event);
    void onSlider(wxScrollEvent& event);
    void onCheckBox(wxCommandEvent& event);
    void tetrahedralize();
    void cutPlaneToViewPlane();
    PaneModel model() const;

    Scene* scene;

    wxDECLARE_EVENT_TABLE();
};
