#include "gui/wxScenePanel.h"

#include "OpenGL/Scene.h"
#include "gui/PanelSupport.h"
#include "gui/TextCtrlNumbers.h"

#include <wx/checkbox.h>
#include <wx/clrpicker.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cmath>

namespace {

// Rounded, so that a byte stored as v/255 shows v again.
unsigned char toByte(float c)
{
    return static_cast<unsigned char>(std::clamp(std::lround(c * 255.0f), 0L, 255L));
}

wxColour toColour(const float* c)
{
    return wxColour(toByte(c[0]), toByte(c[1]), toByte(c[2]), 255);
}

// The switch of light 0 or 1 of the scene.
bool* lightEnabled(const PaneModel& model, int light)
{
    return &(light == 0 ? model.scene.light0 : model.scene.light1).enabled;
}

// The lights go to GL at once.
template <class T>
void applyLights(wxScenePanel&, const PaneModel& model, T)
{
    model.scene.applyLights();
    model.scene.redraw();
}

void setFromColour(float* target, const wxColour& colour)
{
    target[0] = colour.Red() / 255.0f;
    target[1] = colour.Green() / 255.0f;
    target[2] = colour.Blue() / 255.0f;
    target[3] = 1.0f;
}

} // namespace

const std::vector<CheckBinding<wxScenePanel>>& wxScenePanel::checkBindings()
{
    // Every cached layer is lit by the lights.
    static const std::vector<CheckBinding<wxScenePanel>> table = {
        {lightIds[0][0], {lightEnabled, 0}, allLayers, applyLights<bool>},
        {lightIds[1][0], {lightEnabled, 1}, allLayers, applyLights<bool>},
    };
    return table;
}

const std::vector<ControlBinding<wxScenePanel, float>>& wxScenePanel::sliderBindings()
{
    static const std::vector<ControlBinding<wxScenePanel, float>> table = {
        {shininessId, &Scene::shininess, allLayers, applyLights<float>},
    };
    return table;
}

// clang-format off
wxBEGIN_EVENT_TABLE(wxScenePanel, wxScrolledWindow)
    EVT_COLOURPICKER_CHANGED(wxID_ANY, wxScenePanel::onColourChanged)
    EVT_TEXT_ENTER(wxID_ANY, wxScenePanel::onTextEnter)
    EVT_CHECKBOX(wxID_ANY, wxScenePanel::onCheckBox)
    EVT_COMMAND_SCROLL(wxScenePanel::shininessId, wxScenePanel::onSlider)
wxEND_EVENT_TABLE()
// clang-format on

wxScenePanel::wxScenePanel(wxWindow* parent, Scene* scene)
    : wxScrolledWindow(parent, 1026, wxDefaultPosition, wxSize(150, 400), paneStyle), scene(scene)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    SetSizer(sizer);
    auto labelled = [](wxWindow* parent, wxSizer* into, const char* label, wxWindow* control, int flags, int border) {
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        row->Add(new wxStaticText(parent, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
        row->Add(control, 1, wxEXPAND);
        into->Add(row, 0, wxEXPAND | flags, border);
    };
    backgroundPicker = new wxColourPickerCtrl(this, backgroundId, *wxWHITE);
    labelled(this, sizer, "Background Color: ", backgroundPicker, wxLEFT | wxRIGHT, 3);
    shininessSlider = new wxSlider(this, shininessId, 0, 0, 100, wxDefaultPosition, wxDefaultSize, wxSL_HORIZONTAL);
    labelled(this, sizer, "Shininess: ", shininessSlider, wxLEFT | wxRIGHT, 3);

    static constexpr const char* colourLabels[3] = {"Diffuse: ", "Ambient: ", "Specular: "};
    static constexpr const char* axisLabels[3] = {"X: ", "Y: ", "Z: "};
    for (int l = 0; l < 2; ++l) {
        auto* box = new wxStaticBoxSizer(wxVERTICAL, this, l == 0 ? "Light 0" : "Light 1");
        sizer->Add(box, 0, wxEXPAND | wxLEFT | wxRIGHT, 3);
        wxWindow* inside = box->GetStaticBox();
        lightBoxes[l] = new wxCheckBox(inside, lightIds[l][0], "Enable Light");
        box->Add(lightBoxes[l], 0, wxALL, 3);
        for (int c = 0; c < 3; ++c) {
            lightPickers[l][c] = new wxColourPickerCtrl(inside, lightIds[l][1 + c], *wxWHITE);
            labelled(inside, box, colourLabels[c], lightPickers[l][c], wxALL, 2);
        }
        box->Add(new wxStaticText(inside, wxID_ANY, "Position: "), 0, wxALL, 2);
        for (int a = 0; a < 3; ++a) {
            positionFields[l][a] =
                new wxTextCtrl(inside, lightIds[l][4 + a], "0.0", wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER);
            labelled(inside, box, axisLabels[a], positionFields[l][a], wxALL, 2);
        }
    }
}

PaneModel wxScenePanel::model() const
{
    return {*scene};
}

float* wxScenePanel::lightColour(int id)
{
    SceneLight* lights[2] = {&scene->light0, &scene->light1};
    for (int l = 0; l < 2; ++l) {
        float* colours[3] = {lights[l]->diffuse, lights[l]->ambient, lights[l]->specular};
        for (int c = 0; c < 3; ++c)
            if (id == lightIds[l][1 + c])
                return colours[c];
    }
    return nullptr;
}

float* wxScenePanel::lightCoordinate(int id)
{
    SceneLight* lights[2] = {&scene->light0, &scene->light1};
    for (int l = 0; l < 2; ++l)
        for (int a = 0; a < 3; ++a)
            if (id == lightIds[l][4 + a])
                return &lights[l]->position[a];
    return nullptr;
}

void wxScenePanel::onCheckBox(wxCommandEvent& event)
{
    if (const CheckBinding<wxScenePanel>* binding = findBinding(checkBindings(), event.GetId())) {
        applyBinding(*binding, *this, model(), event.IsChecked());
        markLayers(*scene, binding->stale);
    }
}

void wxScenePanel::onColourChanged(wxColourPickerEvent& event)
{
    const wxColour colour = event.GetColour();
    if (event.GetId() == backgroundId) {
        if (scene->painter) {
            auto& background = scene->painter->backgroundColor;
            background = {colour.Red() / 255.0f, colour.Green() / 255.0f, colour.Blue() / 255.0f, 1.0f};
        }
        scene->redraw();
    } else if (float* target = lightColour(event.GetId())) {
        setFromColour(target, colour);
        scene->applyLights();
        scene->redraw();
    }
    markAllLayers(*scene);
}

void wxScenePanel::onTextEnter(wxCommandEvent& event)
{
    if (float* coordinate = lightCoordinate(event.GetId())) {
        *coordinate = static_cast<float>(parseTextCtrlDouble(static_cast<wxTextCtrl*>(event.GetEventObject())));
        scene->applyLights();
        scene->redraw();
    }
    markAllLayers(*scene);
}

void wxScenePanel::onSlider(wxScrollEvent& event)
{
    if (const auto* binding = findBinding(sliderBindings(), event.GetId())) {
        applyBinding(*binding, *this, model(), static_cast<float>(binding->scale.fromControl(event.GetPosition())));
        markLayers(*scene, binding->stale);
    }
}

void wxScenePanel::refresh()
{
    if (scene->painter)
        backgroundPicker->SetColour(toColour(scene->painter->backgroundColor.data()));
    const SceneLight* lights[2] = {&scene->light0, &scene->light1};
    const PaneModel current = model();
    showBindings(sliderBindings(), current, [this](int) { return shininessSlider; });
    showBindings(checkBindings(), current, [this](int id) { return static_cast<wxCheckBox*>(FindWindow(id)); });
    for (int l = 0; l < 2; ++l) {
        const float* colours[3] = {lights[l]->diffuse, lights[l]->ambient, lights[l]->specular};
        for (int c = 0; c < 3; ++c)
            lightPickers[l][c]->SetColour(toColour(colours[c]));
        for (int a = 0; a < 3; ++a)
            positionFields[l][a]->ChangeValue(wxString::Format("%.8f", lights[l]->position[a]));
    }
}
