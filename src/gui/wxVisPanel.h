#pragma once
// The "Vis Options" pane: the view mode (which also chooses the field the design tools edit),
// the projection, the mesh colouring and the display switches of tetrahedra, glyphs, curves,
// surfaces, axes and SSAO. Every value lives in the model; refresh shows it.

#include "gui/PaneBindings.h"

#include <wx/scrolwin.h>

#include <map>
#include <string>
#include <vector>

class Scene;
class wxCheckBox;
class wxComboBox;
class wxQuonGUI;
class wxRadioButton;

// Program-wide choice lists: an entry's index is the model value.
extern const wxString viewModeChoices[5];
extern const wxString projectionChoices[2];
extern const wxString glyphKindChoices[3];

class wxVisPanel : public wxScrolledWindow {
public:
    static constexpr int paneId = 1085;
    static constexpr int viewModeId = 1020;
    static constexpr int projectionId = 3002;
    static constexpr int glyphKindId = 1132;
    // The mesh colour radios, by colour mode 0 … 3.
    static constexpr int colorModeIds[4] = {1085, 1086, 1087, 1107};

    wxVisPanel(wxQuonGUI* frame, wxWindow* host, const wxSize& size);
    void refresh();
    // The neutral surface panel's sphere text, unparsed.
    std::string getNeutralSphereText() const;
    bool wedgeTrisectorMapTicked() const;

    wxComboBox* viewModeBox = nullptr;
    wxComboBox* projectionBox = nullptr;
    wxComboBox* glyphKindBox = nullptr;
    // By mesh colour mode 0 … 3.
    wxRadioButton* colorModeRadios[4] = {};

    // Every check box by id.
    std::map<int, wxCheckBox*> checkBoxes;
    // The box of a check-box id, or null.
    wxCheckBox* checkBox(int id) const;

    // The nineteen check boxes, the three choices and the four colour-mode radios: the handlers
    // and refresh go through them.
    static const std::vector<CheckBinding<wxVisPanel>>& checkBindings();
    static const std::vector<ChoiceBinding<wxVisPanel>>& choiceBindings();
    static const std::vector<CheckBinding<wxVisPanel>>& radioBindings();

private:
    void onComboBox(wxCommandEvent& event);
    void onRadioButton(wxCommandEvent& event);
    void onCheckBox(wxCommandEvent& event);
    PaneModel model() const;

    wxQuonGUI* frame;
    Scene* scene;

    wxDECLARE_EVENT_TABLE();
};
