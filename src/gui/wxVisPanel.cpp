/*
 * Runs the "Vis Options" pane. The constructor builds the view-mode and projection choices, four
 * mesh-colour radios and three groups of check boxes from the CheckDef tables, and keeps every
 * check box in checkBoxes by id. Three binding tables tie each control id to a field of the scene,
 * the tensor field, the main painter or the Veronese painter. The handlers are registered for any
 * id; each finds the event's binding, writes through it, marks its stale layers and repaints.
 * refresh reads the same bindings back into the controls, and a view-mode change also sets which
 * field the design tools edit and refreshes every pane.
 */
#include "gui/wxVisPanel.h"

#include "Fields/BoundSurfTensorField.h"
#include "Fields/DegenerateCurvesState.h"
#include "Fields/LinearFieldPipeline.h"
#include "Fields/TensorField3D.h"
#include "OpenGL/OGLShaderPainter.h"
#include "OpenGL/VeroneseManifoldScene.h"
#include "OpenGL/wxQuonGLWindow.h"
#include "OpenGL/wxVeroneseManifoldGLWindow.h"
#include "ShapeObjects/TetMesh.h"
#include "gui/PanelSupport.h"
#include "gui/wxNeutralVisPanel.h"
#include "gui/wxQuonGUI.h"

#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include <algorithm>
#include <optional>

// onComboBox treats indices 0 and 1 ("Shaded", "NIBFV") as the surface modes.
const wxString viewModeChoices[5] = {"Shaded", "NIBFV", "Shaded Tets", "Solid Tex Synth", "Streamtubes"};
// The chosen index, 0 or 1, is what Scene::perspective holds.
const wxString projectionChoices[2] = {"Orthographic", "Perspective"};
const wxString glyphKindChoices[3] = {"Superquadric", "Cubes", "Traceless"};

namespace {

// One check box to create; createdChecked is only its state at construction, before any refresh.
struct CheckDef {
    int id;
    const char* label;
    bool createdChecked;
};

// In their static boxes' order.
constexpr CheckDef tetChecks[] = {
    {1088, "Show Wire Frame", true}, {2412, "Show Intersection Tet", false}, {4004, "Show Veronese Wire Frame", true},
    {1098, "Show Tets", false},      {4014, "Show Transparent Tets", false}, {1133, "Colored LIC Noise", false},
    {1141, "SSAO Enabled", false},   {1135, "SSAO Color On", false}};
constexpr CheckDef tensorChecks[] = {{1100, "Show Tensor Glyphs", false},
                                     {1099, "Show Tensor Elements", false},
                                     {1104, "Glyphs on Degen. Curves", false},
                                     {1212, "Show magnitude surface", false},
                                     {1110, "Show Orient Constraints", false},
                                     {1235, "Draw Axes", false},
                                     {2358, "Show Origin", false},
                                     {3001, "Use stereographic projection", false},
                                     {2331, "Show Hyperstreamlines", false}};
constexpr CheckDef veroneseChecks[] = {{2336, "Show Normal Map", false}, {2335, "Show Wedge/Trisector Map", false}};

} // namespace

// Each entry pairs a check-box id with the model member it shows and sets, the layers to mark
// stale and, where one is given, a hook that receives the pane, the model and the new state.
const std::vector<CheckBinding<wxVisPanel>>& wxVisPanel::checkBindings()
{
    using Pane = wxVisPanel;
    using F = TensorField3D;
    using P = OGLShaderPainter;
    // The shared hook for switches whose only follow-up is a repaint.
    static const auto redraw = [](Pane&, const PaneModel& model, bool) { model.scene.redraw(); };
    // The Veronese painter takes the main painter's wire-frame and noise switches where it exists.
    static const std::vector<CheckBinding<Pane>> table = {
        {1088, &P::showWireframe, tetLayers,
         [](Pane&, const PaneModel& model, bool s) {
             if (model.veronesePainter)
                 model.veronesePainter->showWireframe = s;
             model.scene.redraw();
         }},
        // Drawn from the sphere's intersection curves, which the draw keeps current.
        {2412, &TetMesh::showIntersectionTet, tetLayers},
        {4004, ModelMember<bool>::ofVeronesePainter(&P::showVeroneseWireframe), tetLayers, redraw},
        {1098, &TetMesh::showTets, tetLayers,
         [](Pane&, const PaneModel& model, bool) { model.scene.tetMesh->updateVisibility(); }},
        {4014, &TetMesh::showTransparentTets, tetLayers},
        {1133, &P::coloredLicNoise, noLayers,
         [](Pane&, const PaneModel& model, bool s) {
             if (model.veronesePainter)
                 model.veronesePainter->coloredLicNoise = s;
         }},
        {1141, &P::ssaoEnabled},
        // The painter's display types: 2 shows the occlusion in colour, 0 not at all.
        {1135, {&P::ssaoDisplayType, 2}},
        {1100, &F::showTensorGlyphs, noLayers,
         [](Pane&, const PaneModel& model, bool) { model.scene.field->updateTensorInfos(); }},
        {1099, &F::showTensorElements, noLayers,
         [](Pane&, const PaneModel& model, bool s) {
             // The surface field's element switch follows the volume field's; refresh copies it
             // across again.
             if (model.scene.surfaceField)
                 model.scene.surfaceField->showElements = s;
         }},
        {1104, &DegenerateCurvesState::showDegenCurveGlyphs},
        // The draw that shows the magnitude surface cuts it; while the matching-tets surface is
        // shown, the switch also refreshes the derived results.
        {1212, &F::showMagnitudeSurface, noLayers,
         [](Pane&, const PaneModel& model, bool) {
             if (model.scene.field->showMatchingTetsNeutralSurface)
                 refreshVisualizations(*model.scene.field);
         }},
        {1110, &F::showOrientConstraints},
        // Keeps what the user gave it.
        {1235, &Scene::showAxes, noLayers,
         [](Pane& pane, const PaneModel& model, bool s) {
             // Where the frame has a Veronese canvas, its scene's axes switch follows the main
             // one.
             if (pane.frame->veroneseCanvas)
                 pane.frame->veroneseCanvas->scene->showAxes = s;
             model.scene.redraw();
         },
         false},
        {2358, &P::showOrigin},
        {3001, &Scene::useStereographicProjection, noLayers, redraw},
        {2331, &F::showHyperstreamlines},
        {2336, &F::showNormalMap},
        {2335, &F::showWedgeTrisectorMap, noLayers,
         [](Pane&, const PaneModel& model, bool) { model.scene.colorSphereVertices(); }},
    };
    return table;
}

// Each choice is stored as the index of the chosen entry. View mode and projection mark every
// layer stale, the glyph kind marks only the glyph layer.
const std::vector<ChoiceBinding<wxVisPanel>>& wxVisPanel::choiceBindings()
{
    using Pane = wxVisPanel;
    static const std::vector<ChoiceBinding<Pane>> table = {
        {viewModeId, &Scene::viewMode, allLayers, nullptr, true, nullptr, viewModeChoices},
        {projectionId, &Scene::perspective, allLayers,
         [](Pane&, const PaneModel& model, int) {
             // Rebuilds the projection for the new mode before the model-view matrix is set.
             model.scene.setProjection();
             model.scene.setModelView(true);
         },
         true, nullptr, projectionChoices},
        {glyphKindId, &TensorField3D::glyphKind, {glyphLayer}, nullptr, true, nullptr, glyphKindChoices},
    };
    return table;
}

namespace {

// Whether the painter draws the mesh in colour mode m; absent before the first paint.
std::optional<bool> colorModeShown(const PaneModel& model, int m)
{
    // For example, with meshColorMode 2 the mode-2 radio shows as selected and the other three as
    // cleared.
    if (const OGLShaderPainter* painter = model.scene.painter.get())
        return painter->meshColorMode == m;
    return std::nullopt;
}

// A radio put off by the refresh changes nothing.
void chooseColorMode(const PaneModel& model, int m, bool chosen)
{
    if (model.scene.painter && chosen)
        model.scene.painter->meshColorMode = m;
}

} // namespace

// Four radio entries, one per colour mode, in the check-binding shape. colorModeShown and
// chooseColorMode take the place of a member pointer, with the mode number as their last argument.
const std::vector<CheckBinding<wxVisPanel>>& wxVisPanel::radioBindings()
{
    using Pane = wxVisPanel;
    static const auto redraw = [](Pane&, const PaneModel& model, bool) { model.scene.redraw(); };
    static const std::vector<CheckBinding<Pane>> table = {
        {colorModeIds[0], {colorModeShown, chooseColorMode, 0}, tetLayers, redraw},
        {colorModeIds[1], {colorModeShown, chooseColorMode, 1}, tetLayers, redraw},
        {colorModeIds[2], {colorModeShown, chooseColorMode, 2}, tetLayers, redraw},
        {colorModeIds[3], {colorModeShown, chooseColorMode, 3}, tetLayers, redraw},
    };
    return table;
}

// clang-format off
wxBEGIN_EVENT_TABLE(wxVisPanel, wxScrolledWindow)
    EVT_COMBOBOX(wxID_ANY, wxVisPanel::onComboBox)
    EVT_RADIOBUTTON(wxID_ANY, wxVisPanel::onRadioButton)
    EVT_CHECKBOX(wxID_ANY, wxVisPanel::onCheckBox)
wxEND_EVENT_TABLE()
// clang-format on

wxVisPanel::wxVisPanel(wxQuonGUI* frame, wxWindow* host, const wxSize& size)
    : wxScrolledWindow(host, paneId, wxDefaultPosition, size, paneStyle), frame(frame),
      scene(frame->canvas->scene.get())
{
    auto* mainSizer = new wxBoxSizer(wxHORIZONTAL);
    SetSizer(mainSizer);
    auto* column = new wxBoxSizer(wxVERTICAL);
    mainSizer->Add(column, 1, wxEXPAND | wxALL, 2);
    // An empty second column with the same proportion 1, so the controls take the left half of the
    // pane's width.
    mainSizer->Add(new wxBoxSizer(wxVERTICAL), 1, wxEXPAND | wxALL, 2);

    // Adds a label and a read-only combo box in one row and returns the box; the box starts with
    // no selection until refresh selects the model's entry.
    auto comboRow = [&](wxWindow* parent, wxSizer* sizer, const char* label, int id, const wxString* choices,
                        int count) {
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        row->Add(new wxStaticText(parent, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
        auto* box = new wxComboBox(parent, id, "", wxDefaultPosition, wxDefaultSize, count, choices, wxCB_READONLY);
        row->Add(box, 1, wxALL, 2);
        sizer->Add(row, 0, wxEXPAND);
        return box;
    };
    viewModeBox = comboRow(this, column, "View Mode:", viewModeId, viewModeChoices, 5);
    projectionBox = comboRow(this, column, "Projection:", projectionId, projectionChoices, 2);

    auto* colorBox = new wxStaticBoxSizer(wxVERTICAL, this, "Mesh Color Mode");
    column->Add(colorBox, 0, wxEXPAND | wxALL, 2);
    static constexpr const char* colorLabels[4] = {"Vertices       ", "Faces", "Corners", "Tets"};
    for (int m = 0; m < 4; ++m) {
        // wxRB_GROUP on the first radio starts the group, so the four radios exclude one another.
        colorModeRadios[m] = new wxRadioButton(colorBox->GetStaticBox(), colorModeIds[m], colorLabels[m],
                                               wxDefaultPosition, wxDefaultSize, m == 0 ? wxRB_GROUP : 0);
        colorBox->Add(colorModeRadios[m], 0, wxALL, 1);
    }

    // Creates each box inside the static box, records it in checkBoxes under its id and sets its
    // created state.
    auto addChecks = [this](wxStaticBoxSizer* box, const auto& checks) {
        for (const CheckDef& check : checks) {
            auto* control = new wxCheckBox(box->GetStaticBox(), check.id, check.label);
            checkBoxes[check.id] = control;
            control->SetValue(check.createdChecked);
            box->Add(control, 0, wxALL, 1);
        }
    };
    auto* tetBox = new wxStaticBoxSizer(wxVERTICAL, this, "Tets");
    column->Add(tetBox, 0, wxEXPAND | wxALL, 2);
    addChecks(tetBox, tetChecks);

    auto* tensorBox = new wxStaticBoxSizer(wxVERTICAL, this, "Tensor Vis Options:");
    column->Add(tensorBox, 0, wxEXPAND | wxALL, 2);
    // The glyph-kind choice sits inside the tensor box, above its check boxes.
    glyphKindBox = comboRow(tensorBox->GetStaticBox(), tensorBox, "Glyphs:", glyphKindId, glyphKindChoices, 3);
    addChecks(tensorBox, tensorChecks);

    auto* veroneseBox = new wxStaticBoxSizer(wxVERTICAL, this, "Veronese Manifold Controls");
    veroneseBox->SetMinSize(90, -1);
    column->Add(veroneseBox, 0, wxEXPAND | wxALL, 2);
    addChecks(veroneseBox, veroneseChecks);
}

wxCheckBox* wxVisPanel::checkBox(int id) const
{
    const auto found = checkBoxes.find(id);
    return found == checkBoxes.end() ? nullptr : found->second;
}

PaneModel wxVisPanel::model() const
{
    // The Veronese painter comes from the frame and may be null; the hooks test it before use.
    return {*scene, frame->veronesePainter()};
}

bool wxVisPanel::wedgeTrisectorMapTicked() const
{
    // 2335 is created in the Veronese box, so after construction the lookup finds it.
    return checkBox(2335)->GetValue();
}

std::string wxVisPanel::getNeutralSphereText() const
{
    // Reads another pane's control, so frame->neutralVisPanel must exist.
    return frame->neutralVisPanel->sphereText->GetValue().ToStdString();
}

void wxVisPanel::onComboBox(wxCommandEvent& event)
{
    if (!applyChoice(choiceBindings(), *this, model(), event.GetId(), event.GetString()))
        return;
    // The surface modes edit the boundary-surface field, the others the volume field.
    scene->designDimension = scene->viewMode == 0 || scene->viewMode == 1 ? 2 : 3;
    // Projection and glyph changes also pass here; they recompute the same designDimension. For
    // example, "Shaded Tets" (index 2) gives 3 and "NIBFV" (1) gives 2. Every pane is then
    // refreshed; this pane's refresh enables the volume glyph switches only at 3.
    frame->refreshAllPanels();
    scene->redraw();
}

void wxVisPanel::onRadioButton(wxCommandEvent& event)
{
    // Only the radio being selected sends an event, so its binding is applied with true.
    if (const CheckBinding<wxVisPanel>* binding = findBinding(radioBindings(), event.GetId())) {
        applyBinding(*binding, *this, model(), true);
        markLayers(*scene, binding->stale);
        scene->redraw();
    }
}

void wxVisPanel::onCheckBox(wxCommandEvent& event)
{
    const CheckBinding<wxVisPanel>* binding = findBinding(checkBindings(), event.GetId());
    if (!binding)
        return;
    applyBinding(*binding, *this, model(), event.IsChecked());
    markLayers(*scene, binding->stale);
    // Runs after the write so that the other controls match the model, such as the surface field's
    // copied switches and the enabled state of the glyph boxes.
    refresh();
    // Marked on every switch, in addition to the binding's own layers.
    markLayers(*scene, {glyphLayer, tubeLayer, arrowLayer});
    scene->redraw();
}

void wxVisPanel::refresh()
{
    // The volume field is read even while the surface field is edited, so scene->field must be
    // set.
    const TensorField3D& field = *scene->field;
    const PaneModel current = model();
    showBindings(choiceBindings(), current, [this](int id) { return static_cast<wxComboBox*>(FindWindow(id)); });
    // Before the first paint there is no painter: its controls keep their state. (The pane shares
    // its id with the first radio, so the radios are found by their place.)
    showBindings(radioBindings(), current, [this](int id) {
        // std::find gives the id's position, 0 … 3, in colorModeIds; every radio binding's id is
        // in that array.
        return colorModeRadios[std::find(colorModeIds, colorModeIds + 4, id) - colorModeIds];
    });
    if (scene->surfaceField) {
        // The surface field's singularity and element switches are copied from the volume field
        // before the check boxes are shown.
        scene->surfaceField->showSingularities = field.degenerateCurves().showOldDegenerateCurves;
        scene->surfaceField->showElements = field.showTensorElements;
    }
    // Each of the nineteen binding ids has a box created from tetChecks, tensorChecks or
    // veroneseChecks, so at() finds one for each.
    showBindings(checkBindings(), current, [this](int id) { return checkBoxes.at(id); });
    // The glyph switches of the volume field mean nothing while the surface field is edited.
    const bool volumeField = scene->designDimension == 3;
    // "Glyphs on Degen. Curves", "Show Tensor Glyphs" and "Show Orient Constraints".
    for (int id : {1104, 1100, 1110})
        checkBox(id)->Enable(volumeField);
}
