#pragma once
// The "Mode Surface Vis Options" pane: the mode surface of the linear field at a chosen mode, the
// median-eigenvector sphere displays that belong to it, the extraction's debugging displays, the
// intersection tetrahedron's switches, and the image-series exports and view animations of its
// buttons. It keeps no model value: every control stands for a member of the field, the main
// scene, a painter or the tetrahedral mesh.

#include "gui/PaneBindings.h"
#include "gui/PaneCommands.h"
#include "math/Stopwatch.h"

#include <wx/scrolwin.h>

#include <array>
#include <map>
#include <vector>

class Scene;
class wxCheckBox;
class wxQuonGUI;
class wxScrollEvent;
class wxSlider;
class wxSpinCtrl;
class wxSpinCtrlDouble;
class wxSpinDoubleEvent;
class wxSpinEvent;
class wxTextCtrl;

class wxModeVisPanel : public wxScrolledWindow {
public:
    static constexpr int paneId = 1085;
    // The buttons.
    static constexpr int exportModesId = 4074, exportSampledLevelsId = 4065, exportNeutralFaceId = 4060,
                         saveFrontBackId = 4077, animateSceneId = 4091, animateSphereId = 4092, turnSphereOverId = 4076,
                         syncSphereId = 4101, syncSceneId = 4103, cubeAnimationId = 4108, resetCubeId = 4109,
                         pickMidPointId = 4107, smoothCurvatureId = 4043, stereographicId = 4085;
    wxModeVisPanel(wxQuonGUI* frame, wxWindow* host, Scene* scene, const wxSize& size);

    // Copies the model into the sliders, the check boxes (not 4029, 4042, 4064, 4102) and the
    // face and alpha spins; raises no event.
    void refresh();
    // The colour spins show the first colour of the colour set in use.
    void setSpinValues();

    wxSlider* modeSlider = nullptr;                   // 4001
    wxSlider* t2BarThetaSlider = nullptr;             // 4030
    wxSpinCtrlDouble* modeSpin = nullptr;             // 4005
    wxSpinCtrlDouble* t2BarThetaSpin = nullptr;       // 4031
    wxSpinCtrlDouble* levelSetSpin = nullptr;         // 4062
    wxSpinCtrlDouble* transAlphaSpin = nullptr;       // 4087
    std::array<wxSpinCtrlDouble*, 3> colorSpins = {}; // 4088, 4089, 4090
    std::array<wxSpinCtrlDouble*, 3> pickSpins = {};  // 4067, 4068, 4069: the direction of "pick"
    wxSpinCtrlDouble* frameCountSpin = nullptr;       // the steps of "Anim Rot Scene" and "Anim Rot Sphere"
    wxSpinCtrl* tetFaceSpin = nullptr;                // 4071
    wxTextCtrl* smoothWeightText = nullptr;           // 4044
    // The first and last index of the same-frame range.
    wxTextCtrl* sameFrameFirstText = nullptr;
    wxTextCtrl* sameFrameLastText = nullptr;
    std::array<wxTextCtrl*, 3> debugTexts = {}; // 4047, 4048 and the third: the scales of "CubeAnim"
    // Every check box by id.
    std::map<int, wxCheckBox*> checkBoxes;

    // The sixty-five check boxes, the mode and angle sliders, the double spins and the face spin:
    // the handlers and refresh go through them.
    static const std::vector<CheckBinding<wxModeVisPanel>>& checkBindings();
    static const std::vector<SliderBinding<wxModeVisPanel>>& sliderBindings();
    static const std::vector<SpinBinding<wxModeVisPanel, double>>& spinDoubleBindings();
    static const std::vector<SpinBinding<wxModeVisPanel, int>>& spinBindings();
    // The fourteen buttons (wxModeVisPanelButtons.cpp): each runs its command, then the pane and
    // the main view are refreshed.
    static const std::vector<PaneCommand<wxModeVisPanel>>& buttonCommands();

private:
    void onSlider(wxScrollEvent& event);
    void onSpinDouble(wxSpinDoubleEvent& event);
    void onSpin(wxSpinEvent& event);
    void onCheckBox(wxCommandEvent& event);
    void onButton(wxCommandEvent& event);
    PaneModel model() const;

    // The image and field series, each asking for its folder or file first.
    void exportModes();
    void exportSampledLevels();
    void exportNeutralFaceParameters();
    void saveFrontAndBack();
    // A turn of the main or the sphere view by the frame-count spin's steps of one degree.
    void animateSceneRotation();
    void animateSphereRotation();
    void animateRotation(bool main);
    void cubeAnimation();
    void resetCube();
    // The sphere view turned by half a turn, or its rotation synced with the main view's.
    void turnSphereOver();
    void syncSphereRotation();
    void syncSceneRotation();
    void pickMidPoint();
    void smoothCurvature();
    void stereographicProjection();

    wxQuonGUI* frame;
    Scene* scene;
    // Started before a check box is read: the timed switches print the time since.
    QuonMath::Stopwatch checkClock;

    wxDECLARE_EVENT_TABLE();
};
