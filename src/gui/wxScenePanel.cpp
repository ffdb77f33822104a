/*
 * A scrolled panel that edits the scene's lighting: background colour, shininess, and for each of
 * two lights an on switch, three colours and a position. Each kind of control has a static table
 * of bindings, built on first use, that ties a control id to a scene value, the layers it makes
 * stale and an action run after the value is stored. Each event handler looks the control's id up
 * in its table, stores the control's value through applyBinding, then marks the row's layers
 * stale. refresh() runs the other way, writing every bound value back into its control.
 */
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
#include <optional>

namespace {

// Rounded, so that a byte stored as v/255 shows v again.
unsigned char toByte(float c)
{
    // The product is rounded and clamped: 0.5 gives 127.5, rounded to 128, while 1.2 gives 306,
    // held at 255; a stored 128/255 gives back 128.
    return static_cast<unsigned char>(std::clamp(std::lround(c * 255.0f), 0L, 255L));
}

wxColour toColour(const float* c)
{
    // The record's alpha is not read; the colour shown is always opaque.
    return wxColour(toByte(c[0]), toByte(c[1]), toByte(c[2]), 255);
}

// The switch of light 0 or 1 of the scene.
bool* lightEnabled(const PaneModel& model, int light)
{
    // Any light number other than 0 selects light 1.
    return &(light == 0 ? model.scene.light0 : model.scene.light1).enabled;
}

// The lights go to GL at once.
template <class T>
void applyLights(wxScenePanel&, const PaneModel& model, T)
{
    // The new value is ignored, so one function serves the bool, float and int rows.
    model.scene.applyLights();
    model.scene.redraw();
}

// The colour records the pickers stand for: the painter's background (absent before the first
// paint), then the diffuse, ambient and specular colour of light 0, then of light 1.
float* sceneColour(const PaneModel& model, int index)
{
    Scene& scene = model.scene;
    // Index 0 is the background; with no painter yet there is no record, which makes colourShown
    // empty and setColour do nothing.
    if (index == 0)
        return scene.painter ? scene.painter->backgroundColor.data() : nullptr;
    SceneLight& light = index <= 3 ? scene.light0 : scene.light1;
    float* colours[3] = {light.diffuse, light.ambient, light.specular};
    // Indexes 1 to 3 pick light 0 and 4 to 6 light 1, and (index - 1) % 3 picks the colour, so
    // index 5 gives 4 % 3 = 1, light 1's ambient.
    return colours[(index - 1) % 3];
}

std::optional<int> colourShown(const PaneModel& model, int index)
{
    if (const float* c = sceneColour(model, index))
        return static_cast<int>(toColour(c).GetRGB());
    return std::nullopt;
}

// The picker's bytes as fractions, opaque.
void setColour(const PaneModel& model, int index, int rgb)
{
    if (float* target = sceneColour(model, index)) {
        wxColour colour;
        colour.SetRGB(static_cast<wxUint32>(rgb));
        // Each byte is divided by 255, so a picked 128 is stored as about 0.502, which toByte
        // shows as 128 again.
        target[0] = colour.Red() / 255.0f;
        target[1] = colour.Green() / 255.0f;
        target[2] = colour.Blue() / 255.0f;
        target[3] = 1.0f;
    }
}

// Finds a control of the pane by its id.
template <class Control>
auto controlById(wxWindow& pane)
{
    // The cast is unchecked, so each id asked for must belong to a Control; an id with no such
    // child gives null.
    return [&pane](int id) { return static_cast<Control*>(pane.FindWindow(id)); };
}

// Coordinate index % 3 of light index / 3.
float* lightCoordinate(const PaneModel& model, int index)
{
    // Index 4 gives light 1's position[1], its Y coordinate.
    return &(index < 3 ? model.scene.light0 : model.scene.light1).position[index % 3];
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

const std::vector<ControlBinding<wxScenePanel, int, PackedColour>>& wxScenePanel::colourBindings()
{
    using Row = ControlBinding<wxScenePanel, int, PackedColour>;
    // The background is not one of the lights, so its row only redraws.
    static const auto redraw = [](wxScenePanel&, const PaneModel& model, int) { model.scene.redraw(); };
    // The number after setColour is that picker's sceneColour index.
    static const std::vector<Row> table = {
        {backgroundId, {colourShown, setColour, 0}, allLayers, redraw},
        {lightIds[0][1], {colourShown, setColour, 1}, allLayers, applyLights<int>},
        {lightIds[0][2], {colourShown, setColour, 2}, allLayers, applyLights<int>},
        {lightIds[0][3], {colourShown, setColour, 3}, allLayers, applyLights<int>},
        {lightIds[1][1], {colourShown, setColour, 4}, allLayers, applyLights<int>},
        {lightIds[1][2], {colourShown, setColour, 5}, allLayers, applyLights<int>},
        {lightIds[1][3], {colourShown, setColour, 6}, allLayers, applyLights<int>},
    };
    return table;
}

const std::vector<ControlBinding<wxScenePanel, float, TextNumber>>& wxScenePanel::positionBindings()
{
    using Row = ControlBinding<wxScenePanel, float, TextNumber>;
    static constexpr TextNumber eightDecimals{"%.8f"};
    // The number after lightCoordinate is its index: light 0's X, Y and Z at 0 to 2, light 1's at
    // 3 to 5.
    static const std::vector<Row> table = {
        {lightIds[0][4], {lightCoordinate, 0}, allLayers, applyLights<float>, true, nullptr, eightDecimals},
        {lightIds[0][5], {lightCoordinate, 1}, allLayers, applyLights<float>, true, nullptr, eightDecimals},
        {lightIds[0][6], {lightCoordinate, 2}, allLayers, applyLights<float>, true, nullptr, eightDecimals},
        {lightIds[1][4], {lightCoordinate, 3}, allLayers, applyLights<float>, true, nullptr, eightDecimals},
        {lightIds[1][5], {lightCoordinate, 4}, allLayers, applyLights<float>, true, nullptr, eightDecimals},
        {lightIds[1][6], {lightCoordinate, 5}, allLayers, applyLights<float>, true, nullptr, eightDecimals},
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
    : wxScrolledWindow(parent, paneId, wxDefaultPosition, wxSize(150, 400), paneStyle), scene(scene)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    SetSizer(sizer);
    // Each row gives the label its natural width and lets the control take the rest.
    auto labelled = [](wxWindow* parent, wxSizer* into, const char* label, wxWindow* control, int flags, int border) {
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        row->Add(new wxStaticText(parent, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
        row->Add(control, 1, wxEXPAND);
        into->Add(row, 0, wxEXPAND | flags, border);
    };
    // Controls start at white, 0 and "0.0" until refresh() writes the scene's values into them.
    backgroundPicker = new wxColourPickerCtrl(this, backgroundId, *wxWHITE);
    labelled(this, sizer, "Background Color: ", backgroundPicker, wxLEFT | wxRIGHT, 3);
    shininessSlider = new wxSlider(this, shininessId, 0, 0, 100, wxDefaultPosition, wxDefaultSize, wxSL_HORIZONTAL);
    labelled(this, sizer, "Shininess: ", shininessSlider, wxLEFT | wxRIGHT, 3);

    static constexpr const char* colourLabels[3] = {"Diffuse: ", "Ambient: ", "Specular: "};
    static constexpr const char* axisLabels[3] = {"X: ", "Y: ", "Z: "};
    for (int l = 0; l < 2; ++l) {
        auto* box = new wxStaticBoxSizer(wxVERTICAL, this, l == 0 ? "Light 0" : "Light 1");
        sizer->Add(box, 0, wxEXPAND | wxLEFT | wxRIGHT, 3);
        // The light's controls are made as children of the static box they are laid out in.
        wxWindow* inside = box->GetStaticBox();
        // The ids of light l follow the tables: index 0 the switch, 1 to 3 diffuse, ambient and
        // specular, 4 to 6 X, Y and Z.
        lightBoxes[l] = new wxCheckBox(inside, lightIds[l][0], "Enable Light");
        box->Add(lightBoxes[l], 0, wxALL, 3);
        for (int c = 0; c < 3; ++c) {
            lightPickers[l][c] = new wxColourPickerCtrl(inside, lightIds[l][1 + c], *wxWHITE);
            labelled(inside, box, colourLabels[c], lightPickers[l][c], wxALL, 2);
        }
        box->Add(new wxStaticText(inside, wxID_ANY, "Position: "), 0, wxALL, 2);
        for (int a = 0; a < 3; ++a) {
            // Enter in the field sends the event onTextEnter handles, so a position is stored only
            // then, not on each keystroke.
            positionFields[l][a] =
                new wxTextCtrl(inside, lightIds[l][4 + a], "0.0", wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER);
            labelled(inside, box, axisLabels[a], positionFields[l][a], wxALL, 2);
        }
    }
}

PaneModel wxScenePanel::model() const
{
    // A new model on each call, over the scene the panel was given.
    return {*scene};
}

void wxScenePanel::onCheckBox(wxCommandEvent& event)
{
    // The wxID_ANY table entries route every checkbox here; an id with no row is ignored, as in
    // the other handlers.
    if (const CheckBinding<wxScenePanel>* binding = findBinding(checkBindings(), event.GetId())) {
        applyBinding(*binding, *this, model(), event.IsChecked());
        markLayers(*scene, binding->stale);
    }
}

void wxScenePanel::onColourChanged(wxColourPickerEvent& event)
{
    if (const auto* binding = findBinding(colourBindings(), event.GetId())) {
        applyBinding(*binding, *this, model(), binding->scale.fromControl(event.GetColour()));
        markLayers(*scene, binding->stale);
    }
}

void wxScenePanel::onTextEnter(wxCommandEvent& event)
{
    if (const auto* binding = findBinding(positionBindings(), event.GetId())) {
        auto* field = static_cast<wxTextCtrl*>(event.GetEventObject());
        applyBinding(*binding, *this, model(), static_cast<float>(binding->scale.fromControl(field)));
        markLayers(*scene, binding->stale);
    }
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
    const PaneModel current = model();
    showBindings(colourBindings(), current, controlById<wxColourPickerCtrl>(*this));
    // The one slider stands for the one slider row, whatever its id.
    showBindings(sliderBindings(), current, [this](int) { return shininessSlider; });
    showBindings(checkBindings(), current, controlById<wxCheckBox>(*this));
    showBindings(positionBindings(), current, controlById<wxTextCtrl>(*this));
}
