#include "gui/wxVisPanel.h"

#include "Fields/BoundSurfTensorField.h"
#include "Fields/TensorField3D.h"
#include "OpenGL/wxQuonGLWindow.h"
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

#include <map>

const wxString viewModeChoices[5] = {"Shaded", "NIBFV", "Shaded Tets", "Solid Tex Synth", "Streamtubes"};
const wxString projectionChoices[2] = {"Orthographic", "Perspective"};
const wxString glyphKindChoices[3] = {"Superquadric", "Cubes", "Traceless"};

namespace {

constexpr int colorModeIds[4] = {1085, 1086, 1087, 1107};

struct CheckDef {
    int id;
    const char* label;
    bool createdChecked;
};

// In their static boxes' order.
constexpr CheckDef tetChecks[] = {{1088, "Show Wire Frame", true},
                                  {2412, "Show Intersection Tet", false},
                                  {4004, "Show Veronese Wire Frame", true},
                                  {1098, "Show Tets", false},
                                  {4014, "Show Transparent Tets", false},
                                  {1133, "Colored LIC Noise", false},
                                  {1141, "SSAO Enabled", false},
                                  {1135, "SSAO Color On", false}};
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

wxBEGIN_EVENT_TABLE(wxVisPanel, wxScrolledWindow)
    EVT_COMBOBOX(wxVisPanel::projectionId, wxVisPanel::onComboBox)
    EVT_COMBOBOX(wxVisPanel::viewModeId, wxVisPanel::onComboBox)
    EVT_COMBOBOX(wxVisPanel::glyphKindId, wxVisPanel::onComboBox)
    EVT_RADIOBUTTON(1085, wxVisPanel::onRadioButton)
    EVT_RADIOBUTTON(1086, wxVisPanel::onRadioButton)
    EVT_RADIOBUTTON(1087, wxVisPanel::onRadioButton)
    EVT_RADIOBUTTON(1107, wxVisPanel::onRadioButton)
    EVT_CHECKBOX(wxID_ANY, wxVisPanel::onCheckBox)
wxEND_EVENT_TABLE()

wxVisPanel::wxVisPanel(wxQuonGUI* frame, const wxSize& size)
    : wxScrolledWindow(frame, 1085, wxDefaultPosition, size, paneStyle), frame(frame),
      scene(frame->canvas->scene.get())
{
    auto* mainSizer = new wxBoxSizer(wxHORIZONTAL);
    SetSizer(mainSizer);
    auto* column = new wxBoxSizer(wxVERTICAL);
    mainSizer->Add(column, 1, wxEXPAND | wxALL, 2);
    mainSizer->Add(new wxBoxSizer(wxVERTICAL), 1, wxEXPAND | wxALL, 2);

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
        colorModeRadios[m] = new wxRadioButton(colorBox->GetStaticBox(), colorModeIds[m], colorLabels[m],
                                               wxDefaultPosition, wxDefaultSize, m == 0 ? wxRB_GROUP : 0);
        colorBox->Add(colorModeRadios[m], 0, wxALL, 1);
    }

    auto addChecks = [](wxStaticBoxSizer* box, const auto& checks) {
        for (const CheckDef& check : checks) {
            auto* control = new wxCheckBox(box->GetStaticBox(), check.id, check.label);
            control->SetValue(check.createdChecked);
            box->Add(control, 0, wxALL, 1);
        }
    };
    auto* tetBox = new wxStaticBoxSizer(wxVERTICAL, this, "Tets");
    column->Add(tetBox, 0, wxEXPAND | wxALL, 2);
    addChecks(tetBox, tetChecks);

    auto* tensorBox = new wxStaticBoxSizer(wxVERTICAL, this, "Tensor Vis Options:");
    column->Add(tensorBox, 0, wxEXPAND | wxALL, 2);
    glyphKindBox = comboRow(tensorBox->GetStaticBox(), tensorBox, "Glyphs:", glyphKindId, glyphKindChoices, 3);
    addChecks(tensorBox, tensorChecks);

    auto* veroneseBox = new wxStaticBoxSizer(wxVERTICAL, this, "Veronese Manifold Controls");
    veroneseBox->SetMinSize(90, -1);
    column->Add(veroneseBox, 0, wxEXPAND | wxALL, 2);
    addChecks(veroneseBox, veroneseChecks);
}

wxCheckBox* wxVisPanel::checkBox(int id) const
{
    return dynamic_cast<wxCheckBox*>(FindWindowById(id, this));
}

bool wxVisPanel::wedgeTrisectorMapTicked() const
{
    return checkBox(2335)->GetValue();
}

std::string wxVisPanel::getNeutralSphereText() const
{
    return frame->neutralVisPanel->sphereText->GetValue().ToStdString();
}

void wxVisPanel::onComboBox(wxCommandEvent& event)
{
    const wxString text = event.GetString();
    switch (event.GetId()) {
    case viewModeId:
        if (const int i = choiceIndex(viewModeChoices, 5, text); i >= 0)
            scene->viewMode = i;
        markAllLayers(*scene);
        break;
    case projectionId:
        if (const int i = choiceIndex(projectionChoices, 2, text); i >= 0)
            scene->perspective = i;
        scene->setProjection();
        scene->setModelView(true);
        markAllLayers(*scene);
        break;
    case glyphKindId:
        if (const int i = choiceIndex(glyphKindChoices, 3, text); i >= 0)
            scene->field->glyphKind = i;
        markLayers(*scene, {glyphLayer});
        break;
    default: break;
    }
    // The surface modes edit the boundary-surface field, the others the volume field.
    scene->designDimension = scene->viewMode == 0 || scene->viewMode == 1 ? 2 : 3;
    frame->refreshAllPanels();
    scene->redraw();
}

void wxVisPanel::onRadioButton(wxCommandEvent& event)
{
    for (int m = 0; m < 4; ++m)
        if (event.GetId() == colorModeIds[m] && scene->painter)
            scene->painter->meshColorMode = m;
    scene->redraw();
    markLayers(*scene, {tetLayer});
    scene->redraw();
}

void wxVisPanel::onCheckBox(wxCommandEvent& event)
{
    const bool s = event.IsChecked();
    TensorField3D& field = *scene->field;
    TetMesh& mesh = *scene->tetMesh;
    OGLShaderPainter* painter = scene->painter.get();
    OGLShaderPainter* veronesePainter = frame->veronesePainter();
    switch (event.GetId()) {
    case 1088:
        for (OGLShaderPainter* p : {painter, veronesePainter})
            if (p)
                p->showWireframe = s;
        scene->redraw();
        markLayers(*scene, {tetLayer});
        break;
    case 4004:
        if (veronesePainter)
            veronesePainter->showVeroneseWireframe = s;
        scene->redraw();
        markLayers(*scene, {tetLayer});
        break;
    case 1133:
        for (OGLShaderPainter* p : {veronesePainter, painter})
            if (p)
                p->coloredLicNoise = s;
        break;
    case 1141:
        if (painter)
            painter->ssaoEnabled = s;
        break;
    case 1135:
        if (painter)
            painter->ssaoDisplayType = s ? 2 : 0;
        break;
    case 2358:
        if (painter)
            painter->showOrigin = s;
        break;
    case 1098:
        mesh.showTets = s;
        mesh.updateVisibility();
        markLayers(*scene, {tetLayer});
        break;
    case 4014:
        mesh.showTransparentTets = s;
        markLayers(*scene, {tetLayer});
        break;
    case 2412:
        mesh.showIntersectionTet = s;
        field.analyzeLinearField();
        markLayers(*scene, {tetLayer});
        break;
    case 1100:
        field.showTensorGlyphs = s;
        field.updateTensorInfos();
        break;
    case 1099:
        field.showTensorElements = s;
        if (scene->surfaceField)
            scene->surfaceField->showElements = s;
        break;
    case 1104: field.showDegenCurveGlyphs = s; break;
    case 1110: field.showOrientConstraints = s; break;
    case 2331: field.showHyperstreamlines = s; break;
    case 2336: field.showNormalMap = s; break;
    case 1212:
        field.showMagnitudeSurface = s;
        if (field.showMatchingTetsNeutralSurface)
            field.extractNormIsoSurface();
        break;
    case 2335:
        field.showWedgeTrisectorMap = s;
        scene->colorSphereVertices();
        break;
    case 1235:
        scene->showAxes = s;
        if (frame->veroneseCanvas)
            frame->veroneseCanvas->scene->showAxes = s;
        scene->redraw();
        break;
    case 3001:
        scene->useStereographicProjection = s;
        scene->redraw();
        break;
    default: return;
    }
    refresh();
    markLayers(*scene, {glyphLayer, tubeLayer, arrowLayer});
    scene->redraw();
}

void wxVisPanel::refresh()
{
    const TensorField3D& field = *scene->field;
    const TetMesh& mesh = *scene->tetMesh;
    const OGLShaderPainter* painter = scene->painter.get();
    viewModeBox->SetValue(viewModeChoices[scene->viewMode]);
    glyphKindBox->SetValue(glyphKindChoices[field.glyphKind]);
    projectionBox->SetValue(projectionChoices[scene->perspective != 0]);
    // Before the first paint there is no painter: its controls keep their state.
    if (painter) {
        for (int m = 0; m < 4; ++m)
            colorModeRadios[m]->SetValue(painter->meshColorMode == m);
        checkBox(1135)->SetValue(painter->ssaoDisplayType != 0);
        checkBox(1088)->SetValue(painter->showWireframe);
    }
    if (scene->surfaceField) {
        scene->surfaceField->showSingularities = field.showOldDegenerateCurves;
        scene->surfaceField->showElements = field.showTensorElements;
    }
    checkBox(1098)->SetValue(mesh.showTets);
    checkBox(4014)->SetValue(mesh.showTransparentTets);
    checkBox(3001)->SetValue(scene->useStereographicProjection);
    if (const OGLShaderPainter* veronesePainter = frame->veronesePainter())
        checkBox(4004)->SetValue(veronesePainter->showVeroneseWireframe);
    const bool volumeField = scene->designDimension == 3;
    for (int id : {1104, 1100, 1110})
        checkBox(id)->Enable(volumeField);
    const std::map<int, bool> values = {{1104, field.showDegenCurveGlyphs}, {1100, field.showTensorGlyphs},
                                        {1110, field.showOrientConstraints}, {1212, field.showMagnitudeSurface},
                                        {1099, field.showTensorElements},    {2331, field.showHyperstreamlines},
                                        {2412, mesh.showIntersectionTet},    {2336, field.showNormalMap},
                                        {2335, field.showWedgeTrisectorMap}};
    for (const auto& [id, value] : values)
        checkBox(id)->SetValue(value);
    if (painter) {
        checkBox(1141)->SetValue(painter->ssaoEnabled);
        checkBox(1133)->SetValue(painter->coloredLicNoise);
        checkBox(2358)->SetValue(painter->showOrigin);
    }
}
