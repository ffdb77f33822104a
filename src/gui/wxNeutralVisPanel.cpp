/*
 * Builds a pane of check boxes, a sphere-level text field and a face spin, and routes their events
 * through static binding tables. Each check box or spin event finds its binding by id, sets the
 * bound member of the field, neutral-surface state, painter or tet mesh, runs the binding's extra
 * action and marks the binding's stale layers. After that the whole pane is copied back from the
 * model and the scene is redrawn. The constructor also points the scene's sphere-text reader at
 * the Vis Options pane and hands it to the current field.
 */
#include "gui/wxNeutralVisPanel.h"

#include "Fields/LinearFieldPipeline.h"
#include "Fields/NeutralSurfaceDrivers.h"
#include "Fields/NeutralSurfaceState.h"
#include "Fields/TensorField3D.h"
#include "OpenGL/OGLShaderPainter.h"
#include "OpenGL/wxQuonGLWindow.h"
#include "ShapeObjects/TetMesh.h"
#include "gui/PanelSupport.h"
#include "gui/console/ConsoleLog.h"
#include "gui/wxQuonGUI.h"
#include "gui/wxVisPanel.h"

#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {

// The face spin's id; it is also the only spin binding's id.
constexpr int faceSpinId = 3008;
// The same id as the clipping-based switch; the text field raises no check-box event.
constexpr int sphereTextId = 3000;

// One layout row: the id doubles as the binding key, so it must match an entry in checkBindings.
struct NeutralCheck {
    int id;
    const char* label;
};

// In layout order; the sphere text row follows 3000, the face spin follows 3006.
constexpr NeutralCheck firstChecks[] = {{1105, "Show matching-tets-based NS"},
                                        {3005, "Show Singularities Clipping-based"},
                                        {3000, "Show clippling-based NS"}};
constexpr NeutralCheck middleChecks[] = {{3004, "Show singularities Para-based"},
                                         {3003, "Show parameterization-based NS"},
                                         {4046, "Show NS Curvature LIC"},
                                         {3006, "Show para-based face intersection"}};
constexpr NeutralCheck lastChecks[] = {{3007, "Show para One face intersection"},
                                       {2415, "Show neutral surface quads"},
                                       {2416, "Show all quads"},
                                       {2418, "Show icos parameterization"},
                                       {4022, "Show Levelsets"},
                                       {4023, "Show Select EVs"},
                                       {2414, "Show Neutral Surface LIC"}};

} // namespace

const std::vector<CheckBinding<wxNeutralVisPanel>>& wxNeutralVisPanel::checkBindings()
{
    using Pane = wxNeutralVisPanel;
    using F = TensorField3D;
    // Both actions ignore the new value, so they run whether the box was checked or cleared.
    static const auto analysis = [](Pane&, const PaneModel& model, bool) { analyzeLinearField(*model.scene.field); };
    static const auto refresh = [](Pane&, const PaneModel& model, bool) { refreshVisualizations(*model.scene.field); };
    // Both quad switches share the member; "Show all quads" samples every quad.
    static const auto sampleQuads = [](const PaneModel& model, bool v, bool allQuads) {
        TensorField3D& field = *model.scene.field;
        if (v) {
            refreshVisualizations(field);
            if (field.neutralSurface().neutralTracer)
                field.neutralSurface().neutralQuads = field.neutralSurface().neutralTracer->sample_quads(allQuads);
        } else {
            field.neutralSurface().neutralQuads.clear();
        }
    };

    static const std::vector<CheckBinding<Pane>> table = {
        // Drawn from results the draw keeps current: the analysis reads neither switch.
        {2417, &OGLShaderPainter::showIntersectionTetWire, tetAndGlyphLayers},
        {2413, &TetMesh::showInfinityIntersection, tetAndGlyphLayers},
        {1105, &F::showMatchingTetsNeutralSurface, noLayers, refresh},
        {3005, &NeutralSurfaceState::showClippingSingularities, tetLayers},
        {3000, &NeutralSurfaceState::showClippingNeutralSurface, tetLayers,
         [](Pane&, const PaneModel& model, bool v) {
             // Clearing deletes the tracer instead of rebuilding, so turning the box back on
             // rebuilds from scratch.
             if (v)
                 refreshVisualizations(*model.scene.field);
             else
                 model.scene.field->neutralSurface().deleteNeutralSurfaceTracer();
         }},
        {3004, &NeutralSurfaceState::showParamSingularities, tetLayers},
        {3003, &NeutralSurfaceState::showParamNeutralSurface, tetLayers},
        // Shown from the model only when the pane is built.
        {4046, &NeutralSurfaceState::showNeutralSurfaceCurvatureLic, noLayers,
         [](Pane&, const PaneModel& model, bool v) {
             // Clearing changes only the member; the surface is rebuilt only when turned on.
             if (!v)
                 return;
             consolePrintLine("Show the neutral surface with LIC");
             // Layers are marked after the redraw, so they are rebuilt on the redraw onCheckBox
             // runs next.
             analyzeLinearField(*model.scene.field);
             model.scene.redraw();
             markAllLayers(model.scene);
         },
         false},
        {3006, &NeutralSurfaceState::showParamFaceIntersections, tetLayers},
        {3007, &NeutralSurfaceState::showParamOneFaceIntersection, tetLayers},
        {2415, &NeutralSurfaceState::showNeutralSurfaceQuads, tetLayers,
         [](Pane&, const PaneModel& model, bool v) { sampleQuads(model, v, false); }},
        {2416, &NeutralSurfaceState::showNeutralSurfaceQuads, tetLayers,
         [](Pane&, const PaneModel& model, bool v) { sampleQuads(model, v, true); }, false},
        {2418, &NeutralSurfaceState::showIcosParameterization, tetLayers,
         [](Pane&, const PaneModel& model, bool v) {
             TensorField3D& field = *model.scene.field;
             // Turning off also clears the clipping switch's member, so box 3000 unchecks at the
             // refresh that follows in onCheckBox.
             if (!v) {
                 field.neutralSurface().deleteNeutralSurfaceTracer();
                 field.neutralSurface().showClippingNeutralSurface = false;
                 field.neutralSurface().neutralIcosParameterization.clear();
             } else if (!model.scene.makeCurrent()) {
                 consolePrintLine("The main view cannot be made current: the icosphere parameterization is not built");
             } else {
                 // Seconds on a fine sampling: on the worker, under the dialog the refresh uses.
                 NeutralSurfaceState& neutral = field.neutralSurface();
                 const NeutralSurfaceInput input = neutralSurfaceInput(neutral, field, field, field.panelText);
                 runRefreshStage(field.longWork, "Building the neutral surface",
                                 [&] { neutral.buildNeutralSurface(input); });
                 // The parameterisation is the triangle list the build left in the tracer.
                 neutral.neutralIcosParameterization = neutral.neutralTracer->triangles;
             }
         }},
        {4022, &F::showNeutralLevelSets, tetLayers, analysis},
        {4023, &F::showSelectEVs, tetLayers},
        {2414, &F::showNeutralSurfaceLic, noLayers, analysis},
    };
    return table;
}

const std::vector<SpinBinding<wxNeutralVisPanel, int>>& wxNeutralVisPanel::spinBindings()
{
    // Range 1 to 4, set when the spin is built, bounds the selected face.
    static const std::vector<SpinBinding<wxNeutralVisPanel, int>> table = {
        {faceSpinId, &TensorField3D::selectedTetFace},
    };
    return table;
}

// clang-format off
wxBEGIN_EVENT_TABLE(wxNeutralVisPanel, wxScrolledWindow)
    EVT_CHECKBOX(wxID_ANY, wxNeutralVisPanel::onCheckBox)
    EVT_SPINCTRL(faceSpinId, wxNeutralVisPanel::onSpin)
wxEND_EVENT_TABLE()
// clang-format on

wxNeutralVisPanel::wxNeutralVisPanel(wxQuonGUI* frame, wxWindow* host, Scene* scene, const wxSize& size)
    : wxScrolledWindow(host, paneId, wxDefaultPosition, size, paneStyle), frame(frame), scene(scene)
{
    auto* mainSizer = new wxBoxSizer(wxVERTICAL);
    SetSizer(mainSizer);
    auto* box = new wxStaticBoxSizer(wxVERTICAL, this, "Neutral Surfaces (NS)");
    box->SetMinSize(90, 0);
    mainSizer->Add(box, 0, wxALL | wxEXPAND, 2);
    // Children are parented to the static box itself rather than the pane.
    wxWindow* parent = box->GetStaticBox();
    // One column: every check box, the sphere row and the face spin sit in a single vertical list.
    auto* grid = new wxFlexGridSizer(1, 1, 1);
    box->Add(grid, 0, 0, 0);
    const auto addCheck = [&](const NeutralCheck& check, int flags) {
        checkBoxes[check.id] = new wxCheckBox(parent, check.id, check.label);
        grid->Add(checkBoxes[check.id], 0, flags, 2);
    };
    // These two rows pad only on the right, unlike the table rows.
    addCheck({2417, "Show Intersection Tet Wire Frame"}, wxRIGHT);
    addCheck({2413, "Show Infinity Intersection"}, wxRIGHT);
    for (const NeutralCheck& check : firstChecks)
        addCheck(check, wxALL | wxEXPAND);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(parent, wxID_ANY, " Neutral Surface Sphere:"), 0, wxALIGN_CENTER_VERTICAL, 0);
    // Starts at "4". The id is shared with check box 3000, which is harmless because a text field
    // raises no check-box event.
    sphereText = new wxTextCtrl(parent, sphereTextId, "4", wxPoint(3, 0), wxSize(40, 20), wxTE_PROCESS_ENTER);
    row->Add(sphereText, 0, 0, 0);
    grid->Add(row, 0, wxALL | wxEXPAND, 2);
    for (const NeutralCheck& check : middleChecks)
        addCheck(check, wxALL | wxEXPAND);
    faceSpin = new wxSpinCtrl(parent, faceSpinId, "", wxDefaultPosition, wxSize(40, 20),
                              wxSP_ARROW_KEYS | wxALIGN_RIGHT, 1, 4, 1);
    grid->Add(faceSpin, 0, wxALL | wxEXPAND, 2);
    for (const NeutralCheck& check : lastChecks)
        addCheck(check, wxALL | wxEXPAND);
    // Only this box is loaded from the model at construction; refresh skips it.
    checkBoxes[4046]->SetValue(scene->field->neutralSurface().showNeutralSurfaceCurvatureLic);

    // The field reads the sphere text through the Vis Options pane, and so does every field the
    // scene installs later.
    scene->panelText.neutralSphereText = [frame] { return frame->visPanel->getNeutralSphereText(); };
    scene->field->panelText = scene->panelText;
}

PaneModel wxNeutralVisPanel::model() const
{
    return {*scene, frame->veronesePainter()};
}

void wxNeutralVisPanel::refresh()
{
    const PaneModel current = model();
    // Boxes are looked up by id. at throws if a binding's id has no box, so the tables and the
    // layout must list the same ids.
    showBindings(checkBindings(), current, [this](int id) { return checkBoxes.at(id); });
    // The lookup ignores the id, since the face spin is the only spin.
    showBindings(spinBindings(), current, [this](int) { return faceSpin; });
}

// The face spin changes only the model: the face shows at the next repaint.
void wxNeutralVisPanel::onSpin(wxSpinEvent& event)
{
    if (const SpinBinding<wxNeutralVisPanel, int>* binding = findBinding(spinBindings(), event.GetId()))
        applyBinding(*binding, *this, model(), faceSpin->GetValue());
}

void wxNeutralVisPanel::onCheckBox(wxCommandEvent& event)
{
    // An id with no binding still falls through to the refresh and redraw below.
    if (const CheckBinding<wxNeutralVisPanel>* binding = findBinding(checkBindings(), event.GetId())) {
        applyBinding(*binding, *this, model(), event.IsChecked());
        markLayers(*scene, binding->stale);
    }
    refresh();
    // The glyph, tube and arrow layers are marked on every check-box event, on top of the
    // binding's own stale layers.
    markLayers(*scene, {glyphLayer, tubeLayer, arrowLayer});
    scene->redraw();
}
