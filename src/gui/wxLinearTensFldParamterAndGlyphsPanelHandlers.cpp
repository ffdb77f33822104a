// The linear tensor fields panel's handlers: each writes its control into the model, runs the
// recomputations that depend on it in a fixed order, marks the stale layers and redraws.
#include "gui/wxLinearTensFldParamterAndGlyphsPanel.h"

#include "Fields/LinearFieldPipeline.h"
#include "Fields/ReferenceTetMoves.h"
#include "Fields/TensorField3D.h"
#include "OpenGL/OGLShaderPainter.h"
#include "OpenGL/wxVessaGLGlyphWindow.h"
#include "gui/PanelSupport.h"
#include "gui/console/ConsoleLog.h"
#include "gui/wxLinearTensorFieldDisplay.h"
#include "gui/wxQuonGUI.h"
#include "gui/wxVisPanel.h"

#include <wx/checkbox.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>

// clang-format off
wxBEGIN_EVENT_TABLE(wxLinearTensFldParamterAndGlyphsPanel, wxScrolledWindow)
    EVT_SPINCTRLDOUBLE(wxID_ANY, wxLinearTensFldParamterAndGlyphsPanel::onSpinDouble)
    EVT_BUTTON(wxLinearTensFldParamterAndGlyphsPanel::enlargeTetId, wxLinearTensFldParamterAndGlyphsPanel::onButton)
    EVT_BUTTON(wxLinearTensFldParamterAndGlyphsPanel::shrinkTetId, wxLinearTensFldParamterAndGlyphsPanel::onButton)
    EVT_BUTTON(wxLinearTensFldParamterAndGlyphsPanel::unitTetId, wxLinearTensFldParamterAndGlyphsPanel::onButton)
    EVT_CHECKBOX(wxID_ANY, wxLinearTensFldParamterAndGlyphsPanel::onCheckBox)
    EVT_RADIOBUTTON(wxLinearTensFldParamterAndGlyphsPanel::normalStyleId, wxLinearTensFldParamterAndGlyphsPanel::onRadioButton)
    EVT_RADIOBUTTON(wxLinearTensFldParamterAndGlyphsPanel::uniformStyleId, wxLinearTensFldParamterAndGlyphsPanel::onRadioButton)
    EVT_RADIOBUTTON(wxLinearTensFldParamterAndGlyphsPanel::transparentStyleId, wxLinearTensFldParamterAndGlyphsPanel::onRadioButton)
    EVT_COMMAND_SCROLL(wxLinearTensFldParamterAndGlyphsPanel::curvePlaneOffsetId, wxLinearTensFldParamterAndGlyphsPanel::onCurvePlaneOffset)
wxEND_EVENT_TABLE()
// clang-format on

const std::vector<CheckBinding<wxLinearTensFldParamterAndGlyphsPanel>>&
wxLinearTensFldParamterAndGlyphsPanel::checkBindings()
{
    using Pane = wxLinearTensFldParamterAndGlyphsPanel;
    using F = TensorField3D;
    // Either picked-plane switch needs a picked degenerate point to be put on.
    static const auto needsPick = [](const PaneModel& model, bool v) -> const char* {
        return v && !model.scene.field->pickedDegeneratePoint ? pickFirstMessage : nullptr;
    };
    // The visualization switches redraw these layers besides their own.
    static constexpr LayerSet linearFieldLayers = {glyphLayer, tubeLayer, arrowLayer};
    static const std::vector<CheckBinding<Pane>> table = {
        {showCurvesId, &F::showNewDegenerateCurves, linearFieldLayers,
         [](Pane&, const PaneModel& model, bool) { model.scene.updateLinearField(); }},
        // Repainted before its layers are marked.
        {showModeSurfaceInTetId, &F::showModeSurfaceInTet, allLayers,
         [](Pane&, const PaneModel& model, bool) {
             analyzeLinearField(*model.scene.field);
             model.scene.redraw();
         }},
        {showIntersectionTetId, &OGLShaderPainter::showIntersectionTetTrans, allLayers},
        {showPickedCurvePlaneId, {&F::slicePlaneEnabled, 1}, noLayers, nullptr, true, needsPick},
        // The only one of the two that also says it on the console.
        {showPickedCurvePlaneLicId, &F::showPickedCurvePlaneLic, noLayers, nullptr, true,
         [](const PaneModel& model, bool v) -> const char* {
             const char* why = needsPick(model, v);
             if (why)
                 consolePrintLine("%s", why);
             return why;
         }},
    };
    return table;
}

PaneModel wxLinearTensFldParamterAndGlyphsPanel::model() const
{
    return {*scene};
}

wxCheckBox* wxLinearTensFldParamterAndGlyphsPanel::checkBox(int id) const
{
    return static_cast<wxCheckBox*>(FindWindow(id));
}

void wxLinearTensFldParamterAndGlyphsPanel::afterLinearFieldChange()
{
    frame->linearFieldDisplay.refreshIfMade();
    if (frame->visPanel->wedgeTrisectorMapTicked())
        scene->colorSphereVertices();
    scene->updateLinearField();
    if (wxWindow* view = frame->veroneseCanvas.ifMade())
        view->Refresh();
    for (wxVessaGLGlyphWindow* glyph : glyphCanvases)
        glyph->Refresh();
    markLayers(*scene, {glyphLayer, tubeLayer, arrowLayer});
    scene->redraw();
}

void wxLinearTensFldParamterAndGlyphsPanel::onSpinDouble(wxSpinDoubleEvent& event)
{
    const int id = event.GetId();
    if (id >= vertexSpinId && id < vertexSpinId + 12) {
        onTetVertexSpin(event);
        return;
    }
    const int n = id - coefficientSpinId;
    if (n < 0 || n >= 20)
        return;
    TensorField3D& field = *scene->field;
    field.linCoeffs[n] = coefficientSpins[n]->GetValue();
    field.updateBasisTensorInfo();
    refresh();
    field.midPointState = -1;
    analyzeLinearField(field);
    afterLinearFieldChange();
}

void wxLinearTensFldParamterAndGlyphsPanel::onTetVertexSpin(wxSpinDoubleEvent& event)
{
    const int offset = event.GetId() - vertexSpinId;
    const int i = offset % 4, j = offset / 4;
    TensorField3D& field = *scene->field;
    field.tetCornerPoints(j, i) = vertexSpins[3 * i + j]->GetValue();
    resetTetVertices(field, true);
    refresh();
    analyzeLinearField(field);
    markLayers(*scene, {tubeLayer, arrowLayer});
    scene->redraw();
}

void wxLinearTensFldParamterAndGlyphsPanel::onButton(wxCommandEvent& event)
{
    static constexpr double unitTet[4][3] = {{-1, -1, -1}, {1, 1, -1}, {1, -1, 1}, {-1, 1, 1}};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j) {
            wxSpinCtrlDouble* spin = vertexSpins[3 * i + j];
            switch (event.GetId()) {
            case enlargeTetId: spin->SetValue(spin->GetValue() * 10.0); break;
            case shrinkTetId: spin->SetValue(spin->GetValue() * 0.1); break;
            case unitTetId: spin->SetValue(unitTet[i][j]); break;
            default: return;
            }
        }
    TensorField3D& field = *scene->field;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j)
            field.tetCornerPoints(j, i) = vertexSpins[3 * i + j]->GetValue();
    resetTetVertices(field, true);
    refresh();
    analyzeLinearField(field);
    refresh();
    afterLinearFieldChange();
    Refresh();
}

void wxLinearTensFldParamterAndGlyphsPanel::onCheckBox(wxCommandEvent& event)
{
    const CheckBinding<wxLinearTensFldParamterAndGlyphsPanel>* binding = findBinding(checkBindings(), event.GetId());
    if (!binding)
        return;
    if (const char* why = applyBinding(*binding, *this, model(), event.IsChecked()))
        frame->SetStatusText(why, 0);
    else
        markLayers(*scene, binding->stale);
    refresh();
    scene->redraw();
}

void wxLinearTensFldParamterAndGlyphsPanel::onRadioButton(wxCommandEvent& event)
{
    TensorField3D& field = *scene->field;
    const int id = event.GetId();
    field.modeUseNormalColor = id == normalStyleId;
    field.modeUseUniformColor = id == uniformStyleId;
    field.showModeSurfaceTransparent = id == transparentStyleId;
    scene->redraw();
    markAllLayers(*scene);
    scene->redraw();
}

void wxLinearTensFldParamterAndGlyphsPanel::onCurvePlaneOffset(wxScrollEvent& event)
{
    TensorField3D& field = *scene->field;
    field.planeOffset = 2.0 * event.GetPosition() / sliderRange - 1.0;
    field.updatePickedCurvePlane(field.linCoeffs);
    scene->redraw();
}
