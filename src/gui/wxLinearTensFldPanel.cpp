#include "gui/wxLinearTensFldPanel.h"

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

namespace {

// Spins show what the refresh writes ("%.8f"), so the model keeps the value as typed.
constexpr unsigned coefficientDigits = 8;
constexpr double magnitudeSpan = 5.0;

} // namespace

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
            const int n = QuonMath::LinearCoefficients::index(component, k);
            coefficientSpins[n] = makeSpin(box, coefficientSpinId + n);
            grid->Add(coefficientSpins[n]);
        };
        auto text = [&](int slot) {
            elementTexts[k][slot] = new wxStaticText(box, wxID_ANY, "");
            grid->Add(elementTexts[k][slot]);
        };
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
        grid->Add(p[0]), grid->Add(p[3]), grid->Add(p[4]);
        grid->Add(p[1]), grid->Add(1, 1), grid->Add(p[5]);
        grid->Add(p[2]), grid->Add(1, 1), grid->Add(thirdEigenvalueTexts[k]);
    }
}

void wxLinearTensFldPanel::refresh()
{
    TensorField3D& field = *scene->field;
    // The axis–angle spins show the current field, not the one they were last derived from.
    field.refreshBasisParameters();
    const auto& c = field.linCoeffs;
    auto show = [](wxStaticText* text, double value) { text->SetLabel(formatNumber("%.8f", value)); };
    for (int k : {3, 0, 1, 2}) {
        for (int i = 0; i < 5; ++i)
            coefficientSpins[QuonMath::LinearCoefficients::index(i, k)]->SetValue(c(i, k));
        show(elementTexts[k][0], c(1, k));
        show(elementTexts[k][1], c(2, k));
        show(elementTexts[k][2], c(4, k));
        show(elementTexts[k][3], -(c(0, k) + c(3, k)));
    }
    for (int k : {0, 1, 2, 3}) {
        auto& p = parameterSpins[k];
        for (int j = 0; j < 3; ++j)
            p[j]->SetValue(field.basisAxes[k][j]);
        p[3]->SetValue(field.basisAngles[k]);
        p[4]->SetValue(field.basisEigenvalueParams[k].x);
        p[5]->SetValue(field.basisEigenvalueParams[k].y);
        show(thirdEigenvalueTexts[k], field.basisEigenvalueParams[k].z);
    }
    determinantSlider->SetValue(static_cast<int>((field.invariantIsoLevel + 1.0) * 0.5 * sliderRange));
    magnitudeSlider->SetValue(static_cast<int>(field.normIsoLevel / magnitudeSpan * sliderRange));
}

bool wxLinearTensFldPanel::storeParameter(int id)
{
    TensorField3D& field = *scene->field;
    for (int k = 0; k < 4; ++k)
        for (int n = 0; n < 6; ++n) {
            if (parameterSpinIds[k][n] != id)
                continue;
            // The other parameters as the field stands now, so the edit changes only this one.
            field.refreshBasisParameters();
            const double v = parameterSpins[k][n]->GetValue();
            QuonMath::Vector3& eigenvalues = field.basisEigenvalueParams[k];
            switch (n) {
            case 3: field.basisAngles[k] = v; break;
            case 4: eigenvalues.x = v; break;
            case 5: eigenvalues.y = v; break;
            default: field.basisAxes[k][n] = v; break;
            }
            eigenvalues.z = -(eigenvalues.x + eigenvalues.y);
            return true;
        }
    return false;
}

void wxLinearTensFldPanel::onSpinDouble(wxSpinDoubleEvent& event)
{
    TensorField3D& field = *scene->field;
    const int j = event.GetId() - coefficientSpinId;
    if (j >= 0 && j < 20) {
        field.linCoeffs[j] = coefficientSpins[j]->GetValue();
        field.updateBasisTensorInfo();
    } else if (storeParameter(event.GetId())) {
        // Every basis tensor is rebuilt from its stored parameters, typed or not.
        field.setBasisFromAxisAngle();
    } else {
        return;
    }
    refresh();
    frame->linearFieldDisplay.refreshIfMade();
    field.updateBasisEigenFrames();
    // The edit replaces the designed field.
    clearDesignElements(field, field, field, field, field);
    analyzeLinearField(field);
    field.midPointState = -1;
    markLayers(*scene, {glyphLayer, arrowLayer, tubeLayer});
    scene->redraw();
}

void wxLinearTensFldPanel::onSlider(wxScrollEvent& event)
{
    TensorField3D& field = *scene->field;
    const double p = static_cast<double>(event.GetPosition()) / sliderRange;
    if (event.GetId() == magnitudeSliderId) {
        field.normIsoLevel = p * magnitudeSpan;
        extractNormIsoSurface(field);
    } else {
        field.invariantIsoLevel = p * 2.0 - 1.0;
        refreshVisualizations(field);
    }
    markLayers(*scene, {tetLayer, glyphLayer});
    scene->redraw();
}
