#include "gui/wxDegenerateCurveVisPanel.h"

#include "Fields/BoundSurfTensorField.h"
#include "Fields/TensorField3D.h"
#include "OpenGL/wxQuonGLWindow.h"
#include "gui/PanelSupport.h"
#include "gui/wxLinearTensFldParamterAndGlyphsPanel.h"
#include "gui/wxLinearTensorFieldDisplay.h"
#include "gui/wxQuonGUI.h"
#include "gui/wxVisPanel.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

namespace {

struct CurveSwitch {
    int id;
    const char* label;
    bool TensorField3D::*value;
};

constexpr CurveSwitch curveSwitches[6] = {
    {1115, "Show Old Degenerate Curves", &TensorField3D::showOldDegenerateCurves},
    {2371, "Show New Degenerate Curves", &TensorField3D::showNewDegenerateCurves},
    {2372, "Show New DCs(W/T classification)", &TensorField3D::showNewDegenerateCurvesWT},
    {12372, "Show New DCs(P/L classification)", &TensorField3D::showNewDegenerateCurvesPL},
    {2359, "Show Old DCs with Magnitude Map", &TensorField3D::showOldDegenerateCurvesMagnitude},
    {2375, "Show New DCs with Magnitude Map", &TensorField3D::showNewDegenerateCurvesMagnitude},
};

} // namespace

wxBEGIN_EVENT_TABLE(wxDegenerateCurveVisPanel, wxScrolledWindow)
    EVT_CHECKBOX(1115, wxDegenerateCurveVisPanel::onCheckBox)
    EVT_CHECKBOX(2371, wxDegenerateCurveVisPanel::onCheckBox)
    EVT_CHECKBOX(2372, wxDegenerateCurveVisPanel::onCheckBox)
    EVT_CHECKBOX(12372, wxDegenerateCurveVisPanel::onCheckBox)
    EVT_CHECKBOX(2375, wxDegenerateCurveVisPanel::onCheckBox)
    EVT_CHECKBOX(2359, wxDegenerateCurveVisPanel::onCheckBox)
    EVT_BUTTON(wxDegenerateCurveVisPanel::detectTopologyId, wxDegenerateCurveVisPanel::onButton)
    EVT_BUTTON(wxDegenerateCurveVisPanel::resetId, wxDegenerateCurveVisPanel::onButton)
wxEND_EVENT_TABLE()

wxDegenerateCurveVisPanel::wxDegenerateCurveVisPanel(wxQuonGUI* frame, const wxSize& size)
    : wxScrolledWindow(frame, 1085, wxDefaultPosition, size, paneStyle), frame(frame),
      scene(frame->canvas->scene.get())
{
    auto* mainSizer = new wxBoxSizer(wxVERTICAL);
    SetSizer(mainSizer);
    auto* box = new wxStaticBoxSizer(wxVERTICAL, this, "Degenerate Curves (DC)");
    box->SetMinSize(90, 0);
    mainSizer->Add(box, 0, wxALL | wxEXPAND, 2);
    wxWindow* parent = box->GetStaticBox();
    for (size_t i = 0; i < std::size(curveSwitches); ++i) {
        checkBoxes[i] = new wxCheckBox(parent, curveSwitches[i].id, curveSwitches[i].label);
        box->Add(checkBoxes[i], 0, wxALL | wxEXPAND, 2);
    }
    detectButton = new wxButton(parent, detectTopologyId, "Detect Field Topology");
    box->Add(detectButton, 0, wxALL | wxEXPAND, 2);
    box->Add(new wxButton(parent, resetId, "Reset"), 0, wxALL | wxEXPAND, 2);
}

void wxDegenerateCurveVisPanel::refresh()
{
    const TensorField3D& field = *scene->field;
    for (size_t i = 0; i < std::size(curveSwitches); ++i)
        checkBoxes[i]->SetValue(field.*curveSwitches[i].value);
}

void wxDegenerateCurveVisPanel::onCheckBox(wxCommandEvent& event)
{
    TensorField3D& field = *scene->field;
    BoundSurfTensorField* surfaceField = scene->surfaceField.get();
    const bool v = event.IsChecked();
    const int id = event.GetId();
    for (const CurveSwitch& curveSwitch : curveSwitches)
        if (curveSwitch.id == id)
            field.*curveSwitch.value = v;
    switch (id) {
    case 1115:
        if (surfaceField)
            surfaceField->showSingularities = v;
        markLayers(*scene, {tubeLayer});
        break;
    case 2371:
    case 2372:
    case 12372:
        scene->updateLinearField();
        if (surfaceField)
            surfaceField->showSingularities = checkBoxes[1]->GetValue();
        markLayers(*scene, {tubeLayer});
        break;
    case 2359:
        field.showOldDegenerateCurves = false;
        field.colorDegenerateCurvesByValue();
        markLayers(*scene, {tubeLayer});
        break;
    default: break;
    }
    refresh();
    markLayers(*scene, {glyphLayer, tubeLayer, arrowLayer});
    scene->redraw();
}

void wxDegenerateCurveVisPanel::resetToDefaultField()
{
    TensorField3D& field = *scene->field;
    field.txScale = field.tyScale = field.tzScale = field.t0Scale = 1.0;
    field.canonicalA = {};
    field.canonicalD = {};
    field.tScale = 1.0;
    field.loadDefaultLinearField();
    field.computeBasisModes();
    field.extractNormIsoSurface();
    field.degenCurveTracer->points.deleteAll();
    field.updateBasisTensorInfo();
    field.traceDegenerateCurves();
    field.slicePlaneEnabled = 0;
    field.showPickedCurvePlaneLic = false;
    field.planeOffset = 0.0;
    refresh();
}

void wxDegenerateCurveVisPanel::onButton(wxCommandEvent& event)
{
    TensorField3D& field = *scene->field;
    switch (event.GetId()) {
    case detectTopologyId:
        field.traceDegenerateCurves();
        field.planeOffset = 0.0;
        field.slicePlaneEnabled = 0;
        field.showPickedCurvePlaneLic = false;
        break;
    case resetId: resetToDefaultField(); break;
    default: break;
    }
    refresh();
    frame->linearFieldDisplay->refresh();
    frame->fieldDesignPanel->refresh();
    if (frame->visPanel->wedgeTrisectorMapTicked())
        scene->colorSphereVertices();
    scene->updateLinearField();
    frame->veroneseCanvas->Refresh();
    markLayers(*scene, {glyphLayer, tubeLayer, arrowLayer});
    Refresh();
    scene->redraw();
}
