#pragma once
// The "Cannonical Linear Field Params" pane: the canonical-form parameters A and D (stored and
// shown only), the overall scale and the four basis scales the field's evaluations weigh the
// basis tensors by, "Zero Field" and "Detect Field Topology".

#include "gui/PaneBindings.h"
#include "gui/PaneCommands.h"

#include <wx/scrolwin.h>

#include <array>
#include <vector>

class Scene;
class wxQuonGUI;
class wxScrollEvent;
class wxSlider;
class wxSpinCtrlDouble;
class wxStaticText;

class wxCannonicalLinTensFldPanel : public wxScrolledWindow {
public:
    static constexpr int sliderRange = SliderScale::range;
    static constexpr int paneId = 1160;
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

    // The eight A and D sliders (their read-out spins show what they write) and the five scale
    // sliders (each with its text): the handler and refresh go through them.
    static const std::vector<SliderBinding<wxCannonicalLinTensFldPanel>>& parameterBindings();
    static const std::vector<ControlBinding<wxCannonicalLinTensFldPanel, double, PowerScale>>& scaleBindings();
    // "Zero Field" and "Detect Field Topology": each marks every layer, then the main view is repainted.
    static const std::vector<PaneCommand<wxCannonicalLinTensFldPanel>>& buttonCommands();

private:
    void onSlider(wxScrollEvent& event);
    void onButton(wxCommandEvent& event);
    void zeroField();
    void detectTopology();
    // The row of a slider of the table moved to a position, then the other views and the main view.
    template <class Scale>
    bool moveSlider(const std::vector<ControlBinding<wxCannonicalLinTensFldPanel, double, Scale>>& table, int id,
                    int position);
    // What a move of A or D slider n triggers, and a move of scale slider n.
    template <int n>
    static void parameterMoved(wxCannonicalLinTensFldPanel& pane, const PaneModel& model, double value);
    template <int n>
    static void scaleMoved(wxCannonicalLinTensFldPanel& pane, const PaneModel& model, double value);
    // Display panel, linear field panels, layers and the main view after a change.
    void afterFieldChange();
    PaneModel model() const;

    wxQuonGUI* frame;
    Scene* scene;

    wxDECLARE_EVENT_TABLE();
};
