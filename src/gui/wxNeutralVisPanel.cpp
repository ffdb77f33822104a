#include "gui/wxNeutralVisPanel.h"

#include "Fields/TensorField3D.h"
#include "OpenGL/wxQuonGLWindow.h"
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

constexpr int faceSpinId = 3008;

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
constexpr NeutralCheck lastChecks[] = {{3007, "Show para One face intersection"}, {2415, "Show neutral surface quads"},
                                       {2416, "Show all quads"},
                                       {2418, "Show icos parameterization"},
                                       {4022, "Show Levelsets"},
                                       {4023, "Show Select EVs"},
                                       {2414, "Show Neutral Surface LIC"}};

// The field switch of a check box that stands for one, else null.
bool TensorField3D::*fieldSwitch(int id)
{
    switch (id) {
    case 1105: return &TensorField3D::showMatchingTetsNeutralSurface;
    case 3005: return &TensorField3D::showClippingSingularities;
    case 3000: return &TensorField3D::showClippingNeutralSurface;
    case 3004: return &TensorField3D::showParamSingularities;
    case 3003: return &TensorField3D::showParamNeutralSurface;
    case 4046: return &TensorField3D::showNeutralSurfaceCurvatureLic;
    case 3006: return &TensorField3D::showParamFaceIntersections;
    case 3007: return &TensorField3D::showParamOneFaceIntersection;
    case 2415:
    case 2416: return &TensorField3D::showNeutralSurfaceQuads;
    case 2418: return &TensorField3D::showIcosParameterization;
    case 4022: return &TensorField3D::showNeutralLevelSets;
    case 4023: return &TensorField3D::showSelectEVs;
    case 2414: return &TensorField3D::showNeutralSurfaceLic;
    default: return nullptr;
    }
}

} // namespace

wxBEGIN_EVENT_TABLE(wxNeutralVisPanel, wxScrolledWindow)
    EVT_CHECKBOX(2417, wxNeutralVisPanel::onCheckBox)
    EVT_CHECKBOX(2413, wxNeutralVisPanel::onCheckBox)
    EVT_CHECKBOX(1105, wxNeutralVisPanel::onCheckBox)
    EVT_CHECKBOX(3005, wxNeutralVisPanel::onCheckBox)
    EVT_CHECKBOX(3000, wxNeutralVisPanel::onCheckBox)
    EVT_CHECKBOX(3004, wxNeutralVisPanel::onCheckBox)
    EVT_CHECKBOX(3003, wxNeutralVisPanel::onCheckBox)
    EVT_CHECKBOX(3006, wxNeutralVisPanel::onCheckBox)
    EVT_CHECKBOX(3007, wxNeutralVisPanel::onCheckBox)
    EVT_CHECKBOX(2415, wxNeutralVisPanel::onCheckBox)
    EVT_CHECKBOX(2416, wxNeutralVisPanel::onCheckBox)
    EVT_CHECKBOX(2418, wxNeutralVisPanel::onCheckBox)
    EVT_CHECKBOX(4022, wxNeutralVisPanel::onCheckBox)
    EVT_CHECKBOX(4023, wxNeutralVisPanel::onCheckBox)
    EVT_CHECKBOX(2414, wxNeutralVisPanel::onCheckBox)
    EVT_CHECKBOX(4046, wxNeutralVisPanel::onCheckBox)
    EVT_SPINCTRL(faceSpinId, wxNeutralVisPanel::onSpin)
wxEND_EVENT_TABLE()

wxNeutralVisPanel::wxNeutralVisPanel(wxQuonGUI* frame, Scene* scene, const wxSize& size)
    : wxScrolledWindow(frame, 1085, wxDefaultPosition, size, paneStyle), frame(frame), scene(scene)
{
    auto* mainSizer = new wxBoxSizer(wxVERTICAL);
    SetSizer(mainSizer);
    auto* box = new wxStaticBoxSizer(wxVERTICAL, this, "Neutral Surfaces (NS)");
    box->SetMinSize(90, 0);
    mainSizer->Add(box, 0, wxALL | wxEXPAND, 2);
    wxWindow* parent = box->GetStaticBox();
    auto* grid = new wxFlexGridSizer(1, 1, 1);
    box->Add(grid, 0, 0, 0);
    const auto addCheck = [&](const NeutralCheck& check, int flags) {
        checkBoxes[check.id] = new wxCheckBox(parent, check.id, check.label);
        grid->Add(checkBoxes[check.id], 0, flags, 2);
    };
    addCheck({2417, "Show Intersection Tet Wire Frame"}, wxRIGHT);
    addCheck({2413, "Show Infinity Intersection"}, wxRIGHT);
    for (const NeutralCheck& check : firstChecks)
        addCheck(check, wxALL | wxEXPAND);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(parent, wxID_ANY, " Neutral Surface Sphere:"), 0, wxALIGN_CENTER_VERTICAL, 0);
    sphereText = new wxTextCtrl(parent, 3000, "4", wxPoint(3, 0), wxSize(40, 20), wxTE_PROCESS_ENTER);
    row->Add(sphereText, 0, 0, 0);
    grid->Add(row, 0, wxALL | wxEXPAND, 2);
    for (const NeutralCheck& check : middleChecks)
        addCheck(check, wxALL | wxEXPAND);
    faceSpin = new wxSpinCtrl(parent, faceSpinId, "", wxDefaultPosition, wxSize(40, 20),
                              wxSP_ARROW_KEYS | wxALIGN_RIGHT, 1, 4, 1);
    grid->Add(faceSpin, 0, wxALL | wxEXPAND, 2);
    for (const NeutralCheck& check : lastChecks)
        addCheck(check, wxALL | wxEXPAND);
    checkBoxes[4046]->SetValue(scene->field->showNeutralSurfaceCurvatureLic);

    // The field reads the sphere text through the Vis Options pane, and so does every field the
    // scene installs later.
    scene->panelText.neutralSphereText = [frame] { return frame->visPanel->getNeutralSphereText(); };
    scene->field->panelText = scene->panelText;
}

void wxNeutralVisPanel::refresh()
{
    TensorField3D& field = *scene->field;
    for (const int id : {1105, 3000, 3003, 3006, 2415, 2418})
        checkBoxes[id]->SetValue(field.*fieldSwitch(id));
    checkBoxes[2417]->SetValue(scene->painter && scene->painter->showIntersectionTetWire);
    checkBoxes[2413]->SetValue(scene->tetMesh->showInfinityIntersection);
    for (const int id : {2414, 3004, 3005, 4022, 4023, 3007})
        checkBoxes[id]->SetValue(field.*fieldSwitch(id));
    faceSpin->SetValue(field.selectedTetFace);
}

void wxNeutralVisPanel::onSpin(wxSpinEvent& event)
{
    if (event.GetId() == faceSpinId)
        scene->field->selectedTetFace = faceSpin->GetValue();
}

void wxNeutralVisPanel::finish(bool withTets)
{
    if (withTets)
        markLayers(*scene, {tetLayer});
    refresh();
    markLayers(*scene, {glyphLayer, tubeLayer, arrowLayer});
    scene->redraw();
}

void wxNeutralVisPanel::onCheckBox(wxCommandEvent& event)
{
    TensorField3D& field = *scene->field;
    const int id = event.GetId();
    const bool v = event.IsChecked();
    if (bool TensorField3D::*value = fieldSwitch(id))
        field.*value = v;
    switch (id) {
    case 1105:
        field.refreshVisualizations();
        finish(false);
        return;
    case 2413:
    case 2417:
        if (id == 2413)
            scene->tetMesh->showInfinityIntersection = v;
        else if (scene->painter)
            scene->painter->showIntersectionTetWire = v;
        field.analyzeLinearField();
        markLayers(*scene, {tetLayer, glyphLayer});
        finish(false);
        return;
    case 2414:
        field.analyzeLinearField();
        finish(false);
        return;
    case 2415:
    case 2416:
        if (v) {
            field.refreshVisualizations();
            if (field.neutralTracer)
                field.neutralQuads = field.neutralTracer->sample_quads(id == 2416);
        } else {
            field.neutralQuads.clear();
        }
        break;
    case 2418:
        if (v) {
            if (!scene->makeCurrent()) {
                consolePrintLine("The main view cannot be made current: the icosphere parameterization is not built");
            } else {
                field.buildNeutralSurface();
                field.neutralIcosParameterization = field.neutralTracer->triangles;
            }
        } else {
            field.deleteNeutralSurfaceTracer();
            field.showClippingNeutralSurface = false;
            field.neutralIcosParameterization.clear();
        }
        break;
    case 3000:
        if (v)
            field.refreshVisualizations();
        else
            field.deleteNeutralSurfaceTracer();
        break;
    case 4022:
        field.analyzeLinearField();
        break;
    case 4046:
        if (v) {
            consolePrintLine("Show the neutral surface with LIC");
            field.analyzeLinearField();
            scene->redraw();
            markAllLayers(*scene);
        }
        finish(false);
        return;
    case 3003:
    case 3004:
    case 3005:
    case 3006:
    case 3007:
    case 4023: break;
    default:
        finish(false);
        return;
    }
    finish(true);
}
