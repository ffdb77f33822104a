#pragma once
// The "Field Options" pane: how design edits act on the tensor field (workflow, tool, degenerate
// type, the edited element's parameters, eraser, field rotation, boundary behaviour). Every value
// lives in the model; refresh shows it.

#include "gui/PaneBindings.h"
#include "gui/PaneCommands.h"
#include "gui/SliderScale.h"

#include <wx/scrolwin.h>

#include <cstdint>
#include <vector>

class Scene;
class wxCheckBox;
class wxComboBox;
class wxSlider;
class wxTextCtrl;

// Program-wide choice lists: an entry's index is the model value.
extern const wxString designModeChoices[3];
extern const wxString toolChoices[3];
extern const wxString degenerateTypeChoices[3];
extern const wxString boundaryBehaviorChoices[4];
extern const wxString rotationAxisChoices[3];
extern const wxString eraserShapeChoices[2];

class wxTensorPanel3D : public wxScrolledWindow {
public:
    static constexpr int sliderRange = SliderScale::range;
    static constexpr int designModeId = 1055, toolId = 1144, degenerateTypeId = 1108, boundaryBehaviorId = 1121,
                         rotationAxisId = 1128, eraserShapeId = 1155;
    static constexpr int lpFactorId = 1109, curveRotationId = 1112, influenceId = 1120, surfaceLpFactorId = 1140,
                         fieldRotationId = 1130, deformationId = 1146, eraserRadiusId = 1154;
    static constexpr int rigidId = 1111, retainExportId = 1127, onlyVisibleId = 1152, eraseConstraintsId = 1153,
                         separatricesId = 1010;
    static constexpr int fillInId = 1114, smoothId = 1116, loadCurvatureId = 1025, loadSurfaceFieldId = 1118,
                         fixConstrainedId = 1149, fixAllId = 1148, clearUnconstrainedId = 1147, clearAllId = 1113,
                         detectTopologyId = 1119, clearTopologyId = 1150, traceStreamtubesId = 1181;
    static constexpr int paneId = 1085;

    wxTensorPanel3D(wxWindow* parent, Scene* scene);
    void refresh();
    // The whole text of the field as a base-10 signed 32-bit integer, 0 when it is not one; the
    // field then shows it with "%d".
    static int32_t readTextCtrlLong(wxTextCtrl* field);

    // The control of an id, or null.
    wxComboBox* comboBox(int id) const;
    wxSlider* slider(int id) const;
    wxCheckBox* checkBox(int id) const;
    wxTextCtrl* smoothWeightText = nullptr;
    wxTextCtrl* smoothIterationsText = nullptr;

    // The five check boxes, the seven sliders and the six choices: the handlers and refresh go
    // through them.
    static const std::vector<CheckBinding<wxTensorPanel3D>>& checkBindings();
    static const std::vector<SliderBinding<wxTensorPanel3D>>& sliderBindings();
    static const std::vector<ChoiceBinding<wxTensorPanel3D>>& choiceBindings();
    // The eleven buttons: each marks its layers, then the main view is repainted.
    static const std::vector<PaneCommand<wxTensorPanel3D>>& buttonCommands();
    // Why "Surface Constraint LP Factor" is refused while the scene has no surface field.
    static constexpr const char* noSurfaceFieldMessage =
        "Surface Constraint LP Factor not applied: there is no surface field";

private:
    void onComboBox(wxCommandEvent& event);
    void onCheckBox(wxCommandEvent& event);
    void onSlider(wxScrollEvent& event);
    // The design operations of the buttons, on the field the main view edits (the volume field in
    // a volume view, the surface field in a surface view); one that cannot act there changes
    // nothing and says why in the status bar; one that acts says what it did.
    void onButton(wxCommandEvent& event);
    void fillInRemainingField();
    void smooth();
    void loadCurvatureTensor();
    void loadSurfaceFieldToBoundary();
    void fixConstrainedVisibleTensors();
    void fixVisibleTensors();
    // How many vertex tensors are fixed, in the status bar.
    void reportFixedTensors();
    void clearUnconstrained();
    void clearAll();
    void detectTopology();
    void clearDetectedTopology();
    void traceStreamtubes();
    // "Smooth" of the volume field on a worker under the progress dialog; Cancel keeps the field.
    void smoothVolumeField(double weight, int32_t iterations);
    PaneModel model() const;

    Scene* scene;

    wxDECLARE_EVENT_TABLE();
};
