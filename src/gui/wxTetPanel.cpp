/*
 * Runs the "TetMesh Options" pane. Its constructor lays out the Tetrahedralize row, the cut-plane
 * box and the carving switch, and static tables tie each control id to a member of the installed
 * TetMesh or to a button method. The slider and check-box handlers look the event's id up in those
 * tables, write the converted value, mark the binding's stale layers and repaint; refresh reads
 * the same bindings back into the controls. Tetrahedralize builds a replacement mesh on a worker
 * from a copy of the boundary surface, and installs it on the GUI thread only if the worker was
 * not cancelled and both of its steps succeeded.
 */
#include "gui/wxTetPanel.h"

#include "Fields/TensorField3D.h"
#include "FileIO/MeshArrays.h"
#include "OpenGL/Scene.h"
#include "ShapeObjects/MeshArraysElements.h"
#include "ShapeObjects/TetMesh.h"
#include "ShapeObjects/TriMesh.h"
#include "gui/PanelSupport.h"
#include "gui/WorkProgress.h"
#include "gui/console/ConsoleLog.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/statbox.h>
#include <wx/textctrl.h>

#include <memory>

namespace {

// Used when the quality text does not parse; the field's start text "0.0001" is the same value.
constexpr double defaultQuality = 0.0001;

} // namespace

const std::vector<CheckBinding<wxTetPanel>>& wxTetPanel::checkBindings()
{
    using Pane = wxTetPanel;
    static const std::vector<CheckBinding<Pane>> table = {
        {fixCutPlaneId, &TetMesh::fixCutPlane, tetLayers},
        // Carving starts with every vertex visible.
        {carvingId, &TetMesh::maskEnabled, tetLayers,
         [](Pane&, const PaneModel& model, bool on) { model.scene.tetMesh->setVertexMaskEnabled(on); }},
        {cleanCutId, &TetMesh::cleanCut, tetLayers,
         [](Pane&, const PaneModel& model, bool) { model.scene.tetMesh->updateVisibility(); }},
    };
    return table;
}

const std::vector<SliderBinding<wxTetPanel>>& wxTetPanel::sliderBindings()
{
    // Ties the slider's step count, which the constructor also uses as its maximum and start
    // position, to the range that SliderScale converts from.
    static_assert(sliderSteps == SliderScale::range);
    // The offset runs over [−2, 2]; the cut plane follows it.
    static const std::vector<SliderBinding<wxTetPanel>> table = {
        {cutSliderId, &TetMesh::cutSliderOffset, tetAndGlyphLayers,
         [](wxTetPanel&, const PaneModel& model, double offset) { model.scene.setCutPlaneOffset(offset); }, true,
         nullptr, SliderScale{-2.0, 4.0}},
    };
    return table;
}

// clang-format off
wxBEGIN_EVENT_TABLE(wxTetPanel, wxScrolledWindow)
    EVT_BUTTON(wxID_ANY, wxTetPanel::onButton)
    EVT_COMMAND_SCROLL(wxTetPanel::cutSliderId, wxTetPanel::onSlider)
    EVT_CHECKBOX(wxTetPanel::carvingId, wxTetPanel::onCheckBox)
    EVT_CHECKBOX(wxTetPanel::fixCutPlaneId, wxTetPanel::onCheckBox)
    EVT_CHECKBOX(wxTetPanel::cleanCutId, wxTetPanel::onCheckBox)
wxEND_EVENT_TABLE()
// clang-format on

wxTetPanel::wxTetPanel(wxWindow* parent, Scene* scene)
    : wxScrolledWindow(parent, paneId, wxDefaultPosition, wxSize(150, 400), paneStyle), scene(scene)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    SetSizer(sizer);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    tetrahedralizeButton = new wxButton(this, tetrahedralizeId, "Tetrahedralize");
    qualityField = new wxTextCtrl(this, wxID_ANY, "0.0001");
    row->Add(tetrahedralizeButton, 1, wxEXPAND | wxALL, 2);
    row->Add(qualityField, 1, wxEXPAND | wxALL, 2);
    sizer->Add(row, 0, wxEXPAND | wxALL, 2);

    auto* box = new wxStaticBoxSizer(wxVERTICAL, this, "Cut Plane");
    sizer->Add(box, 0, wxEXPAND | wxALL, 2);
    wxWindow* inside = box->GetStaticBox();
    // Range 0 … sliderSteps, starting at the top end until refresh shows the mesh's offset.
    cutSlider = new wxSlider(inside, cutSliderId, sliderSteps, 0, sliderSteps, wxDefaultPosition, wxDefaultSize,
                             wxSL_HORIZONTAL | wxSL_BOTTOM);
    box->Add(cutSlider, 1);
    fixCutPlaneBox = new wxCheckBox(inside, fixCutPlaneId, "Fix Cut Plane");
    box->Add(fixCutPlaneBox, 1, wxEXPAND | wxALL, 2);
    cleanCutBox = new wxCheckBox(inside, cleanCutId, "Clean Cut");
    box->Add(cleanCutBox, 1, wxEXPAND | wxALL, 2);

    viewPlaneButton = new wxButton(this, viewPlaneId, "Set Cut Plane To View Plane");
    sizer->Add(viewPlaneButton, 0, wxEXPAND | wxALL, 2);
    carvingBox = new wxCheckBox(this, carvingId, "Visibility Carving");
    sizer->Add(carvingBox, 0, wxALL, 2);
}

PaneModel wxTetPanel::model() const
{
    return {*scene};
}

void wxTetPanel::tetrahedralize()
{
    double quality = 0.0;
    // ToCDouble parses in the C locale, so a decimal point is expected whatever the user's locale;
    // on failure the field is rewritten to show the value actually used.
    if (!qualityField->GetValue().ToCDouble(&quality)) {
        quality = defaultQuality;
        qualityField->SetValue("0.0001");
    }
    const TetMesh& current = *scene->tetMesh;
    if (!current.boundarySurface) {
        consoleStatus("Error: couldn't tetrahedralize: there is no surface");
        return;
    }
    // The worker reads a copy of the surface, so the view may paint the current one meanwhile.
    MeshArrays surface = triMeshArrays(*current.boundarySurface);
    const double surfaceRadius = current.boundarySurface->radius;
    auto mesh = std::make_unique<TetMesh>();
    mesh->isRoot = current.isRoot;
    bool made = false;
    // runInBackground is false when the user cancels; the && runs build only after tetrahedralize
    // succeeds, and made is false if either step fails.
    const bool finished = runInBackground(this, "Tetrahedralize", [&](QuonMath::WorkStatus& status) {
        made = mesh->tetrahedralize(quality, std::move(surface), surfaceRadius, &status) && mesh->build(&status);
    });
    if (!finished) {
        consoleStatus("Tetrahedralize cancelled; the current mesh is kept");
        return;
    }
    // TetGen's refusal is on the console already; the current mesh stays.
    if (!made)
        return;
    // The stream tracer reads the mesh being replaced.
    scene->field->waitForStreamTrace();
    bool installed = false;
    {
        // On this thread, which the face batch's GL needs: in steps under the dialog, as a mesh
        // File > Open made.
        SteppedProgress progress(this, "Tetrahedralize", "Installing the mesh...", false);
        // setTetMesh reports its progress as (done, total), and progress.step's result is handed
        // back to it; if installing fails the pane keeps its old state.
        installed = scene->setTetMesh(mesh.release(), [&progress](int done, int total) { return progress.step(done, total); });
        // The new mesh's first frame too; the window's paint then only composites it.
        if (installed)
            renderUnderProgress(*scene, progress, [this] { scene->renderAhead(); });
    }
    if (!installed)
        return;
    // The controls now show the new mesh's switches and offset.
    refresh();
    consoleStatus("Tetrahedralized the surface: %zu vertices, %zu tetrahedra",
                  static_cast<size_t>(scene->tetMesh->vertices.size()),
                  static_cast<size_t>(scene->tetMesh->tets.size()));
}

const std::vector<PaneCommand<wxTetPanel>>& wxTetPanel::buttonCommands()
{
    static const std::vector<PaneCommand<wxTetPanel>> table = {
        {tetrahedralizeId, &wxTetPanel::tetrahedralize},
        {viewPlaneId, &wxTetPanel::cutPlaneToViewPlane},
    };
    return table;
}

void wxTetPanel::onButton(wxCommandEvent& event)
{
    // Any button reaches this handler through the wxID_ANY entry, but only ids in buttonCommands
    // run. When a frame was drawn ahead, as after a successful Tetrahedralize, the layers are left
    // unmarked so that the frame is only composited.
    if (runPaneCommand(buttonCommands(), *this, event.GetId())) {
        if (!scene->takeFrameDrawnAhead())
            markAllLayers(*scene);
        scene->redraw();
    }
}

void wxTetPanel::cutPlaneToViewPlane()
{
    // The main view's matrix, never another canvas's.
    if (scene->makeCurrent()) {
        // (0, 0, −1) is the direction the camera looks along in OpenGL eye coordinates.
        scene->setCutPlaneNormalFromView(0.0, 0.0, -1.0);
        consoleStatus("The cut plane faces the view");
    } else
        consoleStatus("The cut plane is left as it is: the main view cannot be made current");
}

void wxTetPanel::onSlider(wxScrollEvent& event)
{
    if (const SliderBinding<wxTetPanel>* binding = findBinding(sliderBindings(), event.GetId())) {
        // The binding's scale turns the integer position into the offset, and its hook moves the
        // scene's cut plane.
        applyBinding(*binding, *this, model(), binding->scale.fromControl(event.GetPosition()));
        markLayers(*scene, binding->stale);
    }
    scene->redraw();
}

void wxTetPanel::onCheckBox(wxCommandEvent& event)
{
    if (const CheckBinding<wxTetPanel>* binding = findBinding(checkBindings(), event.GetId())) {
        applyBinding(*binding, *this, model(), event.IsChecked());
        markLayers(*scene, binding->stale);
    }
    scene->redraw();
}

void wxTetPanel::refresh()
{
    const PaneModel current = model();
    // The table holds only the cut slider, so the id is ignored.
    showBindings(sliderBindings(), current, [this](int) { return cutSlider; });
    // Each bound id has a check box that the constructor created as a child of this pane, so
    // FindWindow finds it.
    showBindings(checkBindings(), current, [this](int id) { return static_cast<wxCheckBox*>(FindWindow(id)); });
}
