#pragma once
// The "Cannonical Linear Field Params" pane: the canonical-form parameters A and D (stored and
// shown only), the overall scale and the four basis scales the field's evaluations weigh the
// basis tensors by, "Zero Field" and "Detect Field Topology".

#include <wx/scrolwin.h>

#include <array>

class Scene;
class wxQuonGUI;
class wxScrollEvent;
class wxSlider;
class wxSpinCtrlDouble;
class wxStaticText;

class wxCannonicalLinTensFldPanel : public wxScrolledWindow {
public:
    static constexpr int sliderRange = 1000000;
    static constexpr int zeroFieldId = 1229;
    static constexpr int detectTopologyId = 1239;
    // A X, Y, Z, 0 then D X, Y, Z, 0.
    static constexpr int parameterSliderIds[8] = {1221, 1222, 1223, 1224, 1225, 1226, 1227, 1228};
    static constexpr int readOutSpinIds[8] = {1213, 1214, 1215, 1216, 1217, 1218, 1219, 1220};
    // T, T0, Tx, Ty, Tz.
    static constexpr int scaleSliderIds[5] = {1234, 1240, 1236, 1237, 1238};

    wxCannonicalLinTensFldPanel(wxQuonGUI* frame, wxWindow* host);
    // Re-reads A and D; the scales are not re-read.
    void refresh();

    std::array<wxSlider*, 8> parameterSliders = {};
    std::array<wxSpinCtrlDouble*, 8> readOutSpins = {};
    std::array<wxSlider*, 5> scaleSliders = {};
    std::array<wxStaticText*, 5> scaleTexts = {};

private:
    void onSlider(wxScrollEvent& event);
    void onButton(wxCommandEvent& event);
    // The field's value a parameter slider (0–7) or scale slider (8–12) sets.
    double& valueOf(int control);
    // Display panel, linear field panels, layers and the main view after a change.
    void afterFieldChange();

    wxQuonGUI* frame;
    Scene* scene;

    wxDECLARE_EVENT_TABLE();
};
