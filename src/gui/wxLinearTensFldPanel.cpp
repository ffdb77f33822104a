/*
 * Builds the pane that edits the linear field's four basis tensors, each as five coefficient spins
 * and as six axis, angle and eigenvalue spins, plus two iso-level sliders. spinBindings holds 44
 * rows, 20 coefficients then 24 parameters, built once by a lambda. onSpinDouble writes the spin's
 * value through its row and runs the row's callback. It then rewrites every control via refresh,
 * updates the eigen frames, clears the design and re-analyses the field. Matrix entries no spin
 * holds and each third eigenvalue are shown as texts computed in refresh; spin() and slider() map
 * ids back to controls for showBindings.
 */
#include "gui/wxLinearTensFldPanel.h"

#include "Fields/DegenerateCurvesState.h"
#include "Fields/DesignOperations.h"
#include "Fields/LinearFieldPipeline.h"
#include "Fields/TensorField3D.h"
#include "OpenGL/Scene.h"
#include "OpenGL/wxQuonGLWindow.h"
#include "gui/PanelSupport.h"
#include "gui/wxLinearTensorFieldDisplay.h"
#include "gui/wxQuonGUI.h"

#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include <optional>

namespace {

// Spins show what the refresh writes ("%.8f"), so the model keeps the value as typed.
constexpr unsigned coefficientDigits = 8;

// Parameter n of basis tensor k at index 6·k + n: axis x, y, z, angle, first and second eigenvalue.
std::optional<double> basisParameter(const PaneModel& model, int index)
{
    // Index 6·k + n with n from 0 to 5; index 15 gives k = 2, n = 3, the angle of basis tensor 2,
    // and index 7 gives k = 1, n = 1, the axis's y component. Every path returns a value.
    const TensorField3D& field = *model.scene.field;
    const int k = index / 6, n = index % 6;
    const QuonMath::Vector3& eigenvalues = field.basisEigenvalueParams[k];
    switch (n) {
    case 3: return field.basisAngles[k];
    case 4: return eigenvalues.x;
    case 5: return eigenvalues.y;
    default: return field.basisAxes[k][n];
    }
}

// The other parameters as the field stands now, so the edit changes only this one; the third
// eigenvalue keeps the trace zero.
void setBasisParameter(const PaneModel& model, int index, double v)
{
    TensorField3D& field = *model.scene.field;
    const int k = index / 6, n = index % 6;
    field.refreshBasisParameters();
    QuonMath::Vector3& eigenvalues = field.basisEigenvalueParams[k];
    switch (n) {
    case 3: field.basisAngles[k] = v; break;
    case 4: eigenvalues.x = v; break;
    case 5: eigenvalues.y = v; break;
    default: field.basisAxes[k][n] = v; break;
    }
    // Eigenvalues 2 and −0.5 give a third of −1.5; this runs after every edit, axis and angle
    // edits included.
    eigenvalues.z = -(eigenvalues.x + eigenvalues.y);
}

} // namespace

// Coefficient row n has id coefficientSpinId + n and reads linCoeffs entry n through
// linearCoefficient; parameter rows follow with k outer and n inner, so row 20 + 6k + n edits
// parameter index 6k + n.
const std::vector<SpinBinding<wxLinearTensFldPanel, double>>& wxLinearTensFldPanel::spinBindings()
{
    using Pane = wxLinearTensFldPanel;
    static const std::vector<SpinBinding<Pane, double>> table = [] {
        // Every edit replaces the designed field with the new linear one.
        constexpr LayerSet stale = {glyphLayer, arrowLayer, tubeLayer};
        std::vector<SpinBinding<Pane, double>> rows;
        for (int n = 0; n < 20; ++n)
            rows.push_back(
                {coefficientSpinId + n, {linearCoefficient, n}, stale, [](Pane&, const PaneModel& model, double) {
                     model.scene.field->updateBasisTensorInfo();
                 }});
        // Every basis tensor is rebuilt from its stored parameters, typed or not.
        for (int k = 0; k < 4; ++k)
            for (int n = 0; n < 6; ++n)
                rows.push_back(
                    {parameterSpinIds[k][n],
                     {basisParameter, setBasisParameter, 6 * k + n},
                     stale,
                     [](Pane&, const PaneModel& model, double) { model.scene.field->setBasisFromAxisAngle(); }});
        return rows;
    }();
    return table;
}

const std::vector<SliderBinding<wxLinearTensFldPanel>>& wxLinearTensFldPanel::sliderBindings()
{
    using Pane = wxLinearTensFldPanel;
    using F = TensorField3D;
    // The scales convert positions assuming SliderScale::range steps, so this pane's slider range
    // must equal it.
    static_assert(sliderRange == SliderScale::range);
    // The magnitude level runs over 0..5, so that slider's start at 0 is level 0; the determinant
    // level runs over −1..1, so its start at sliderRange / 2 is level 0.
    static const std::vector<SliderBinding<Pane>> table = {
        {magnitudeSliderId, &F::normIsoLevel, tetAndGlyphLayers,
         [](Pane&, const PaneModel& model, double) { refreshVisualizations(*model.scene.field); }, true, nullptr,
         SliderScale{0.0, 5.0}},
        {determinantSliderId, &F::invariantIsoLevel, tetAndGlyphLayers,
         [](Pane&, const PaneModel& model, double) { refreshVisualizations(*model.scene.field); }, true, nullptr,
         SliderScale{-1.0, 2.0}},
    };
    return table;
}

// clang-format off
wxBEGIN_EVENT_TABLE(wxLinearTensFldPanel, wxScrolledWindow)
    EVT_SPINCTRLDOUBLE(wxID_ANY, wxLinearTensFldPanel::onSpinDouble)
    EVT_COMMAND_SCROLL(wxLinearTensFldPanel::magnitudeSliderId, wxLinearTensFldPanel::onSlider)
    EVT_COMMAND_SCROLL(wxLinearTensFldPanel::determinantSliderId, wxLinearTensFldPanel::onSlider)
wxEND_EVENT_TABLE()
// clang-format on

wxLinearTensFldPanel::wxLinearTensFldPanel(wxQuonGUI* frame, wxWindow* host)
    : wxScrolledWindow(host, 1160, wxDefaultPosition, wxSize(150, 400), paneStyle), frame(frame),
      scene(frame->canvas->scene.get())
{
    auto* mainSizer = new wxBoxSizer(wxVERTICAL);
    SetSizer(mainSizer);

    auto* iso = new wxStaticBoxSizer(wxVERTICAL, this, "Iso Surfaces");
    mainSizer->Add(iso, 0, wxEXPAND | wxALL, 0);
    wxWindow* isoBox = iso->GetStaticBox();
    auto slider = [&](const char* label, int id, int position) {
        iso->Add(new wxStaticText(isoBox, wxID_ANY, label));
        auto* s = new wxSlider(isoBox, id, position, 0, sliderRange, wxDefaultPosition, wxDefaultSize,
                               wxSL_HORIZONTAL | wxSL_BOTTOM);
        iso->Add(s, 1, wxEXPAND | wxALL, 2);
        return s;
    };
    magnitudeSlider = slider("Magnitude Surf", magnitudeSliderId, 0);
    determinantSlider = slider("Determinant Surf", determinantSliderId, sliderRange / 2);

    auto makeSpin = [](wxWindow* parent, int id) {
        auto* spin = new wxSpinCtrlDouble(parent, id, "", wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS, -30.0,
                                          30.0, 0.0, 0.1);
        spin->SetDigits(coefficientDigits);
        return spin;
    };
    // Rows are laid out T0, TX, TY, TZ, with T0 as basis tensor k = 3 and TX–TZ as k = 0..2.
    static constexpr struct {
        const char* name;
        int k;
    } rows[4] = {{"T0", 3}, {"TX", 0}, {"TY", 1}, {"TZ", 2}};
    for (const auto& row : rows) {
        const int k = row.k;
        auto* rowSizer = new wxBoxSizer(wxHORIZONTAL);
        mainSizer->Add(rowSizer, 0, wxEXPAND | wxALL, 0);

        auto* elements = new wxStaticBoxSizer(wxVERTICAL, this, wxString(row.name) + ": Elements");
        rowSizer->Add(elements);
        wxWindow* box = elements->GetStaticBox();
        auto* grid = new wxGridSizer(3, 3, 1, 1);
        elements->Add(grid);
        auto spin = [&](int component) {
            // The coefficient's linCoeffs index comes from LinearCoefficients::index, and the
            // spin's id is coefficientSpinId plus that index, which is how spin(id) finds it
            // again.
            const int n = QuonMath::LinearCoefficients::index(component, k);
            coefficientSpins[n] = makeSpin(box, coefficientSpinId + n);
            grid->Add(coefficientSpins[n]);
        };
        auto text = [&](int slot) {
            elementTexts[k][slot] = new wxStaticText(box, wxID_ANY, "");
            grid->Add(elementTexts[k][slot]);
        };
        // The 3 × 3 grid fills row by row: spins for components 0, 1, 2 on top, then a text and
        // components 3 and 4, then three texts. The texts hold the entries below the diagonal and
        // the last diagonal entry, which refresh computes.
        spin(0), spin(1), spin(2);
        text(0), spin(3), spin(4);
        text(1), text(2), text(3);

        auto* parameters = new wxStaticBoxSizer(wxVERTICAL, this, wxString(row.name) + ": Axis/Angle/E-vals");
        rowSizer->Add(parameters);
        box = parameters->GetStaticBox();
        grid = new wxGridSizer(3, 3, 1, 1);
        parameters->Add(grid);
        for (int n = 0; n < 6; ++n)
            parameterSpins[k][n] = makeSpin(box, parameterSpinIds[k][n]);
        thirdEigenvalueTexts[k] = new wxStaticText(box, wxID_ANY, "");
        const auto& p = parameterSpins[k];
        // The axis x, y, z components run down the first column, the angle and first eigenvalue
        // fill the rest of the top row, and the second and computed third eigenvalue fill the last
        // column, with empty cells between.
        grid->Add(p[0]), grid->Add(p[3]), grid->Add(p[4]);
        grid->Add(p[1]), grid->Add(1, 1), grid->Add(p[5]);
        grid->Add(p[2]), grid->Add(1, 1), grid->Add(thirdEigenvalueTexts[k]);
    }
}

PaneModel wxLinearTensFldPanel::model() const
{
    return {*scene};
}

wxSpinCtrlDouble* wxLinearTensFldPanel::spin(int id) const
{
    // Coefficient ids are contiguous, so an offset finds them; parameter ids are searched among
    // all 24 entries, so 1210 returns T0's second-eigenvalue spin. Unknown ids give nullptr.
    if (id >= coefficientSpinId && id < coefficientSpinId + 20)
        return coefficientSpins[id - coefficientSpinId];
    for (int k = 0; k < 4; ++k)
        for (int n = 0; n < 6; ++n)
            if (parameterSpinIds[k][n] == id)
                return parameterSpins[k][n];
    return nullptr;
}

wxSlider* wxLinearTensFldPanel::slider(int id) const
{
    return id == magnitudeSliderId ? magnitudeSlider : id == determinantSliderId ? determinantSlider : nullptr;
}

void wxLinearTensFldPanel::refresh()
{
    TensorField3D& field = *scene->field;
    // The axis–angle spins show the current field, not the one they were last derived from.
    field.refreshBasisParameters();
    const auto& c = field.linCoeffs;
    auto show = [](wxStaticText* text, double value) { text->SetLabel(formatNumber("%.8f", value)); };
    const PaneModel current = model();
    showBindings(spinBindings(), current, [this](int id) { return spin(id); });
    for (int k : {3, 0, 1, 2}) {
        // Entries below the diagonal repeat the coefficients of their mirror entries above it, and
        // the last diagonal entry keeps the trace zero: components 0 and 3 at 1 and 0.5 show −1.5.
        show(elementTexts[k][0], c(1, k));
        show(elementTexts[k][1], c(2, k));
        show(elementTexts[k][2], c(4, k));
        show(elementTexts[k][3], -(c(0, k) + c(3, k)));
    }
    for (int k : {0, 1, 2, 3})
        show(thirdEigenvalueTexts[k], field.basisEigenvalueParams[k].z);
    showBindings(sliderBindings(), current, [this](int id) { return slider(id); });
}

void wxLinearTensFldPanel::onSpinDouble(wxSpinDoubleEvent& event)
{
    const SpinBinding<wxLinearTensFldPanel, double>* binding = findBinding(spinBindings(), event.GetId());
    if (!binding)
        return;
    // The value is read from the spin found by the row's id rather than from the event.
    applyBinding(*binding, *this, model(), spin(binding->id)->GetValue());
    // refresh runs before the design is cleared and the field re-analysed, so the spins already
    // show the field the edit produced, with the axis–angle spins re-derived.
    refresh();
    frame->linearFieldDisplay.refreshIfMade();
    TensorField3D& field = *scene->field;
    field.updateBasisEigenFrames();
    // The edit replaces the designed field.
    clearDesignElements(field, field, field, field.degenerateCurves(), field, field);
    analyzeLinearField(field);
    field.midPointState = -1;
    markLayers(*scene, binding->stale);
    scene->redraw();
}

void wxLinearTensFldPanel::onSlider(wxScrollEvent& event)
{
    if (const SliderBinding<wxLinearTensFldPanel>* binding = findBinding(sliderBindings(), event.GetId())) {
        // Converted through the row's scale: with the determinant slider at sliderRange / 4 the
        // level is −1 + 2·0.25 = −0.5.
        applyBinding(*binding, *this, model(), binding->scale.fromControl(event.GetPosition()));
        markLayers(*scene, binding->stale);
    }
    // Repaints even when the id matched no row.
    scene->redraw();
}
