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

#include <optional>

// clang-format off
wxBEGIN_EVENT_TABLE(wxLinearTensFldParamterAndGlyphsPanel, wxScrolledWindow)
    EVT_SPINCTRLDOUBLE(wxID_ANY, wxLinearTensFldParamterAndGlyphsPanel::onSpinDouble)
    EVT_BUTTON(wxID_ANY, wxLinearTensFldParamterAndGlyphsPanel::onButton)
    EVT_CHECKBOX(wxID_ANY, wxLinearTensFldParamterAndGlyphsPanel::onCheckBox)
    EVT_RADIOBUTTON(wxID_ANY, wxLinearTensFldParamterAndGlyphsPanel::onRadioButton)
    EVT_COMMAND_SCROLL(wxLinearTensFldParamterAndGlyphsPanel::curvePlaneOffsetId, wxLinearTensFldParamterAndGlyphsPanel::onSlider)
wxEND_EVENT_TABLE()
// clang-format on

namespace {

// The mode surface's render styles, one switch each, in the order the refresh shows them: a radio
// put on by the refresh puts the others off, one put off changes nothing.
bool TensorField3D::*const renderStyles[3] = {&TensorField3D::modeUseNormalColor,
                                              &TensorField3D::showModeSurfaceTransparent,
                                              &TensorField3D::modeUseUniformColor};

// The optional is always engaged here: the style's switch is read straight from the field.
std::optional<bool> renderStyleShown(const PaneModel& model, int style)
{
    return (*model.scene.field).*renderStyles[style];
}

// Choosing a style puts the other two off.
void chooseRenderStyle(const PaneModel& model, int style, bool chosen)
{
    // Putting a style on writes all three switches; putting one off writes only its own. For
    // example, choosing style 1 sets normal and uniform false and transparent true, while
    // unchoosing style 1 clears transparent and leaves the other two as they were.
    TensorField3D& field = *model.scene.field;
    for (int s = 0; s < 3; ++s)
        if (s == style || chosen)
            field.*renderStyles[s] = chosen && s == style;
}

} // namespace

const std::vector<CheckBinding<wxLinearTensFldParamterAndGlyphsPanel>>&
wxLinearTensFldParamterAndGlyphsPanel::radioBindings()
{
    using Pane = wxLinearTensFldParamterAndGlyphsPanel;
    // The style only changes how the mode surface is drawn, so the callback only redraws; the
    // field needs no new analysis.
    static const auto redraw = [](Pane&, const PaneModel& model, bool) { model.scene.redraw(); };
    // The index is the position in renderStyles, not the radios' order on screen: transparent is 1
    // and uniform is 2, while the panel lays the radios out as Normal, Uniform, Transparent.
    static const std::vector<CheckBinding<Pane>> table = {
        {normalStyleId, {renderStyleShown, chooseRenderStyle, 0}, allLayers, redraw},
        {transparentStyleId, {renderStyleShown, chooseRenderStyle, 1}, allLayers, redraw},
        {uniformStyleId, {renderStyleShown, chooseRenderStyle, 2}, allLayers, redraw},
    };
    return table;
}

const std::vector<CheckBinding<wxLinearTensFldParamterAndGlyphsPanel>>&
wxLinearTensFldParamterAndGlyphsPanel::checkBindings()
{
    using Pane = wxLinearTensFldParamterAndGlyphsPanel;
    using F = TensorField3D;
    // Either picked-plane switch needs a picked degenerate point to be put on.
    static const auto needsPick = [](const PaneModel& model, bool v) -> const char* {
        // Only putting a switch on is refused. Putting it off always goes through, even with no
        // picked point.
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
             // The status bar shows the same message through onCheckBox; the console line is added
             // only for this switch.
             const char* why = needsPick(model, v);
             if (why)
                 consolePrintLine("%s", why);
             return why;
         }},
    };
    return table;
}

namespace {

// Coordinate j of vertex i of the tetrahedron, at index 4·j + i as the vertex spins' ids run.
double* tetVertexCoordinate(const PaneModel& model, int index)
{
    // The spin index n runs 4·j + i, so n / 4 is the coordinate row and n % 4 is the vertex column
    // of tetCornerPoints. For example, n = 6 gives tetCornerPoints(1, 2), the y of vertex 2. This
    // matches the cell that placeTetrahedron writes from vertexSpins[3·2 + 1].
    return &model.scene.field->tetCornerPoints(index / 4, index % 4);
}

} // namespace

const std::vector<SpinBinding<wxLinearTensFldParamterAndGlyphsPanel, double, ShownAs>>&
wxLinearTensFldParamterAndGlyphsPanel::spinBindings()
{
    using Pane = wxLinearTensFldParamterAndGlyphsPanel;
    // The spins show (and keep) four decimals, the refresh's own precision.
    static constexpr ShownAs fourDecimals{"%.4f"};
    // Built once, on the first call, by a lambda run in place: twenty coefficient rows with ids
    // 1161 to 1180, then twelve vertex rows with ids 2400 to 2411.
    static const std::vector<SpinBinding<Pane, double, ShownAs>> table = [] {
        std::vector<SpinBinding<Pane, double, ShownAs>> rows;
        // A coefficient replaces the basis; the picked mid point belongs to the former field.
        for (int n = 0; n < 20; ++n)
            rows.push_back({coefficientSpinId + n,
                            {linearCoefficient, n},
                            {glyphLayer, tubeLayer, arrowLayer},
                            [](Pane& pane, const PaneModel& model, double) {
                                TensorField3D& field = *model.scene.field;
                                // The basis information is recomputed before the refresh reads it.
                                // The analysis and the dependent views follow in that order.
                                field.updateBasisTensorInfo();
                                pane.refresh();
                                field.midPointState = -1;
                                analyzeLinearField(field);
                                pane.afterLinearFieldChange();
                            },
                            true,
                            nullptr,
                            fourDecimals});
        // Unlike the buttons' path through placeTetrahedron, a single vertex edit marks only the
        // tube and arrow layers. It also does not call afterLinearFieldChange.
        for (int n = 0; n < 12; ++n)
            rows.push_back({vertexSpinId + n,
                            {tetVertexCoordinate, n},
                            {tubeLayer, arrowLayer},
                            [](Pane& pane, const PaneModel& model, double) {
                                TensorField3D& field = *model.scene.field;
                                resetTetVertices(field, true);
                                pane.refresh();
                                analyzeLinearField(field);
                            },
                            true,
                            nullptr,
                            fourDecimals});
        return rows;
    }();
    return table;
}

const std::vector<SliderBinding<wxLinearTensFldParamterAndGlyphsPanel>>&
wxLinearTensFldParamterAndGlyphsPanel::sliderBindings()
{
    using Pane = wxLinearTensFldParamterAndGlyphsPanel;
    // Slider positions are converted by SliderScale, so the panel's slider must span exactly the
    // range that the scale expects.
    static_assert(sliderRange == SliderScale::range);
    // The offset along the picked point's eigenvector runs over [−1, 1] and shows at the nearest
    // position.
    static const std::vector<SliderBinding<Pane>> table = {
        {curvePlaneOffsetId, &TensorField3D::planeOffset, noLayers,
         [](Pane&, const PaneModel& model, double) {
             TensorField3D& field = *model.scene.field;
             // The offset is written into planeOffset before this runs, so the plane is rebuilt at
             // the new offset from the current coefficients. No layer is marked.
             field.updatePickedCurvePlane(field.linCoeffs);
         },
         true, nullptr, SliderScale{-1.0, 2.0, true}},
    };
    return table;
}

PaneModel wxLinearTensFldParamterAndGlyphsPanel::model() const
{
    // Each handler builds a fresh model over the scene, so it always sees the scene's current
    // field.
    return {*scene};
}

wxCheckBox* wxLinearTensFldParamterAndGlyphsPanel::checkBox(int id) const
{
    // FindWindow searches descendants, which is needed because every check box is a child of a
    // static box, not of the pane itself.
    return static_cast<wxCheckBox*>(FindWindow(id));
}

// Views that may not exist are touched only if made: the display panel and the Veronese view. The
// sphere colours are redone only while the wedge-trisector map is ticked. All four glyph canvases
// exist from construction on, so each one is repainted.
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
}

void wxLinearTensFldParamterAndGlyphsPanel::onSpinDouble(wxSpinDoubleEvent& event)
{
    // An id found in no binding is ignored. This is needed because the event table routes every
    // double spin of the pane here.
    const auto* binding = findBinding(spinBindings(), event.GetId());
    if (!binding)
        return;
    const auto* control = static_cast<wxSpinCtrlDouble*>(FindWindow(binding->id));
    // The value is read back from the control by id rather than from the event, and is converted
    // by the binding's scale before it is written.
    applyBinding(*binding, *this, model(), binding->scale.fromControl(control->GetValue()));
    markLayers(*scene, binding->stale);
    scene->redraw();
}

const std::vector<PaneCommand<wxLinearTensFldParamterAndGlyphsPanel>>&
wxLinearTensFldParamterAndGlyphsPanel::buttonCommands()
{
    using P = wxLinearTensFldParamterAndGlyphsPanel;
    static const std::vector<PaneCommand<P>> table = {
        {enlargeTetId, &P::enlargeTet},
        {shrinkTetId, &P::shrinkTet},
        {unitTetId, &P::unitTet},
    };
    return table;
}

void wxLinearTensFldParamterAndGlyphsPanel::onButton(wxCommandEvent& event)
{
    // Every matched button only rewrites the spins; placeTetrahedron then copies them into the
    // field. An unknown id changes nothing.
    if (runPaneCommand(buttonCommands(), *this, event.GetId()))
        placeTetrahedron();
}

void wxLinearTensFldParamterAndGlyphsPanel::enlargeTet()
{
    // Every coordinate is multiplied by ten; for example, the unit tetrahedron's vertex (−1, −1,
    // −1) becomes (−10, −10, −10).
    scaleVertexSpins(10.0);
    consoleStatus("The tetrahedron is ten times as large");
}

void wxLinearTensFldParamterAndGlyphsPanel::shrinkTet()
{
    scaleVertexSpins(0.1);
    consoleStatus("The tetrahedron is a tenth as large");
}

void wxLinearTensFldParamterAndGlyphsPanel::scaleVertexSpins(double factor)
{
    // Each spin is scaled from its own current value. The field is not touched here.
    for (wxSpinCtrlDouble* spin : vertexSpins)
        spin->SetValue(spin->GetValue() * factor);
}

void wxLinearTensFldParamterAndGlyphsPanel::unitTet()
{
    // Alternate corners of the cube [−1, 1]³ give a regular tetrahedron centred at the origin. Any
    // two of its vertices differ in two coordinates, so every edge is 2√2 long.
    static constexpr double corners[4][3] = {{-1, -1, -1}, {1, 1, -1}, {1, -1, 1}, {-1, 1, 1}};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j)
            vertexSpins[3 * i + j]->SetValue(corners[i][j]);
    consoleStatus("The unit tetrahedron is placed");
}

void wxLinearTensFldParamterAndGlyphsPanel::placeTetrahedron()
{
    TensorField3D& field = *scene->field;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j)
            field.tetCornerPoints(j, i) = vertexSpins[3 * i + j]->GetValue();
    resetTetVertices(field, true);
    // The first refresh shows the reset tetrahedron. The second one, after the analysis, shows
    // what the analysis produced.
    refresh();
    analyzeLinearField(field);
    refresh();
    afterLinearFieldChange();
    markLayers(*scene, {glyphLayer, tubeLayer, arrowLayer});
    scene->redraw();
    Refresh();
}

void wxLinearTensFldParamterAndGlyphsPanel::onCheckBox(wxCommandEvent& event)
{
    const CheckBinding<wxLinearTensFldParamterAndGlyphsPanel>* binding = findBinding(checkBindings(), event.GetId());
    if (!binding)
        return;
    // A refused switch marks no layer. Either way, the refresh below writes the model back into
    // every control, so the box ends up showing what the model holds.
    if (const char* why = applyBinding(*binding, *this, model(), event.IsChecked()))
        frame->SetStatusText(why, 0);
    else
        markLayers(*scene, binding->stale);
    refresh();
    scene->redraw();
}

void wxLinearTensFldParamterAndGlyphsPanel::onRadioButton(wxCommandEvent& event)
{
    if (const CheckBinding<wxLinearTensFldParamterAndGlyphsPanel>* binding =
            findBinding(radioBindings(), event.GetId())) {
        // A radio event only comes from selecting a radio, so the binding is always applied as
        // chosen, which clears the other two styles.
        applyBinding(*binding, *this, model(), true);
        markLayers(*scene, binding->stale);
        scene->redraw();
    }
}

void wxLinearTensFldParamterAndGlyphsPanel::onSlider(wxScrollEvent& event)
{
    if (const auto* binding = findBinding(sliderBindings(), event.GetId()))
        applyBinding(*binding, *this, model(), binding->scale.fromControl(event.GetPosition()));
    scene->redraw();
}
