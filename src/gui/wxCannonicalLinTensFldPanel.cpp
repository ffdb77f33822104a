#include "gui/wxCannonicalLinTensFldPanel.h"

#include "Fields/DegenCurveTracer.h"
#include "Fields/DegenerateCurvesState.h"
#include "Fields/LinearFieldPipeline.h"
#include "Fields/TensorField3D.h"
#include "OpenGL/Scene.h"
#include "OpenGL/wxQuonGLWindow.h"
#include "gui/PanelSupport.h"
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

#include <algorithm>
#include <cmath>

namespace {

// A and D run over [−3, 3]; a scale is 1.2 to a power in [−20, 20].
double parameterValue(double p)
{
    return 6.0 * p - 3.0;
}

double scaleValue(double p)
{
    return std::pow(1.2, 40.0 * p - 20.0);
}

} // namespace

// clang-format off
wxBEGIN_EVENT_TABLE(wxCannonicalLinTensFldPanel, wxScrolledWindow)
    EVT_BUTTON(wxCannonicalLinTensFldPanel::zeroFieldId, wxCannonicalLinTensFldPanel::onButton)
    EVT_BUTTON(wxCannonicalLinTensFldPanel::detectTopologyId, wxCannonicalLinTensFldPanel::onButton)
    EVT_COMMAND_SCROLL(1221, wxCannonicalLinTensFldPanel::onSlider)
    EVT_COMMAND_SCROLL(1222, wxCannonicalLinTensFldPanel::onSlider)
    EVT_COMMAND_SCROLL(1223, wxCannonicalLinTensFldPanel::onSlider)
    EVT_COMMAND_SCROLL(1224, wxCannonicalLinTensFldPanel::onSlider)
    EVT_COMMAND_SCROLL(1225, wxCannonicalLinTensFldPanel::onSlider)
    EVT_COMMAND_SCROLL(1226, wxCannonicalLinTensFldPanel::onSlider)
    EVT_COMMAND_SCROLL(1227, wxCannonicalLinTensFldPanel::onSlider)
    EVT_COMMAND_SCROLL(1228, wxCannonicalLinTensFldPanel::onSlider)
    EVT_COMMAND_SCROLL(1234, wxCannonicalLinTensFldPanel::onSlider)
    EVT_COMMAND_SCROLL(1240, wxCannonicalLinTensFldPanel::onSlider)
    EVT_COMMAND_SCROLL(1236, wxCannonicalLinTensFldPanel::onSlider)
    EVT_COMMAND_SCROLL(1237, wxCannonicalLinTensFldPanel::onSlider)
    EVT_COMMAND_SCROLL(1238, wxCannonicalLinTensFldPanel::onSlider)
wxEND_EVENT_TABLE()
// clang-format on

wxCannonicalLinTensFldPanel::wxCannonicalLinTensFldPanel(wxQuonGUI* frame, wxWindow* host)
    : wxScrolledWindow(host, 1160, wxDefaultPosition, wxSize(150, 400), paneStyle), frame(frame),
      scene(frame->canvas->scene.get())
{
    auto* mainSizer = new wxBoxSizer(wxVERTICAL);
    SetSizer(mainSizer);
    mainSizer->Add(new wxButton(this, detectTopologyId, "Detect Field Topology"), 0, wxEXPAND | wxALL, 2);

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
            const int n = 4 * group + row;
            auto* rowSizer = new wxBoxSizer(wxHORIZONTAL);
            box->Add(rowSizer, 1, wxEXPAND | wxALL, 2);
            rowSizer->Add(new wxStaticText(parent, wxID_ANY, rowLabels[row]));
            parameterSliders[n] = makeSlider(parent, parameterSliderIds[n]);
            rowSizer->Add(parameterSliders[n], 4, wxEXPAND | wxALL, 2);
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

double& wxCannonicalLinTensFldPanel::valueOf(int control)
{
    TensorField3D& field = *scene->field;
    if (control < 4)
        return field.canonicalA[control];
    if (control < 8)
        return field.canonicalD[control - 4];
    double* scales[5] = {&field.tScale, &field.t0Scale, &field.txScale, &field.tyScale, &field.tzScale};
    return *scales[control - 8];
}

void wxCannonicalLinTensFldPanel::refresh()
{
    for (int n = 0; n < 8; ++n) {
        const double value = valueOf(n);
        parameterSliders[n]->SetValue(static_cast<int>((value + 3.0) / 6.0 * sliderRange));
        readOutSpins[n]->SetValue(value);
    }
}

void wxCannonicalLinTensFldPanel::afterFieldChange()
{
    frame->linearFieldDisplay.refreshIfMade();
    frame->linTensPanel.refreshIfMade();
    frame->fieldDesignPanel->refresh();
}

void wxCannonicalLinTensFldPanel::onSlider(wxScrollEvent& event)
{
    const double p = static_cast<double>(event.GetPosition()) / sliderRange;
    const int id = event.GetId();
    const int* parameter = std::find(parameterSliderIds, parameterSliderIds + 8, id);
    const int* scale = std::find(scaleSliderIds, scaleSliderIds + 5, id);
    if (parameter != parameterSliderIds + 8) {
        const int n = static_cast<int>(parameter - parameterSliderIds);
        valueOf(n) = parameterValue(p);
        readOutSpins[n]->SetValue(formatNumber("%.2f", valueOf(n)));
        // A new canonical parameter starts again from the default field, which every view shows.
        frame->restoreDefaultLinearField();
    } else if (scale != scaleSliderIds + 5) {
        const int n = static_cast<int>(scale - scaleSliderIds);
        double& value = valueOf(8 + n);
        value = scaleValue(p);
        scaleTexts[n]->SetLabel(formatNumber("%.2f", value));
        analyzeLinearField(*scene->field);
    } else {
        return;
    }
    afterFieldChange();
    markLayers(*scene, {tetLayer, glyphLayer});
    scene->redraw();
}

void wxCannonicalLinTensFldPanel::onButton(wxCommandEvent& event)
{
    TensorField3D& field = *scene->field;
    if (event.GetId() == zeroFieldId) {
        for (int n = 0; n < 8; ++n)
            valueOf(n) = 0.0;
        for (int n = 8; n < 13; ++n)
            valueOf(n) = 1.0;
        frame->restoreDefaultLinearField();
        for (int n = 0; n < 5; ++n) {
            scaleTexts[n]->SetLabel("1.0");
            scaleSliders[n]->SetValue(sliderRange / 2);
        }
        afterFieldChange();
        refresh();
        // The picked point may be one of the points deleted.
        field.setPickedDegeneratePoint(field.linCoeffs, nullptr, nullptr);
        field.degenerateCurves().degenCurveTracer->points.deleteAll();
    } else {
        detectFieldTopology(this, field);
    }
    markAllLayers(*scene);
    scene->redraw();
}
