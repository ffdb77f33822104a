#pragma once
// The "Scene Options" pane: the main view's background colour, the material shininess and the
// two lights (on/off, diffuse, ambient, specular, position). Every edit goes straight into the
// scene's records and GL; refresh shows the model.

#include "gui/PaneBindings.h"

#include <wx/scrolwin.h>

#include <vector>

class Scene;
class wxCheckBox;
class wxColourPickerCtrl;
class wxColourPickerEvent;
class wxScrollEvent;
class wxSlider;
class wxTextCtrl;

class wxScenePanel : public wxScrolledWindow {
public:
    static constexpr int paneId = 1026;
    static constexpr int backgroundId = 1027;
    static constexpr int shininessId = 1048;
    // Per light: check box, diffuse, ambient, specular, position x, y, z.
    static constexpr int lightIds[2][7] = {{1028, 1029, 1030, 1031, 1033, 1035, 1037},
                                           {1038, 1039, 1040, 1041, 1043, 1045, 1047}};

    wxScenePanel(wxWindow* parent, Scene* scene);
    void refresh();

    wxColourPickerCtrl* backgroundPicker = nullptr;
    wxSlider* shininessSlider = nullptr;
    wxCheckBox* lightBoxes[2] = {};
    // Diffuse, ambient, specular per light.
    wxColourPickerCtrl* lightPickers[2][3] = {};
    wxTextCtrl* positionFields[2][3] = {};

    // The two lights' check boxes, the shininess slider (its position is the value), the seven
    // colour pickers and the six position fields: the handlers and refresh go through them.
    static const std::vector<CheckBinding<wxScenePanel>>& checkBindings();
    static const std::vector<ControlBinding<wxScenePanel, float>>& sliderBindings();
    static const std::vector<ControlBinding<wxScenePanel, int, PackedColour>>& colourBindings();
    static const std::vector<ControlBinding<wxScenePanel, float, TextNumber>>& positionBindings();

private:
    void onCheckBox(wxCommandEvent& event);
    void onColourChanged(wxColourPickerEvent& event);
    void onTextEnter(wxCommandEvent& event);
    void onSlider(wxScrollEvent& event);
    PaneModel model() const;

    Scene* scene;

    wxDECLARE_EVENT_TABLE();
};
