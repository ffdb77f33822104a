#pragma once
// The "Linear Field Params" pane: the four basis tensors of the linear field as their five
// coefficients and as an eigen frame (axis, angle in turns) with two eigenvalues, and the levels
// of the magnitude and determinant surfaces. It holds no model value: refresh writes the model
// into the controls, and every handler writes a control into the model and recomputes.

#include "gui/PaneBindings.h"

#include <wx/scrolwin.h>

#include <array>
#include <vector>

class Scene;
class wxQuonGUI;
class wxScrollEvent;
class wxSlider;
class wxSpinCtrlDouble;
class wxSpinDoubleEvent;
class wxStaticText;

class wxLinearTensFldPanel : public wxScrolledWindow {
public:
    static constexpr int sliderRange = 1000000;
    static constexpr int coefficientSpinId = 1161;
    // Id 1210 is both the magnitude slider and T0's second-eigenvalue spin: the event kind tells
    // them apart.
    static constexpr int magnitudeSliderId = 1210;
    static constexpr int determinantSliderId = 1211;
    // [k][axis x, y, z, angle, first eigenvalue, second eigenvalue], k by coefficient column.
    static constexpr int parameterSpinIds[4][6] = {{1188, 1189, 1190, 1191, 1192, 1193},
                                                   {1195, 1196, 1197, 1198, 1199, 1201},
                                                   {1203, 1204, 1205, 1206, 1207, 1208},
                                                   {1182, 1183, 1184, 1185, 1186, 1210}};

    wxLinearTensFldPanel(wxQuonGUI* frame, wxWindow* host);
    void refresh();

    // Indexed like linCoeffs (spin n has id 1161 + n).
    std::array<wxSpinCtrlDouble*, 20> coefficientSpins = {};
    std::array<std::array<wxSpinCtrlDouble*, 6>, 4> parameterSpins = {};
    // [k][M10, M20, M21, M22].
    std::array<std::array<wxStaticText*, 4>, 4> elementTexts = {};
    std::array<wxStaticText*, 4> thirdEigenvalueTexts = {};
    wxSlider* magnitudeSlider = nullptr;
    wxSlider* determinantSlider = nullptr;

    // The coefficient and parameter spins and the two sliders: the handlers and refresh go
    // through them.
    static const std::vector<SpinBinding<wxLinearTensFldPanel, double>>& spinBindings();
    static const std::vector<SliderBinding<wxLinearTensFldPanel>>& sliderBindings();

private:
    void onSpinDouble(wxSpinDoubleEvent& event);
    void onSlider(wxScrollEvent& event);
    // The spin of a coefficient or parameter id (one of them shares its id with a slider).
    wxSpinCtrlDouble* spin(int id) const;
    wxSlider* slider(int id) const;
    PaneModel model() const;

    wxQuonGUI* frame;
    Scene* scene;

    wxDECLARE_EVENT_TABLE();
};
