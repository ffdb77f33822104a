/*
 * Builds a scrolled pane that edits the canonical parameters A and D of the scene's TensorField3D
 * and the five scale factors, with "Zero Field" and "Detect Field Topology" buttons. A and D each
 * have eight sliders with read-out spins, and the scales have power-scaled sliders with text
 * labels. Each control is a row of a function-local static table built on first use. onSlider
 * finds the row by id, and moveSlider converts the position through the row's scale, applies it,
 * refreshes the other linear-field panes, marks the row's layers and schedules a redraw. Button
 * ids go through buttonCommands to member functions, after which every layer is marked and the
 * scene repainted at once.
 */
#include "gui/wxCannonicalLinTensFldPanel.h"

#include "Fields/DegenCurveTracer.h"
#include "Fields/DegenerateCurvesState.h"
#include "Fields/DegenerateTopology.h"
#include "Fields/LinearFieldPipeline.h"
#include "Fields/TensorField3D.h"
#include "OpenGL/Scene.h"
#include "OpenGL/wxQuonGLWindow.h"
#include "gui/PanelSupport.h"
#include "gui/console/ConsoleLog.h"
#include "gui/wxLinearTensFldPanel.h"
#include "gui/wxLinearTensFldParamterAndGlyphsPanel.h"
#include "gui/wxLinearTensorFieldDisplay.h"
#include "gui/wxQuonGUI.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

namespace {

// A and D run over [−3, 3]; a scale is 1.2 to a power in [−20, 20].
constexpr SliderScale parameterScale{-3.0, 6.0};
// At the slider's midpoint the exponent is 0 and the scale is 1.2^0 = 1, which matches the
// constructor putting each scale slider at sliderRange / 2 beside the text "1.0".
constexpr PowerScale scaleScale{1.2, {-20.0, 40.0, true}};

// Entry n of A, then of D.
double* canonicalParameter(const PaneModel& model, int n)
{
    // Accessor for parameter row n, valid only for n in 0..7: 0–3 address canonicalA[0..3] and 4–7
    // canonicalD[0..3], so n = 6 is canonicalD[2], the "Z:" row of D.
    TensorField3D& field = *model.scene.field;
    return n < 4 ? &field.canonicalA[n] : &field.canonicalD[n - 4];
}

} // namespace

// n is a template argument, so each of the eight table rows gets its own function pointer that
// knows which read-out spin to update.
template <int n>
void wxCannonicalLinTensFldPanel::parameterMoved(wxCannonicalLinTensFldPanel& pane, const PaneModel&, double value)
{
    pane.readOutSpins[n]->SetValue(formatNumber("%.2f", value));
    // A new canonical parameter starts again from the default field, which every view shows.
    pane.frame->restoreDefaultLinearField();
}

// The label shows the new value to two decimals, then the linear field is analysed again with the
// scale now stored in the field.
template <int n>
void wxCannonicalLinTensFldPanel::scaleMoved(wxCannonicalLinTensFldPanel& pane, const PaneModel& model, double value)
{
    pane.scaleTexts[n]->SetLabel(formatNumber("%.2f", value));
    analyzeLinearField(*model.scene.field);
}

// Row n binds parameterSliderIds[n] to canonicalParameter(model, n) with callback
// parameterMoved<n>, so the row index, the slider, the read-out spin and the stored parameter all
// share n; refresh relies on this to read parameter n through parameterBindings()[n].
const std::vector<SliderBinding<wxCannonicalLinTensFldPanel>>& wxCannonicalLinTensFldPanel::parameterBindings()
{
    using P = wxCannonicalLinTensFldPanel;
    static constexpr LayerSet layers = tetAndGlyphLayers;
    static const std::vector<SliderBinding<P>> table = {
        {parameterSliderIds[0], {canonicalParameter, 0}, layers, parameterMoved<0>, true, nullptr, parameterScale},
        {parameterSliderIds[1], {canonicalParameter, 1}, layers, parameterMoved<1>, true, nullptr, parameterScale},
        {parameterSliderIds[2], {canonicalParameter, 2}, layers, parameterMoved<2>, true, nullptr, parameterScale},
        {parameterSliderIds[3], {canonicalParameter, 3}, layers, parameterMoved<3>, true, nullptr, parameterScale},
        {parameterSliderIds[4], {canonicalParameter, 4}, layers, parameterMoved<4>, true, nullptr, parameterScale},
        {parameterSliderIds[5], {canonicalParameter, 5}, layers, parameterMoved<5>, true, nullptr, parameterScale},
        {parameterSliderIds[6], {canonicalParameter, 6}, layers, parameterMoved<6>, true, nullptr, parameterScale},
        {parameterSliderIds[7], {canonicalParameter, 7}, layers, parameterMoved<7>, true, nullptr, parameterScale},
    };
    return table;
}

// Rows in the order T, T0, Tx, Ty, Tz, the same order as scaleSliderIds, scaleLabels and
// scaleTexts, so row n's callback scaleMoved<n> labels the right text.
const std::vector<ControlBinding<wxCannonicalLinTensFldPanel, double, PowerScale>>&
wxCannonicalLinTensFldPanel::scaleBindings()
{
    using P = wxCannonicalLinTensFldPanel;
    using F = TensorField3D;
    static constexpr LayerSet layers = tetAndGlyphLayers;
    // The sliders keep where the user left them.
    static const std::vector<ControlBinding<P, double, PowerScale>> table = {
        {scaleSliderIds[0], &F::tScale, layers, scaleMoved<0>, false, nullptr, scaleScale},
        {scaleSliderIds[1], &F::t0Scale, layers, scaleMoved<1>, false, nullptr, scaleScale},
        {scaleSliderIds[2], &F::txScale, layers, scaleMoved<2>, false, nullptr, scaleScale},
        {scaleSliderIds[3], &F::tyScale, layers, scaleMoved<3>, false, nullptr, scaleScale},
        {scaleSliderIds[4], &F::tzScale, layers, scaleMoved<4>, false, nullptr, scaleScale},
    };
    return table;
}

const std::vector<PaneCommand<wxCannonicalLinTensFldPanel>>& wxCannonicalLinTensFldPanel::buttonCommands()
{
    using P = wxCannonicalLinTensFldPanel;
    static const std::vector<PaneCommand<P>> table = {
        {zeroFieldId, &P::zeroField},
        {detectTopologyId, &P::detectTopology},
    };
    return table;
}

// clang-format off
wxBEGIN_EVENT_TABLE(wxCannonicalLinTensFldPanel, wxScrolledWindow)
    EVT_BUTTON(wxID_ANY, wxCannonicalLinTensFldPanel::onButton)
    EVT_COMMAND_SCROLL(wxID_ANY, wxCannonicalLinTensFldPanel::onSlider)
wxEND_EVENT_TABLE()
// clang-format on

wxCannonicalLinTensFldPanel::wxCannonicalLinTensFldPanel(wxQuonGUI* frame, wxWindow* host)
    : wxScrolledWindow(host, paneId, wxDefaultPosition, wxSize(150, 400), paneStyle), frame(frame),
      scene(frame->canvas->scene.get())
{
    auto* mainSizer = new wxBoxSizer(wxVERTICAL);
    SetSizer(mainSizer);
    mainSizer->Add(new wxButton(this, detectTopologyId, "Detect Field Topology"), 0, wxEXPAND | wxALL, 2);

    // Every slider spans 0..sliderRange and is created at position sliderRange; the scale sliders
    // are moved to the midpoint further down.
    auto makeSlider = [](wxWindow* parent, int id) {
        return new wxSlider(parent, id, sliderRange, 0, sliderRange, wxDefaultPosition, wxDefaultSize,
                            wxSL_HORIZONTAL | wxSL_BOTTOM);
    };
    static constexpr const char* rowLabels[4] = {"X:", "Y:", "Z:", "0:"};
    for (int group = 0; group < 2; ++group) {
        auto* box = new wxStaticBoxSizer(wxVERTICAL, this, group == 0 ? "A" : "D");
        mainSizer->Add(box, 0, wxEXPAND | wxALL, 0);
        wxWindow* parent = box->GetStaticBox();
        for (int row = 0; row < 4; ++row) {
            // Group 0 (A) fills n = 0..3 and group 1 (D) fills n = 4..7, the same split
            // canonicalParameter uses; D's "Y:" row is n = 4·1 + 1 = 5.
            const int n = 4 * group + row;
            auto* rowSizer = new wxBoxSizer(wxHORIZONTAL);
            box->Add(rowSizer, 1, wxEXPAND | wxALL, 2);
            rowSizer->Add(new wxStaticText(parent, wxID_ANY, rowLabels[row]));
            parameterSliders[n] = makeSlider(parent, parameterSliderIds[n]);
            rowSizer->Add(parameterSliders[n], 4, wxEXPAND | wxALL, 2);
            // The spin's range −3..3 matches the span of parameterScale.
            readOutSpins[n] = new wxSpinCtrlDouble(parent, readOutSpinIds[n], n == 0 ? "" : "0.0", wxDefaultPosition,
                                                   wxDefaultSize, wxSP_ARROW_KEYS | wxALIGN_RIGHT, -3.0, 3.0, 0.0, 1.0);
            // The read-out shows what the slider handler writes, "%.2f".
            readOutSpins[n]->SetDigits(2);
            rowSizer->Add(readOutSpins[n], 1, wxEXPAND | wxALL, 2);
        }
    }
    static constexpr const char* scaleLabels[5] = {"T Scale", "T0 Scale", "Tx Scale", "Ty Scale", "Tz Scale"};
    for (int n = 0; n < 5; ++n) {
        auto* box = new wxStaticBoxSizer(wxHORIZONTAL, this, scaleLabels[n]);
        mainSizer->Add(box, 4, wxEXPAND | wxALL, 2);
        scaleSliders[n] = makeSlider(box->GetStaticBox(), scaleSliderIds[n]);
        scaleTexts[n] = new wxStaticText(box->GetStaticBox(), wxID_ANY, "1.0");
        box->Add(scaleSliders[n], 4, wxEXPAND | wxALL, 2);
        box->Add(scaleTexts[n], 4, wxEXPAND | wxALL, 2);
        scaleSliders[n]->SetValue(sliderRange / 2);
    }
    mainSizer->Add(new wxButton(this, zeroFieldId, "Zero Field"), 1, wxEXPAND | wxALL, 2);
    mainSizer->Add(0, 0);
}

PaneModel wxCannonicalLinTensFldPanel::model() const
{
    return {*scene};
}

// Sliders are found by id through FindWindow and set from the bound values; then spin n is set
// from the same row's read, so both controls of a parameter show the same number.
void wxCannonicalLinTensFldPanel::refresh()
{
    const PaneModel current = model();
    showBindings(parameterBindings(), current, [this](int id) { return static_cast<wxSlider*>(FindWindow(id)); });
    for (int n = 0; n < 8; ++n)
        readOutSpins[n]->SetValue(*parameterBindings()[n].member.read(current));
}

void wxCannonicalLinTensFldPanel::afterFieldChange()
{
    frame->linearFieldDisplay.refreshIfMade();
    frame->linTensPanel.refreshIfMade();
    frame->fieldDesignPanel->refresh();
}

// Returns false when id is not a row of table, which lets onSlider try the next table; otherwise
// it converts the position with the row's own scale (SliderScale or PowerScale, hence the
// template), applies it with the row's callback, then updates the other views.
template <class Scale>
bool wxCannonicalLinTensFldPanel::moveSlider(
    const std::vector<ControlBinding<wxCannonicalLinTensFldPanel, double, Scale>>& table, int id, int position)
{
    const auto* binding = findBinding(table, id);
    if (!binding)
        return false;
    applyBinding(*binding, *this, model(), binding->scale.fromControl(position));
    afterFieldChange();
    markLayers(*scene, binding->stale);
    // The repaint is deferred here, while onButton repaints at once.
    scene->redrawLater();
    return true;
}

void wxCannonicalLinTensFldPanel::onSlider(wxScrollEvent& event)
{
    // None of the eight parameter ids is a scale id, so at most one table handles an event, and
    // ids in neither table are ignored.
    if (!moveSlider(parameterBindings(), event.GetId(), event.GetPosition()))
        moveSlider(scaleBindings(), event.GetId(), event.GetPosition());
}

void wxCannonicalLinTensFldPanel::onButton(wxCommandEvent& event)
{
    // Only a matched command marks every layer and repaints; any other button id is ignored.
    if (runPaneCommand(buttonCommands(), *this, event.GetId())) {
        markAllLayers(*scene);
        scene->redraw();
    }
}

// Writes 0 into all eight parameters and 1 into all five scales through each row's member rather
// than through applyBinding, then restores the default field once for all thirteen values.
void wxCannonicalLinTensFldPanel::zeroField()
{
    TensorField3D& field = *scene->field;
    const PaneModel current = model();
    for (const auto& binding : parameterBindings())
        binding.member.write(current, 0.0);
    for (const auto& binding : scaleBindings())
        binding.member.write(current, 1.0);
    if (!frame->restoreDefaultLinearField())
        consoleStatus("The canonical parameters are 0 and the scales 1; the linear field was the default one already");
    // refresh does not touch the scale controls, so the five sliders and texts are set to 1 here.
    for (int n = 0; n < 5; ++n) {
        scaleTexts[n]->SetLabel("1.0");
        scaleScale.show(scaleSliders[n], 1.0);
    }
    afterFieldChange();
    refresh();
    // The picked point may be one of the points deleted.
    field.setPickedDegeneratePoint(field.linCoeffs, nullptr, nullptr);
    field.degenerateCurves().degenCurveTracer->points.deleteAll();
}

// Runs the shared topology command on the field; onButton then marks every layer and repaints.
void wxCannonicalLinTensFldPanel::detectTopology()
{
    detectFieldTopologyCommand(*scene->field);
}
