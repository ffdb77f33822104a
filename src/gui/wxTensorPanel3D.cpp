/*
 * The pane for designing a 3D tensor field: combo boxes, sliders and check boxes are described by
 * static binding tables, each of which ties a control id to a model member or a getter/setter
 * pair, the layers it makes stale and an action to run after the value is set. The event handlers
 * look up the event's id in a table, apply the value through a PaneModel over the scene, then mark
 * the stale layers and repaint, while refresh runs the same tables the other way to show the
 * scene's values. Buttons map through buttonCommands to member functions; each one asks
 * buttonTarget whether it acts on the volume field, on the surface field or on nothing, then marks
 * the layers it touched. The three design sliders write both the new elements' defaults and the
 * element being edited, through the member pointers in designSettings.
 */
#include "gui/wxTensorPanel3D.h"
#include "Fields/DegenerateCurvesState.h"
#include "Fields/DegenerateTopology.h"
#include "Fields/DesignOperations.h"

#include "Fields/BoundSurfTensorField.h"
#include "Fields/SelectedElement.h"
#include "Fields/TensorCurveElem.h"
#include "Fields/TensorElem2D.h"
#include "Fields/TensorField3D.h"
#include "ShapeObjects/TriMesh.h"
#include "gui/PanelSupport.h"
#include "gui/SliderScale.h"
#include "gui/TextCtrlNumbers.h"
#include "gui/WorkProgress.h"
#include "gui/console/ConsoleLog.h"
#include "math/Constants.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <optional>

// The index of the chosen entry is what the bindings store: "Wedge" is 1, which surfaceSign turns
// into TensorElem2D::wedge. The counts the constructor passes with these arrays (3, 3, 3, 4, 3, 2)
// must match their sizes.
const wxString designModeChoices[3] = {"Design", "Editing", "Linear Field Design"};
const wxString toolChoices[3] = {"Volume Sketch", "Surface Paint", "Eraser"};
const wxString degenerateTypeChoices[3] = {"Regular", "Wedge", "Trisector"};
const wxString boundaryBehaviorChoices[4] = {"Free", "Fixed", "Tangent", "Tangent/Dir. Fixed"};
const wxString rotationAxisChoices[3] = {"X", "Y", "Z"};
const wxString eraserShapeChoices[2] = {"Cylinder", "Sphere"};

namespace {

using QuonMath::pi;
using QuonMath::twoPi;

// Each scale maps a slider's fraction to a model value and back, through SliderScale's value,
// fraction and fromControl.
constexpr SliderScale surfaceLpFactorScale{-1.0, 2.0};
constexpr SliderScale fieldRotationScale{-pi, twoPi};
constexpr SliderScale deformationScale{0.2, 1.8};
constexpr SliderScale eraserRadiusScale{0.1, 1.4};

int32_t surfaceSign(int degenerateType)
{
    // 0 gives regular and 1 gives wedge; 2, and any other index, gives trisector.
    return degenerateType == 0   ? TensorElem2D::regular
           : degenerateType == 1 ? TensorElem2D::wedge
                                 : TensorElem2D::trisector;
}

// The element the design sliders edit besides the field's values for new elements: the selected
// curve while sketching in the volume, the selected region while painting the surface.
struct EditedElement {
    // Set only while the volume sketch tool (interactionMode 0) is active, and then only if the
    // field has a current curve.
    TensorCurveElem* curve = nullptr;
    // Set only while the surface paint tool (interactionMode 1) is active and a surface field
    // exists; even then gSelectedElement may be null.
    BoundSurfTensorRegionElem* region = nullptr;
};

EditedElement editedElement(const Scene& scene)
{
    // At most one of the two is set, because interactionMode cannot be both 0 and 1. With the
    // eraser (mode 2) both are null, so the sliders show and edit only the new elements' values.
    return {scene.interactionMode == 0 ? scene.field->currentCurveElem : nullptr,
            scene.interactionMode == 1 && scene.surfaceField ? gSelectedElement : nullptr};
}

// The design after the edited element changed.
void updateEditedElement(Scene& scene, const EditedElement& edited)
{
    TensorField3D& field = *scene.field;
    // A curve reruns the whole volume design with the boundary surface field; a region is applied
    // again through the surface field. When neither is set, nothing runs.
    if (edited.curve)
        updateDesign(field, field, field, field.boundSurfField);
    else if (edited.region)
        applyRegionElements(field, field, *scene.surfaceField);
}

// A setting of the design sliders: where new elements keep it, where a selected curve and a
// selected region keep it, and the scale of the slider. A region's width runs over a span of its
// own on the influence slider: the slider's fraction is its value there.
struct DesignSetting {
    // Member pointers into the DesignState part of the field, into a curve and into a region, so
    // that one pair of functions serves all three sliders.
    double DesignState::*newElements;
    double TensorCurveElem::*curve;
    double BoundSurfTensorRegionElem::*region;
    SliderScale scale;
    // Only the influence row has one. A region's width is stored on regionScale's span, but the
    // slider shows it on the influence scale: the shown value is
    // scale.value(regionScale->fraction(width)), so a width at a quarter of its own span shows at
    // a quarter of the influence span.
    const SliderScale* regionScale = nullptr;
};
// These values index designSettings and are the int the slider bindings pass back, so their order
// must match the array's rows.
enum DesignSettingIndex { lpFactorSetting, curveRotationSetting, influenceSetting };
constexpr DesignSetting designSettings[] = {
    {&DesignState::newElemLpFactor, &TensorCurveElem::lpFactor, &BoundSurfTensorRegionElem::normalPart,
     DesignSliders::lpFactor},
    {&DesignState::newElemRotation, &TensorCurveElem::constraintRotAboutCurve, &BoundSurfTensorRegionElem::turn,
     DesignSliders::curveRotation},
    {&DesignState::newElemInfluenceDist, &TensorCurveElem::influenceDist, &BoundSurfTensorRegionElem::width,
     DesignSliders::influence, &DesignSliders::regionWidth},
};

// The edited element's setting, else the new elements'.
std::optional<double> designSettingShown(const PaneModel& model, int index)
{
    const DesignSetting& s = designSettings[index];
    const EditedElement edited = editedElement(model.scene);
    if (edited.curve)
        return edited.curve->*s.curve;
    if (edited.region) {
        const double v = edited.region->*s.region;
        // The conversion of the region's stored value to what the slider shows, as described for
        // regionScale.
        return s.regionScale ? s.scale.value(s.regionScale->fraction(v)) : v;
    }
    // With nothing edited, the value comes from the DesignState part of the field.
    return static_cast<const DesignState&>(*model.scene.field).*s.newElements;
}

// The new elements' setting and the edited element's.
void setDesignSetting(const PaneModel& model, int index, double v)
{
    const DesignSetting& s = designSettings[index];
    // The new elements' default is written on every move, even while an element is edited, so the
    // next sketched element starts from the slider's last position.
    static_cast<DesignState&>(*model.scene.field).*s.newElements = v;
    const EditedElement edited = editedElement(model.scene);
    if (edited.curve)
        edited.curve->*s.curve = v;
    else if (edited.region)
        edited.region->*s.region = s.regionScale ? s.regionScale->value(s.scale.fraction(v)) : v;
}

// The angle the rotation slider shows: the surface field's while the surface is designed, else the
// one reached about the chosen axis.
std::optional<double> fieldRotationShown(const PaneModel& model, int)
{
    const Scene& scene = model.scene;
    // In a 2D design without a surface field this falls through to the volume angle.
    if (scene.designDimension == 2 && scene.surfaceField)
        return scene.surfaceField->rotationAngle;
    const TensorField3D& field = *scene.field;
    // rotationAxis is the index chosen from X, Y, Z, so each axis keeps an angle of its own.
    return field.rotationAngles[field.rotationAxis];
}

// The field turned by the change of its angle.
void turnField(const PaneModel& model, int, double a)
{
    Scene& scene = model.scene;
    TensorField3D& field = *scene.field;
    BoundSurfTensorField* surface = scene.surfaceField.get();
    if (scene.designDimension == 2 && surface) {
        // Rotation is incremental: only the difference from the stored angle is applied. A move
        // from 0.5 to 0.7 turns by 0.2, and the stored angle must follow what was applied.
        const double d = a - surface->rotationAngle;
        surface->rotationAngle = a;
        surface->rotateVertices(d, surface->mesh->vertices);
    } else if (scene.designDimension == 3) {
        double& angle = field.rotationAngles[field.rotationAxis];
        const double d = a - angle;
        angle = a;
        rotateTensorsAboutAxis(field, field, field, d);
    }
}

// The degenerate type the choice shows: the selected curve's, none for a selected region, else the
// new elements'.
int* degenerateTypeShown(const PaneModel& model, int)
{
    const EditedElement edited = editedElement(model.scene);
    if (edited.curve)
        return &edited.curve->singType;
    // With the eraser tool neither element is set, so the choice shows and writes the new
    // elements' type.
    return edited.region ? nullptr : &model.scene.field->newElemSingType;
}

// The current curve element takes the new elements' degenerate type and behaviour.
void reapplyCurrentCurve(TensorField3D& field)
{
    // Without a current curve nothing happens; with one, its type is overwritten and the whole
    // design is rerun.
    if (field.currentCurveElem) {
        field.currentCurveElem->singType = field.newElemSingType;
        updateDesign(field, field, field, field.boundSurfField);
    }
}

// The field a button acts on: the volume field in a volume view; in a surface view the surface
// field, where the button has an operation for it and the scene has one. Otherwise the button
// changes nothing, and the status bar says why.
enum class ButtonTarget { volume, surface, none };
// In a 3D view every button acts on the volume, whatever actsOnSurface says. In a 2D view, a
// volume-only button or a missing surface field puts its reason on the status line and yields
// none.
ButtonTarget buttonTarget(const Scene& scene, const char* label, bool actsOnSurface)
{
    if (scene.designDimension == 3)
        return ButtonTarget::volume;
    if (!actsOnSurface)
        consoleStatus("\"%s\" changes nothing in a surface view: it acts on the volume field", label);
    else if (!scene.surfaceField)
        consoleStatus("\"%s\" changes nothing: there is no surface field", label);
    else
        return ButtonTarget::surface;
    return ButtonTarget::none;
}

} // namespace

// The trailing false in the separatrices row leaves that box as the user set it when refresh runs.
const std::vector<CheckBinding<wxTensorPanel3D>>& wxTensorPanel3D::checkBindings()
{
    using Pane = wxTensorPanel3D;
    using F = TensorField3D;
    // None of them changes a cached layer: the eraser and the curve transform act at the next edit.
    static const std::vector<CheckBinding<Pane>> table = {
        // The boundary surface's switch, which its field keeps; the box keeps what the user gave it.
        {separatricesId, ModelMember<bool>(), noLayers,
         [](Pane&, const PaneModel& model, bool s) {
             // The empty ModelMember stores nothing, so this action is the whole effect. Without a
             // surface field the switch only repaints.
             if (model.scene.surfaceField)
                 model.scene.surfaceField->setSeparatricesShown(s);
             model.scene.redraw();
         },
         false},
        {eraseConstraintsId, &F::brushClearsAll},
        {onlyVisibleId, &F::brushVisibleOnly},
        {rigidId, &F::transformCurvesRigidly},
        // The export data kept so far goes with the switch.
        {retainExportId, &F::retainExportData, noLayers,
         [](Pane&, const PaneModel& model, bool s) {
             // Only switching off acts: the regular grid and the tet frames collected so far are
             // discarded.
             if (!s) {
                 model.scene.field->clearRegularGrid();
                 model.scene.field->clearTetFrames();
             }
         }},
    };
    // Function-local statics, built on the first call and shared by the handlers and refresh.
    return table;
}

const std::vector<SliderBinding<wxTensorPanel3D>>& wxTensorPanel3D::sliderBindings()
{
    using Pane = wxTensorPanel3D;
    using F = TensorField3D;
    // A design setting repaints before the edited element is applied, and again after.
    static const auto editDesign = [](Pane&, const PaneModel& model, double) {
        // The setter has already written the value, so the update that follows sees it.
        model.scene.redraw();
        updateEditedElement(model.scene, editedElement(model.scene));
    };
    // Every design slider makes the glyph layer stale, so onSlider marks it and repaints.
    static constexpr LayerSet glyphs = {glyphLayer};
    // The deformation strength and the eraser's radius act at the next edit: no repaint.
    static const std::vector<SliderBinding<Pane>> table = {
        {lpFactorId,
         {designSettingShown, setDesignSetting, lpFactorSetting},
         glyphs,
         editDesign,
         true,
         nullptr,
         DesignSliders::lpFactor},
        {curveRotationId,
         {designSettingShown, setDesignSetting, curveRotationSetting},
         glyphs,
         editDesign,
         true,
         nullptr,
         DesignSliders::curveRotation},
        {influenceId,
         {designSettingShown, setDesignSetting, influenceSetting},
         glyphs,
         [](Pane&, const PaneModel& model, double) {
             // A region's new width is handed to the surface field before the design is updated.
             // Unlike editDesign, this action does not repaint: onSlider repaints because the
             // glyph layer is stale.
             const EditedElement edited = editedElement(model.scene);
             if (edited.region)
                 model.scene.surfaceField->updateRegionElem(edited.region);
             updateEditedElement(model.scene, edited);
         },
         true,
         nullptr,
         DesignSliders::influence},
        // The slider keeps where the user left it.
        {surfaceLpFactorId, &F::boundaryNormalValue, glyphs,
         [](Pane&, const PaneModel& model, double) {
             // The surface field is passed even when it is null; the check below covers that case.
             TensorField3D& field = *model.scene.field;
             setBoundaryFromSurfaceField(field, field, field, model.scene.surfaceField.get());
         },
         false,
         [](const PaneModel& model, double) -> const char* {
             // Without a surface field this yields noSurfaceFieldMessage, which onSlider puts on
             // the status line before returning without marking or repainting anything.
             return model.scene.surfaceField ? nullptr : noSurfaceFieldMessage;
         },
         surfaceLpFactorScale},
        {fieldRotationId, {fieldRotationShown, turnField}, glyphs, nullptr, true, nullptr, fieldRotationScale},
        {deformationId, &F::editSize, noLayers, nullptr, true, nullptr, deformationScale},
        {eraserRadiusId, &F::brushRadius, noLayers, nullptr, true, nullptr, eraserRadiusScale},
    };
    return table;
}

const std::vector<ChoiceBinding<wxTensorPanel3D>>& wxTensorPanel3D::choiceBindings()
{
    using Pane = wxTensorPanel3D;
    using F = TensorField3D;
    // Used by the tool and axis choices: re-showing the pane makes the sliders show the element or
    // angle that is now selected.
    static const auto refreshPane = [](Pane& pane, const PaneModel&, int) { pane.refresh(); };
    static const std::vector<ChoiceBinding<Pane>> table = {
        {designModeId, &F::designWorkflow, noLayers,
         [](Pane&, const PaneModel& model, int workflow) {
             // "Editing" (index 1) sets the surface field's edit mode to 1 and every other
             // workflow sets it to 0; refresh makes the same assignment.
             if (model.scene.surfaceField)
                 model.scene.surfaceField->editMode = workflow == 1 ? 1 : 0;
         },
         true, nullptr, designModeChoices},
        // The tool decides which element the sliders show.
        {toolId, &Scene::interactionMode, noLayers, refreshPane, true, nullptr, toolChoices},
        {degenerateTypeId,
         degenerateTypeShown,
         {glyphLayer, arrowLayer},
         [](Pane&, const PaneModel& model, int type) {
             TensorField3D& field = *model.scene.field;
             // This is stored here because, while a curve or region is edited, the binding writes
             // the curve's type or nothing at all, and not the new elements' type.
             field.newElemSingType = type;
             if (model.scene.surfaceField)
                 model.scene.surfaceField->newElementType = surfaceSign(type);
             reapplyCurrentCurve(field);
         },
         true,
         nullptr,
         degenerateTypeChoices},
        {boundaryBehaviorId,
         &F::designMode,
         {glyphLayer},
         [](Pane&, const PaneModel& model, int) { reapplyCurrentCurve(*model.scene.field); },
         true,
         nullptr,
         boundaryBehaviorChoices},
        // The rotation slider shows the angle about the chosen axis.
        {rotationAxisId, &F::rotationAxis, noLayers, refreshPane, true, nullptr, rotationAxisChoices},
        {eraserShapeId, &F::brushShape, noLayers, nullptr, true, nullptr, eraserShapeChoices},
    };
    return table;
}

// clang-format off
wxBEGIN_EVENT_TABLE(wxTensorPanel3D, wxScrolledWindow)
    EVT_COMBOBOX(wxID_ANY, wxTensorPanel3D::onComboBox)
    EVT_CHECKBOX(wxID_ANY, wxTensorPanel3D::onCheckBox)
    EVT_BUTTON(wxID_ANY, wxTensorPanel3D::onButton)
    EVT_COMMAND_SCROLL(wxTensorPanel3D::lpFactorId, wxTensorPanel3D::onSlider)
    EVT_COMMAND_SCROLL(wxTensorPanel3D::curveRotationId, wxTensorPanel3D::onSlider)
    EVT_COMMAND_SCROLL(wxTensorPanel3D::influenceId, wxTensorPanel3D::onSlider)
    EVT_COMMAND_SCROLL(wxTensorPanel3D::surfaceLpFactorId, wxTensorPanel3D::onSlider)
    EVT_COMMAND_SCROLL(wxTensorPanel3D::fieldRotationId, wxTensorPanel3D::onSlider)
    EVT_COMMAND_SCROLL(wxTensorPanel3D::deformationId, wxTensorPanel3D::onSlider)
    EVT_COMMAND_SCROLL(wxTensorPanel3D::eraserRadiusId, wxTensorPanel3D::onSlider)
wxEND_EVENT_TABLE()
// clang-format on

wxTensorPanel3D::wxTensorPanel3D(wxWindow* parent, Scene* scene)
    : wxScrolledWindow(parent, paneId, wxDefaultPosition, wxSize(150, 400), paneStyle), scene(scene)
{
    // The buttons' column under the settings' one: side by side they were wider than the pane
    // docked beside the view, which showed the buttons only when scrolled sideways.
    auto* mainSizer = new wxBoxSizer(wxVERTICAL);
    // Settings and commands are stacked vertically in one column.
    SetSizer(mainSizer);
    auto* settings = new wxBoxSizer(wxVERTICAL);
    auto* commands = new wxBoxSizer(wxVERTICAL);
    mainSizer->Add(settings, 0, wxEXPAND | wxALL, 2);
    mainSizer->Add(commands, 0, wxEXPAND | wxALL, 2);

    // Controls go into a static box's own window when they stand in one.
    auto parentOf = [this](wxSizer* sizer) -> wxWindow* {
        // Controls inside a static box sizer are made children of its box window, not of the pane.
        auto* box = dynamic_cast<wxStaticBoxSizer*>(sizer);
        return box ? static_cast<wxWindow*>(box->GetStaticBox()) : this;
    };
    auto comboRow = [&](wxSizer* sizer, const char* label, int id, const wxString* choices, int count) {
        wxWindow* p = parentOf(sizer);
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        row->Add(new wxStaticText(p, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
        // Read-only, so only a listed choice can be picked and the event's string is always one of
        // them.
        row->Add(new wxComboBox(p, id, "", wxDefaultPosition, wxDefaultSize, count, choices, wxCB_READONLY), 1, wxALL,
                 2);
        sizer->Add(row, 0, wxEXPAND);
    };
    auto sliderItem = [&](wxSizer* sizer, const char* label, int id, int position) {
        wxWindow* p = parentOf(sizer);
        if (label)
            sizer->Add(new wxStaticText(p, wxID_ANY, label), 0, wxALL, 2);
        // Each slider runs from 0 to sliderRange and starts at the given position.
        sizer->Add(new wxSlider(p, id, position, 0, sliderRange), 0, wxEXPAND | wxALL, 2);
    };
    auto check = [&](wxSizer* sizer, int id, const char* label) {
        sizer->Add(new wxCheckBox(parentOf(sizer), id, label), 0, wxALL, 2);
    };
    auto button = [&](wxSizer* sizer, int id, const char* label) {
        sizer->Add(new wxButton(parentOf(sizer), id, label), 0, wxEXPAND | wxALL, 2);
    };
    auto group = [&](wxSizer* sizer, const char* title) {
        auto* box = new wxStaticBoxSizer(wxVERTICAL, parentOf(sizer), title);
        sizer->Add(box, 0, wxEXPAND | wxALL, 2);
        return box;
    };
    // The starting position of the centred sliders, such as rotation, whose scales run on both
    // sides of a middle value.
    constexpr int middle = sliderRange / 2;

    comboRow(settings, "Mode:", designModeId, designModeChoices, 3);
    auto* design = group(settings, "Topological Design/Editing");
    comboRow(design, "Tool:", toolId, toolChoices, 3);
    comboRow(design, "Degen. Type:", degenerateTypeId, degenerateTypeChoices, 3);
    sliderItem(design, "L-P Factor:", lpFactorId, 0);
    sliderItem(design, "Influence Distance:", influenceId, 0);
    sliderItem(group(design, "Constraint Rotation"), "About Curve Tangent:", curveRotationId, middle);
    auto* eraser = group(settings, "Eraser");
    comboRow(eraser, "Shape:", eraserShapeId, eraserShapeChoices, 2);
    sliderItem(eraser, "Radius:", eraserRadiusId, middle);
    check(eraser, onlyVisibleId, "Only Visible Field");
    check(eraser, eraseConstraintsId, "Erase Constraints");
    auto* rotation = group(settings, "Field Rotation");
    // No label: the group's title names the slider.
    sliderItem(rotation, nullptr, fieldRotationId, middle);
    comboRow(rotation, "3D Axis:", rotationAxisId, rotationAxisChoices, 3);
    auto* boundary = group(settings, "Boundary Surface");
    sliderItem(boundary, "Surface Constraint LP Factor:", surfaceLpFactorId, middle);
    comboRow(boundary, "Behavior:", boundaryBehaviorId, boundaryBehaviorChoices, 4);
    button(boundary, loadSurfaceFieldId, "Load Surf Field to Bound");

    auto* smoothRow = new wxBoxSizer(wxHORIZONTAL);
    commands->Add(smoothRow, 0, wxEXPAND);
    button(smoothRow, smoothId, "Smooth");
    // These entries are children of the pane itself, because smoothRow is a plain sizer and not a
    // static box.
    smoothWeightText = new wxTextCtrl(this, wxID_ANY, "1.0");
    smoothIterationsText = new wxTextCtrl(this, wxID_ANY, "3");
    smoothRow->Add(smoothWeightText, 1, wxALL, 2);
    smoothRow->Add(smoothIterationsText, 1, wxALL, 2);
    button(commands, loadCurvatureId, "Load Curvature Tensor");
    button(commands, fillInId, "Fill in Remaining Field");
    button(commands, detectTopologyId, "Detect Field Topology");
    button(commands, clearTopologyId, "Clear Detected Topology");
    auto* fix = group(commands, "Fix Visible Field");
    button(fix, fixConstrainedId, "At Vis. Contrained Verts");
    button(fix, fixAllId, "At All Vis. Verts");
    button(commands, clearUnconstrainedId, "Clear Unconstrained");
    button(commands, clearAllId, "Clear All");
    sliderItem(commands, "Curve Deformation Strength:", deformationId, middle);
    check(commands, rigidId, "Transform Curves Rigidly");
    check(commands, retainExportId, "Retain Export Data");
    check(commands, separatricesId, "Trace Separatrices");
    button(commands, traceStreamtubesId, "Trace Streamtubes");
}

wxComboBox* wxTensorPanel3D::comboBox(int id) const
{
    // FindWindowById searches this pane's children; the dynamic_cast gives null if the id belongs
    // to another kind of control.
    return dynamic_cast<wxComboBox*>(FindWindowById(id, this));
}

wxSlider* wxTensorPanel3D::slider(int id) const
{
    return dynamic_cast<wxSlider*>(FindWindowById(id, this));
}

wxCheckBox* wxTensorPanel3D::checkBox(int id) const
{
    return dynamic_cast<wxCheckBox*>(FindWindowById(id, this));
}

PaneModel wxTensorPanel3D::model() const
{
    return {*scene};
}

// Parses the entry as a base-10 integer and writes back what was used. For example "12" gives 12,
// "  7" gives 7 (strtol skips leading spaces), while "12abc", an empty entry, an out-of-range
// value or one beyond int32 gives 0.
int32_t wxTensorPanel3D::readTextCtrlLong(wxTextCtrl* field)
{
    const std::string text = field->GetValue().ToStdString();
    char* end = nullptr;
    errno = 0;
    const long parsed = std::strtol(text.c_str(), &end, 10);
    const bool wholeNumber = !text.empty() && end != text.c_str() && *end == '\0' && errno != ERANGE;
    const int32_t value = wholeNumber && parsed >= INT32_MIN && parsed <= INT32_MAX ? static_cast<int32_t>(parsed) : 0;
    // The entry is rewritten, so the user sees the count that was actually used.
    field->SetValue(wxString::Format("%d", value));
    return value;
}

// Every choice repaints.
void wxTensorPanel3D::onComboBox(wxCommandEvent& event)
{
    // Repaints only when applyChoice returns true.
    if (!applyChoice(choiceBindings(), *this, model(), event.GetId(), event.GetString()))
        return;
    scene->redraw();
}

void wxTensorPanel3D::onCheckBox(wxCommandEvent& event)
{
    if (const CheckBinding<wxTensorPanel3D>* binding = findBinding(checkBindings(), event.GetId()))
        applyBinding(*binding, *this, model(), event.IsChecked());
}

// Maps each button's id to the member function onButton runs for it.
const std::vector<PaneCommand<wxTensorPanel3D>>& wxTensorPanel3D::buttonCommands()
{
    using P = wxTensorPanel3D;
    static const std::vector<PaneCommand<P>> table = {
        {fillInId, &P::fillInRemainingField},
        {smoothId, &P::smooth},
        {loadCurvatureId, &P::loadCurvatureTensor},
        {loadSurfaceFieldId, &P::loadSurfaceFieldToBoundary},
        {fixConstrainedId, &P::fixConstrainedVisibleTensors},
        {fixAllId, &P::fixVisibleTensors},
        {clearUnconstrainedId, &P::clearUnconstrained},
        {clearAllId, &P::clearAll},
        {detectTopologyId, &P::detectTopology},
        {clearTopologyId, &P::clearDetectedTopology},
        {traceStreamtubesId, &P::traceStreamtubes},
    };
    return table;
}

void wxTensorPanel3D::onButton(wxCommandEvent& event)
{
    // Every command marks its own layers, so this only repaints.
    if (runPaneCommand(buttonCommands(), *this, event.GetId()))
        scene->redraw();
}

void wxTensorPanel3D::fillInRemainingField()
{
    TensorField3D& field = *scene->field;
    switch (buttonTarget(*scene, "Fill in Remaining Field", true)) {
    case ButtonTarget::volume: {
        // No Cancel: the solve writes the field as it goes. One that had no constraint said why.
        bool solved = false;
        // The options {0, false}, unlike smooth's {iterations, true}, match the absence of Cancel
        // described above.
        runInBackground(this, "Fill in Remaining Field",
                        [&field, &solved](QuonMath::WorkStatus& status) {
                            status.enter("Solving for the unconstrained vertices");
                            solved = solveDesign(field, field, field);
                        },
                        {0, false});
        // The result is read only after runInBackground returns.
        if (solved)
            consoleStatus("The remaining field is filled in from the constrained vertices");
        break;
    }
    case ButtonTarget::surface:
        scene->surfaceField->applyElements();
        consoleStatus("The surface field is filled in from its elements");
        break;
    case ButtonTarget::none: break;
    }
    // The glyph layer is marked whatever the target was, even when nothing changed.
    markLayers(*scene, {glyphLayer});
}

// Reads both entries in every view, so that what was read shows.
void wxTensorPanel3D::smooth()
{
    const double weight = parseTextCtrlDouble(smoothWeightText);
    const int32_t iterations = readTextCtrlLong(smoothIterationsText);
    switch (buttonTarget(*scene, "Smooth", true)) {
    // The volume path runs in the background and can be cancelled.
    case ButtonTarget::volume: smoothVolumeField(weight, iterations); break;
    case ButtonTarget::surface:
        scene->surfaceField->smooth(weight, iterations);
        consoleStatus("The surface field is smoothed: %d iterations at weight %g", iterations, weight);
        break;
    case ButtonTarget::none: break;
    }
    markLayers(*scene, {glyphLayer});
}

void wxTensorPanel3D::loadCurvatureTensor()
{
    TensorField3D& field = *scene->field;
    switch (buttonTarget(*scene, "Load Curvature Tensor", true)) {
    case ButtonTarget::volume:
        setBoundaryFromCurvature(field, field, field, 1.0);
        consoleStatus("The boundary tensors follow the surface curvature");
        break;
    case ButtonTarget::surface:
        scene->surfaceField->setFromCurvature();
        consoleStatus("The surface field follows the surface curvature");
        break;
    case ButtonTarget::none: break;
    }
    markLayers(*scene, {glyphLayer});
}

// In either view.
void wxTensorPanel3D::loadSurfaceFieldToBoundary()
{
    TensorField3D& field = *scene->field;
    // No buttonTarget here: this acts in a 2D view as well as a 3D one.
    if (BoundSurfTensorField* surface = scene->surfaceField.get()) {
        setBoundaryFromSurfaceField(field, field, field, surface);
        consoleStatus("The boundary tensors follow the surface field");
    } else
        consoleStatus("\"Load Surf Field to Bound\" changes nothing: there is no surface field");
    markLayers(*scene, {glyphLayer});
}

void wxTensorPanel3D::fixConstrainedVisibleTensors()
{
    // false: in a surface view this button only explains on the status line why it does nothing.
    if (buttonTarget(*scene, "At Vis. Contrained Verts", false) == ButtonTarget::volume) {
        scene->field->fixConstrainedTensorsInClipRegion();
        reportFixedTensors();
    }
    markLayers(*scene, {glyphLayer});
}

void wxTensorPanel3D::fixVisibleTensors()
{
    if (buttonTarget(*scene, "At All Vis. Verts", false) == ButtonTarget::volume) {
        scene->field->fixTensorsInClipRegion();
        reportFixedTensors();
    }
    markLayers(*scene, {glyphLayer});
}

void wxTensorPanel3D::reportFixedTensors()
{
    const auto& flags = scene->field->fixedFlags.values;
    // Counts only flags equal to 1.
    consoleStatus("%ld vertex tensors are fixed", static_cast<long>(std::count(flags.begin(), flags.end(), 1)));
}

void wxTensorPanel3D::clearUnconstrained()
{
    TensorField3D& field = *scene->field;
    if (buttonTarget(*scene, "Clear Unconstrained", false) == ButtonTarget::volume) {
        clearTensors(field, field);
        consoleStatus("The unconstrained vertex tensors are cleared");
    }
    markLayers(*scene, {glyphLayer});
}

void wxTensorPanel3D::clearAll()
{
    TensorField3D& field = *scene->field;
    switch (buttonTarget(*scene, "Clear All", true)) {
    case ButtonTarget::volume:
        clearDesignElements(field, field, field, field.degenerateCurves(), field, field);
        consoleStatus("Every design element is cleared");
        break;
    case ButtonTarget::surface:
        scene->surfaceField->clearElements();
        consoleStatus("Every element of the surface field is cleared");
        break;
    case ButtonTarget::none: break;
    }
    // Clearing the design elements also clears degenerate curves, so the arrow and tube layers are
    // marked as well as the glyphs.
    markLayers(*scene, {glyphLayer, arrowLayer, tubeLayer});
}

void wxTensorPanel3D::detectTopology()
{
    switch (buttonTarget(*scene, "Detect Field Topology", true)) {
    case ButtonTarget::volume: detectFieldTopologyCommand(*scene->field); break;
    case ButtonTarget::surface:
        scene->surfaceField->findSingularities();
        consoleStatus("%zu singularities found on the surface field",
                      static_cast<size_t>(scene->surfaceField->singularities.size()));
        break;
    case ButtonTarget::none: break;
    }
    // Only the tube layer shows the detected topology.
    markLayers(*scene, {tubeLayer});
}

void wxTensorPanel3D::clearDetectedTopology()
{
    TensorField3D& field = *scene->field;
    if (buttonTarget(*scene, "Clear Detected Topology", false) == ButtonTarget::volume) {
        ::clearDetectedTopology(field.degenerateCurves(), field, field);
        consoleStatus("The detected topology is cleared");
    }
    markLayers(*scene, {tubeLayer});
}

// In either view. The tracer refuses a second run while one goes on, with its own status line.
void wxTensorPanel3D::traceStreamtubes()
{
    // No layer is marked here; onButton still repaints.
    if (scene->field->streamTracer->startTracing())
        setStatusLine("Tracing streamtubes: the view shows them when the trace ends");
}

void wxTensorPanel3D::smoothVolumeField(double weight, int32_t iterations)
{
    TensorField3D& field = *scene->field;
    // Cancel puts the tensors of before back.
    const std::vector<QuonMath::Matrix33> before = field.vertexTensors.values;
    const bool finished = runInBackground(this, "Smooth",
                                          [&](QuonMath::WorkStatus& status) {
                                              status.enter("Smoothing");
                                              smoothField(field, field, weight, iterations, &status);
                                          },
                                          {std::max(iterations, 0), true});
    if (!finished) {
        // The restore goes through writeTensors, not a bare assignment.
        writeTensors(field, field, [&] { field.vertexTensors.values = before; });
        consoleStatus("Smooth cancelled; the field is as before");
        return;
    }
    consoleStatus("The field is smoothed: %d iterations at weight %g", iterations, weight);
}

// A slider that marks no layer changes only the model.
void wxTensorPanel3D::onSlider(wxScrollEvent& event)
{
    const SliderBinding<wxTensorPanel3D>* binding = findBinding(sliderBindings(), event.GetId());
    if (!binding)
        return;
    // fromControl turns the slider's position into a model value. A non-null message means the
    // value was refused: it is shown on the status line, and nothing is marked or repainted.
    if (const char* why = applyBinding(*binding, *this, model(), binding->scale.fromControl(event.GetPosition()))) {
        setStatusLine(why);
        return;
    }
    // The deformation and eraser radius rows have no layers, so they change only the model.
    if (binding->stale.empty())
        return;
    markLayers(*scene, binding->stale);
    scene->redraw();
}

void wxTensorPanel3D::refresh()
{
    // Without a field there is nothing to show.
    if (!scene->field)
        return;
    TensorField3D& field = *scene->field;
    BoundSurfTensorField* surface = scene->surfaceField.get();
    const PaneModel current = model();
    showBindings(choiceBindings(), current, [this](int id) { return comboBox(id); });
    if (surface)
        surface->editMode = field.designWorkflow == 1 ? 1 : 0;
    const EditedElement edited = editedElement(*scene);
    // The type is pushed only when nothing is edited, because then the choice shows the new
    // elements' type.
    if (!edited.curve && !edited.region && surface)
        surface->newElementType = surfaceSign(field.newElemSingType);
    showBindings(sliderBindings(), current, [this](int id) { return slider(id); });
    showBindings(checkBindings(), current, [this](int id) { return checkBox(id); });

    // The volume-only controls are disabled in a 2D view and enabled again in a 3D one.
    const bool volumeField = scene->designDimension == 3;
    for (int id :
         {rigidId, lpFactorId, curveRotationId, influenceId, boundaryBehaviorId, retainExportId, rotationAxisId})
        FindWindowById(id, this)->Enable(volumeField);
}
