/*
 * Builds a pane of six check boxes and two buttons over the degenerate-curve display flags of the
 * scene's field. A check-box event finds its row in checkBindings, writes the box state into a
 * flag of DegenerateCurvesState or TensorField3D, runs the row's callback and marks its layers.
 * Every box is then re-read from the model and the scene repainted. A button event runs the
 * matching command from buttonCommands, then refreshes this pane, the linear-field display, the
 * design panel and the Veronese view before repainting. The checkBoxes map, filled by the
 * constructor, is what refresh and retraceNewCurves read the boxes from.
 */
#include "gui/wxDegenerateCurveVisPanel.h"
#include "Fields/DegenerateCurvesState.h"
#include "Fields/DegenerateTopology.h"

#include "Fields/BoundSurfTensorField.h"
#include "Fields/FieldFiles.h"
#include "Fields/LinearFieldPipeline.h"
#include "Fields/TensorField3D.h"
#include "OpenGL/wxQuonGLWindow.h"
#include "gui/PanelSupport.h"
#include "gui/console/ConsoleLog.h"
#include "gui/wxLinearTensFldParamterAndGlyphsPanel.h"
#include "gui/wxLinearTensorFieldDisplay.h"
#include "gui/wxQuonGUI.h"
#include "gui/wxVisPanel.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

namespace {

struct CurveCheck {
    int id;
    const char* label;
};

// In layout order.
constexpr CurveCheck curveChecks[] = {
    {wxDegenerateCurveVisPanel::oldCurvesId, "Show Old Degenerate Curves"},
    {wxDegenerateCurveVisPanel::newCurvesId, "Show New Degenerate Curves"},
    {wxDegenerateCurveVisPanel::newCurvesWTId, "Show New DCs(W/T classification)"},
    {wxDegenerateCurveVisPanel::newCurvesPLId, "Show New DCs(P/L classification)"},
    {wxDegenerateCurveVisPanel::oldCurvesMagnitudeId, "Show Old DCs with Magnitude Map"},
    {wxDegenerateCurveVisPanel::newCurvesMagnitudeId, "Show New DCs with Magnitude Map"}};

// A new-curve display retraces the linear field's curves; the boundary surface shows its
// singularities with the new curves.
void retraceNewCurves(wxDegenerateCurveVisPanel& pane, const PaneModel& model, bool)
{
    // Shared by the three new-curve rows, this ignores the toggled value and sets
    // showSingularities from the plain "Show New Degenerate Curves" box, so ticking the W/T box
    // while that box is unticked sets it false. checkBoxes.at would throw if newCurvesId were
    // absent, but the constructor's loop adds it.
    model.scene.updateLinearField();
    if (model.scene.surfaceField)
        model.scene.surfaceField->showSingularities =
            pane.checkBoxes.at(wxDegenerateCurveVisPanel::newCurvesId)->GetValue();
}

} // namespace

// Rows follow curveChecks; the new-curve magnitude row gives only its id and flag, with no layers
// or callback of its own, and relies on the layers onCheckBox marks for every event.
const std::vector<CheckBinding<wxDegenerateCurveVisPanel>>& wxDegenerateCurveVisPanel::checkBindings()
{
    using Pane = wxDegenerateCurveVisPanel;
    static const std::vector<CheckBinding<Pane>> table = {
        {oldCurvesId, &DegenerateCurvesState::showOldDegenerateCurves, tubeLayers,
         [](Pane&, const PaneModel& model, bool v) {
             // The old-curves box writes the same showSingularities flag with its own state, so of
             // the two boxes the one toggled last decides; without a surface field only the bound
             // flag changes.
             if (model.scene.surfaceField)
                 model.scene.surfaceField->showSingularities = v;
         }},
        {newCurvesId, &TensorField3D::showNewDegenerateCurves, tubeLayers, retraceNewCurves},
        {newCurvesWTId, &TensorField3D::showNewDegenerateCurvesWT, tubeLayers, retraceNewCurves},
        {newCurvesPLId, &TensorField3D::showNewDegenerateCurvesPL, tubeLayers, retraceNewCurves},
        // The magnitude colours replace the plain old curves.
        {oldCurvesMagnitudeId, &DegenerateCurvesState::showOldDegenerateCurvesMagnitude, tubeLayers,
         [](Pane&, const PaneModel& model, bool) {
             // Runs on unticking as well as ticking, so both clear the plain old-curve flag and
             // recolour; the refresh in onCheckBox then shows the old-curves box unticked.
             model.scene.field->degenerateCurves().showOldDegenerateCurves = false;
             model.scene.field->degenerateCurves().colorDegenerateCurvesByValue();
         }},
        {newCurvesMagnitudeId, &TensorField3D::showNewDegenerateCurvesMagnitude},
    };
    return table;
}

const std::vector<PaneCommand<wxDegenerateCurveVisPanel>>& wxDegenerateCurveVisPanel::buttonCommands()
{
    using P = wxDegenerateCurveVisPanel;
    static const std::vector<PaneCommand<P>> table = {
        {detectTopologyId, &P::detectTopology},
        {resetId, &P::resetToDefaultField},
    };
    return table;
}

// clang-format off
wxBEGIN_EVENT_TABLE(wxDegenerateCurveVisPanel, wxScrolledWindow)
    EVT_CHECKBOX(wxID_ANY, wxDegenerateCurveVisPanel::onCheckBox)
    EVT_BUTTON(wxID_ANY, wxDegenerateCurveVisPanel::onButton)
wxEND_EVENT_TABLE()
// clang-format on

wxDegenerateCurveVisPanel::wxDegenerateCurveVisPanel(wxQuonGUI* frame, wxWindow* host, const wxSize& size)
    : wxScrolledWindow(host, paneId, wxDefaultPosition, size, paneStyle), frame(frame),
      scene(frame->canvas->scene.get())
{
    auto* mainSizer = new wxBoxSizer(wxVERTICAL);
    SetSizer(mainSizer);
    auto* box = new wxStaticBoxSizer(wxVERTICAL, this, "Degenerate Curves (DC)");
    box->SetMinSize(90, 0);
    mainSizer->Add(box, 0, wxALL | wxEXPAND, 2);
    wxWindow* parent = box->GetStaticBox();
    // Keys the map by id in curveChecks order, so the layout follows that array.
    for (const CurveCheck& check : curveChecks) {
        checkBoxes[check.id] = new wxCheckBox(parent, check.id, check.label);
        box->Add(checkBoxes[check.id], 0, wxALL | wxEXPAND, 2);
    }
    detectButton = new wxButton(parent, detectTopologyId, "Detect Field Topology");
    box->Add(detectButton, 0, wxALL | wxEXPAND, 2);
    box->Add(new wxButton(parent, resetId, "Reset"), 0, wxALL | wxEXPAND, 2);
}

// Unlike the models of the other two panes, this one also carries the Veronese painter.
PaneModel wxDegenerateCurveVisPanel::model() const
{
    return {*scene, frame->veronesePainter()};
}

void wxDegenerateCurveVisPanel::refresh()
{
    showBindings(checkBindings(), model(), [this](int id) { return checkBoxes.at(id); });
}

void wxDegenerateCurveVisPanel::onCheckBox(wxCommandEvent& event)
{
    if (const CheckBinding<wxDegenerateCurveVisPanel>* binding = findBinding(checkBindings(), event.GetId())) {
        applyBinding(*binding, *this, model(), event.IsChecked());
        markLayers(*scene, binding->stale);
    }
    // Re-reads every box after the callback, since a callback can change another box's flag, as
    // the old-magnitude row does.
    refresh();
    // Marked for every check-box event, matched or not.
    markLayers(*scene, {glyphLayer, tubeLayer, arrowLayer});
    scene->redraw();
}

// Sets the five scales to 1 and the canonical parameters to zero before loading the default field.
// It then rebuilds the derived state in order: basis modes, visualisations, traced points cleared,
// basis info, and a fresh topology detection. Finally it switches off the slice plane and the
// picked-curve plane, and the status line reports the curves found.
void wxDegenerateCurveVisPanel::resetToDefaultField()
{
    TensorField3D& field = *scene->field;
    field.txScale = field.tyScale = field.tzScale = field.t0Scale = 1.0;
    field.canonicalA = {};
    field.canonicalD = {};
    field.tScale = 1.0;
    loadDefaultLinearField(field);
    field.computeBasisModes();
    refreshVisualizations(field);
    field.degenerateCurves().degenCurveTracer->points.deleteAll();
    field.updateBasisTensorInfo();
    detectFieldTopology(field.degenerateCurves(), field, field, field, field.longWork);
    field.slicePlaneEnabled = 0;
    field.showPickedCurvePlaneLic = false;
    field.planeOffset = 0.0;
    refresh();
    consoleStatus("The default linear field is restored; %s", degenerateCurvesFound(field).c_str());
}

void wxDegenerateCurveVisPanel::detectTopology()
{
    TensorField3D& field = *scene->field;
    detectFieldTopologyCommand(field);
    field.planeOffset = 0.0;
    field.slicePlaneEnabled = 0;
    field.showPickedCurvePlaneLic = false;
}

void wxDegenerateCurveVisPanel::onButton(wxCommandEvent& event)
{
    // An id with no command leaves everything untouched, with no refresh or repaint.
    if (!runPaneCommand(buttonCommands(), *this, event.GetId()))
        return;
    refresh();
    frame->linearFieldDisplay.refreshIfMade();
    frame->fieldDesignPanel->refresh();
    // Sphere vertices are recoloured only while the vis panel's wedge/trisector map is ticked.
    if (frame->visPanel->wedgeTrisectorMapTicked())
        scene->colorSphereVertices();
    scene->updateLinearField();
    if (wxWindow* view = frame->veroneseCanvas.ifMade())
        view->Refresh();
    markLayers(*scene, {glyphLayer, tubeLayer, arrowLayer});
    // Refresh repaints this pane's own window; scene->redraw repaints the main view.
    Refresh();
    scene->redraw();
}
