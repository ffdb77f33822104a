/*
 * Builds the mode-surface pane and connects its controls to the tensor field, the scene and the
 * Veronese painter through four static binding tables, one each for check boxes, double spins,
 * sliders and integer spins. Each table row names a control id, the member it writes, the cached
 * layers to mark stale, and an optional action that reruns analysis, prints timings or redraws.
 * The event handlers look up the row for the event's id, apply the control's value through it,
 * mark layers and repaint. refresh goes the other way and writes the bound values back into the
 * controls. The constructor must create every bound check box through its `check` helper, because
 * the handlers and refresh find boxes by id in `checkBoxes`.
 */
#include "gui/wxModeVisPanel.h"

#include "Fields/LinearFieldPipeline.h"
#include "Fields/ModeProducts.h"
#include "Fields/SameFramePoints.h"
#include "Fields/TensorField3D.h"
#include "OpenGL/OGLShaderPainter.h"
#include "OpenGL/VeroneseManifoldScene.h"
#include "OpenGL/wxQuonGLWindow.h"
#include "OpenGL/wxVeroneseManifoldGLWindow.h"
#include "ShapeObjects/TetMesh.h"
#include "gui/PaneSizes.h"
#include "gui/PanelSupport.h"
#include "gui/TextCtrlNumbers.h"
#include "gui/console/ConsoleLog.h"
#include "gui/wxQuonGUI.h"
#include "math/Stopwatch.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/statbox.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <limits>

namespace {

// The event table and the binding tables both use these ids, so a control created under one of
// them reaches its handler and its row only while the three agree.
constexpr int modeSliderId = 4001;
constexpr int modeSpinId = 4005;
constexpr int t2BarThetaSliderId = 4030;
constexpr int t2BarThetaSpinId = 4031;
constexpr int levelSetSpinId = 4062;
constexpr int transAlphaSpinId = 4087;
constexpr int colorSpinIds[3] = {4088, 4089, 4090};
constexpr int pickSpinIds[3] = {4067, 4068, 4069};
constexpr int tetFaceSpinId = 4071;
// The slider's highest position. The sliders run from 1 up to this value.
constexpr int sliderSteps = SliderScale::range;
// Mode and angle run over [−1, 1] on slider positions 1 … 1,000,000; positions truncate.
constexpr SliderScale modeScale{-1.0, 2.0};
// Room for a level such as "-12345.0000".
constexpr int levelSpinCharacters = 11;

// How an item sits in its sizer.
enum class Place {
    e2,    // expanded, 2 pixels all round
    plain, // no flags, no border
    centred,
    r2, // 2 pixels on the right
};

// Every placement gives proportion 0, so no item grows along the main direction of its sizer. Only
// `e2` also stretches across it.
void add(wxSizer* sizer, wxWindow* item, Place place)
{
    switch (place) {
    case Place::e2: sizer->Add(item, 0, wxALL | wxEXPAND, 2); break;
    case Place::plain: sizer->Add(item, 0, 0, 0); break;
    // Horizontal centring has no meaning in the horizontal rows that hold centred items.
    case Place::centred: sizer->Add(item, 0, wxALIGN_CENTER_VERTICAL, 0); break;
    case Place::r2: sizer->Add(item, 0, wxRIGHT, 2); break;
    }
}

// A horizontal rule. wxEXPAND makes it span the full width of the vertical box it is added to.
void addLine(wxSizer* sizer, wxWindow* parent)
{
    sizer->Add(new wxStaticLine(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLI_HORIZONTAL), 0, wxEXPAND, 0);
}

// The id is both the key of the box in `checkBoxes` and the id its binding row is looked up by.
struct CheckDef {
    int id;
    const char* label;
};

// The check boxes of each group, in layout order; the colour spins follow 4084.
constexpr CheckDef surfaceChecks[] = {
    {4002, "Show MS (Marching tet)"},  {4021, "Show MS (Tet Mesh)"}, {4015, "Show MS ALL (Para)"},
    {4033, "Show Two MS All (Para)"},  {4016, "Show MS inside TET"}, {4093, "Show Two MS inside TET"},
    {4082, "Show MS inside TET Wire"}, {4083, "use Normal Color"},   {4084, "use Uniform Color"}};
// These follow the three colour spins in the same three-column grid. The nine surface boxes fill
// three rows, the spins make the fourth, and these four take a fifth row and one cell of a sixth.
constexpr CheckDef colorChecks[] = {{4095, "use Predefined Color"},
                                    {4080, "Show As Trans"},
                                    {4041, "Show Regions On TET MES"},
                                    {4042, "Show MS Curvature LIC"}};
// Nine boxes, which fill exactly three rows of their three-column grid.
constexpr CheckDef meshChecks[] = {{4040, "Use Quad Mesh"},
                                   {4078, "Use Levelsets Quad Mesh"},
                                   {4035, "Show Infinite Triangles"},
                                   {4018, "Show MES Quad Mesh (All)"},
                                   {4020, "Show Quad Vertices"},
                                   {4034, "Enable pick from MS"},
                                   {4099, "Show picked points IBFV plane "},
                                   {4105, "IBFV Opposite Dir"},
                                   {4100, "Show opposite picked"}};
// Seven boxes in a two-column grid: four rows, with the last box alone.
constexpr CheckDef intersectionChecks[] = {{4028, "Show MS Edge Intersection"},
                                           {4032, "Show MS Face Intersection"},
                                           {4098, "Show MS sub Face info"},
                                           {4037, "Show MS Complex Section"},
                                           {4038, "Show MS Complex Face Intersection"},
                                           {4027, "Show Complex Boundaries"},
                                           {4075, "Show Colored Complex Boundaries"}};
// These go straight into the vertical box, so each sits on its own row.
constexpr CheckDef infiniteChecks[] = {
    {4086, "Show infinite dual verts"}, {4079, "Show infinite sphere xyz"}, {4081, "Show projected critical points"}};
// Fifteen boxes in three columns make five full rows. 1133 is the painter's noise switch and lies
// outside the 40xx ids.
constexpr CheckDef sphereChecks[] = {
    {4006, "Major Lic"},        {4007, "Minor Lic"},           {4008, "Show Real & Complex"}, {4009, "Show CWW & CW"},
    {4010, "Show Sign Diff"},   {4012, "Show Major Regions"},  {4013, "Show Minor Regions"},  {4029, "Show Tangent"},
    {4011, "Show All Regions"}, {1133, "Colored LIC Noise"},   {4003, "Show MES LIC"},        {4104, "Use New A"},
    {4054, "Show Trans MES"},   {4036, "Show MES non-repeat"}, {4026, "Two Dirs Complex"}};

// A double spin with arrow-key stepping and right-aligned text over [min, max], showing four
// decimals whatever the increment.
wxSpinCtrlDouble* makeSpin(wxWindow* parent, int id, const wxSize& size, double min, double max, double initial,
                           double increment)
{
    auto* spin = new wxSpinCtrlDouble(parent, id, "", wxDefaultPosition, size, wxSP_ARROW_KEYS | wxALIGN_RIGHT, min,
                                      max, initial, increment, "wxSpinCtrlDouble");
    // The toolkit takes the digits from the increment; the value again, so it is not rounded to those.
    spin->SetDigits(4);
    spin->SetValue(initial);
    return spin;
}

// A component of the uniform colour of the mode surface.
double* uniformColour(const PaneModel& model, int component)
{
    // The colour spins bind through this accessor and not through a member pointer. Component 0, 1
    // or 2 of the first mode colour is written directly by the spin.
    return &model.scene.field->modeColors[0][component];
}

// With "use Predefined Color" on, the colour set of the mode's sign, its first colour shown.
void applyColorSet(TensorField3D& field, wxModeVisPanel& panel)
{
    // Applying the sign settings can change the first colour, and the colour spins are not
    // rewritten by refresh, so they are set here by hand.
    if (field.modeUsePredefinedColor) {
        field.applyModeSignSettings();
        panel.setSpinValues();
    }
}

} // namespace

// Built once, on the first call, and shared by all panes. A row holds the box id, the bool it
// writes, the layers to mark stale, an optional action run after the write, and sometimes a
// trailing flag.
const std::vector<CheckBinding<wxModeVisPanel>>& wxModeVisPanel::checkBindings()
{
    using Pane = wxModeVisPanel;
    using F = TensorField3D;
    using P = OGLShaderPainter;
    // Shared by every timed row whose message names the parallel extraction.
    static constexpr const char* paraMessage = "Extracting Mode Surface Para took %f seconds.\n";
    // Prints the seconds since onCheckBox started `checkClock`, which it does just before applying
    // the binding. The figure therefore covers the write and whatever the action did before this
    // call.
    static const auto timed = [](const Pane& pane, const char* message) {
        consolePrintLine(message, pane.checkClock.elapsedSeconds());
    };
    // Reruns the field analysis only. onCheckBox repaints at its end anyway.
    static const auto analysis = [](Pane&, const PaneModel& model, bool) { analyzeLinearField(*model.scene.field); };
    static const auto redraw = [](Pane&, const PaneModel& model, bool) { model.scene.redraw(); };
    static const auto paraTimed = [](Pane& pane, const PaneModel&, bool) { timed(pane, paraMessage); };
    // Writes the field's mode into the spin with four decimals, e.g. 0.25 as "0.2500".
    static const auto modeInSpin = [](Pane& pane, const PaneModel& model) {
        pane.modeSpin->SetValue(formatNumber("%.4f", model.scene.field->modeValue));
    };
    // The surfaces at the mode are drawn by the next repaint, which the timing includes.
    static const auto surfacesAtMode = [](Pane& pane, const PaneModel& model, bool) {
        modeInSpin(pane, model);
        analyzeLinearField(*model.scene.field);
        model.scene.redraw();
        timed(pane, paraMessage);
    };
    // The colour switches may change which colour set applies, so the predefined set is reapplied
    // before the repaint.
    static const auto colourStep = [](Pane& pane, const PaneModel& model, bool) {
        applyColorSet(*model.scene.field, pane);
        model.scene.redraw();
    };
    // The mid point is picked again only while its points are shown on the IBFV plane. Otherwise
    // the row just repaints.
    static const auto pickUpdate = [](Pane&, const PaneModel& model, bool) {
        if (model.scene.showPickedPointsOnIbfvPlane)
            model.scene.repickMid();
        model.scene.redraw();
    };
    // Exactly one of the two interior samplings is on.
    static const auto quadMeshPartner = [](Pane& pane, const PaneModel& model, bool quadMesh) {
        // With `quadMesh` true the quad mesh is on and the level-set sampling off; with false it
        // is the reverse. The boxes are set to match.
        model.scene.field->useQuadMesh = quadMesh;
        model.scene.field->useLevelsetsQuadMesh = !quadMesh;
        pane.checkBoxes.at(4040)->SetValue(quadMesh);
        pane.checkBoxes.at(4078)->SetValue(!quadMesh);
        analyzeLinearField(*model.scene.field);
        model.scene.redraw();
    };

    // Rows with no action rely on onCheckBox alone: it writes the value, marks the row's layers,
    // refreshes the controls and repaints.
    static const std::vector<CheckBinding<Pane>> table = {
        {4002, &F::showModeSurfaceMarchingTets, noLayers,
         [](Pane& pane, const PaneModel& model, bool) {
             // Turning the box either way rebuilds the visualizations before the time is printed.
             refreshVisualizations(*model.scene.field);
             timed(pane, "Extracting Mode Surface took %f seconds.\n");
         }},
        // The surface of this switch only (the other results are as current as before), under the
        // progress dialog.
        {4021, &F::showModeSurfaceTetMesh, noLayers,
         [](Pane& pane, const PaneModel& model, bool v) {
             TensorField3D& field = *model.scene.field;
             // The tet-mesh surface is built only when the box is ticked. Unticking just reports
             // the time.
             if (v)
                 buildTetMeshModeSurface(field, field, field, field, field.longWork);
             timed(pane, paraMessage);
         }},
        {4015, &F::showModeSurface, allLayers, surfacesAtMode},
        {4033, &F::showTwoModeSurfacesAll, allLayers, surfacesAtMode},
        {4016, &F::showModeSurfaceInTet, allLayers, surfacesAtMode},
        {4093, &F::showTwoModeSurfacesInTet, allLayers, surfacesAtMode},
        {4035, &F::showInfiniteTriangles, allLayers,
         [](Pane& pane, const PaneModel& model, bool) {
             model.scene.redraw();
             timed(pane, paraMessage);
         }},
        {4082, &F::showModeSurfaceInTetWire, noLayers, redraw},
        {4083, &F::modeUseNormalColor, noLayers, redraw},
        {4084, &F::modeUseUniformColor, noLayers, colourStep},
        {4095, &F::modeUsePredefinedColor, noLayers, colourStep},
        {4080, &F::showModeSurfaceTransparent, allLayers, redraw},
        {4041, &F::showMesTetRegions, allLayers,
         [](Pane& pane, const PaneModel& model, bool) {
             // Also writes the current mode into its spin before repainting.
             modeInSpin(pane, model);
             model.scene.redraw();
         }},
        {4042, &F::showModeSurfaceLic, allLayers,
         [](Pane&, const PaneModel& model, bool v) {
             // The message appears only when the box is ticked. The analysis and repaint run
             // either way.
             if (v)
                 consolePrintLine("Show the mode surface with LIC");
             analyzeLinearField(*model.scene.field);
             model.scene.redraw();
         },
         false},
        {4040, &F::useQuadMesh, allLayers, quadMeshPartner},
        {4078, &F::useLevelsetsQuadMesh, allLayers,
         [](Pane& pane, const PaneModel& model, bool v) {
             consolePrintLine("%s", "");
             quadMeshPartner(pane, model, !v);
         }},
        {4018, &F::showMesQuadMesh, noLayers,
         [](Pane& pane, const PaneModel& model, bool v) {
             // The patches are updated only on ticking. The time is printed in both cases.
             if (v)
                 updateModeTetPatches(*model.scene.field, *model.scene.field, *model.scene.field,
                                      model.scene.field->panelText, 0);
             timed(pane, paraMessage);
         }},
        {4020, &F::showQuadVertices, noLayers,
         [](Pane& pane, const PaneModel& model, bool) {
             TensorField3D& field = *model.scene.field;
             analyzeLinearField(field);
             // The quad vertices are made sure of according to the flag just written by the
             // binding.
             ensureModeProducts(field, field, field, field.panelText, {field.showQuadVertices});
             timed(pane, paraMessage);
         }},
        {4034, &F::pickFromModeSurface, allLayers, pickUpdate},
        {4100, &F::showOppositePicked, allLayers,
         [](Pane& pane, const PaneModel& model, bool v) {
             if (v)
                 consolePrintLine("show opposite point");
             // After the optional message it follows the same repick-and-repaint path as the pick
             // switch.
             pickUpdate(pane, model, v);
         }},
        {4099, &Scene::showPickedPointsOnIbfvPlane, noLayers, pickUpdate},
        {4105, &F::ibfvOppositeDir, noLayers, pickUpdate},
        {4028, &F::showModeEdgeIntersections, noLayers,
         [](Pane& pane, const PaneModel& model, bool) {
             // Here the time is printed before the redraw call, unlike the rows that time after
             // repainting.
             timed(pane, "Extracting Mode Surface Edge Interection took %f seconds.\n");
             model.scene.redraw();
         }},
        {4032, &F::showModeFaceIntersections, noLayers,
         [](Pane& pane, const PaneModel& model, bool) {
             timed(pane, "Extracting Mode Surface Face Interection took %f seconds.\n");
             model.scene.redraw();
         }},
        {4098, &F::showModeSubFaceInfo, noLayers, redraw},
        {4037, &F::showModeComplexSection, noLayers, redraw},
        {4038, &F::showModeComplexFaceIntersections, noLayers, redraw},
        {4097, &F::showComplexYellow, noLayers, redraw},
        {4027, &F::showComplexBoundaries, noLayers, paraTimed},
        {4075, &F::showColoredComplexBoundaries, noLayers, paraTimed},
        {4055, &SameFramePoints::showSameFrameVerts, noLayers, analysis},
        // "All" takes the whole range: its two fields are of no use then.
        {4057, &SameFramePoints::sameFrameAll, noLayers,
         [](Pane& pane, const PaneModel& model, bool v) {
             // While "All" is ticked the range fields are disabled; unticking enables them again.
             // Either way the field is analysed anew.
             pane.sameFrameFirstText->Enable(!v);
             pane.sameFrameLastText->Enable(!v);
             analyzeLinearField(*model.scene.field);
         }},
        {4056, &SameFramePoints::showSameFrameLinesOnModeSurface, noLayers,
         [](Pane&, const PaneModel& model, bool v) {
             // Lines are updated only when the box is ticked.
             if (v)
                 updateModeSurfaceLines(*model.scene.field, *model.scene.field, *model.scene.field,
                                        model.scene.field->panelText);
         }},
        {4058, &SameFramePoints::showGammaRZeroPoints, noLayers, analysis},
        {4063, &F::showGammaLevelsets, noLayers, analysis},
        {4086, &F::showInfiniteDualVerts, noLayers,
         [](Pane&, const PaneModel& model, bool) {
             analyzeLinearField(*model.scene.field);
             model.scene.redraw();
         }},
        {4079, &F::showInfiniteSphereXyz, tetAndGlyphLayers},
        {4081, &F::showProjectedCriticalPoints, tetAndGlyphLayers},
        {4006, &F::majorLic, noLayers, analysis},
        {4007, &F::minorLic, noLayers, analysis},
        {4008, &F::showRealAndComplex, noLayers, analysis},
        {4009, &F::showCCWandCW, noLayers, analysis},
        {4010, &F::showSignDiff, noLayers, analysis},
        {4012, &F::showM1Sign, noLayers, analysis},
        {4013, &F::showM2Sign, noLayers, analysis},
        {4029, &F::showTangent, noLayers, analysis, false},
        {4011, &F::showAllRegions, noLayers, analysis},
        {4003, &F::showMesLic, noLayers, analysis},
        {4104, &F::useNewA, noLayers, analysis},
        {4054, &F::showMesTransparent, noLayers, analysis},
        {4036, &F::nonrepeat, noLayers, analysis},
        {4026, &F::twoDirsComplex, noLayers, analysis},
        // The Veronese view repaints on its own; the main view after every box.
        {1133, &P::coloredLicNoise, noLayers,
         [](Pane&, const PaneModel& model, bool v) {
             // The pane's model may carry no Veronese painter, in which case only the bound member
             // is written.
             if (model.veronesePainter)
                 model.veronesePainter->coloredLicNoise = v;
         }},
        {4102, &Scene::showAxes, noLayers,
         [](Pane& pane, const PaneModel&, bool v) { pane.frame->veroneseCanvas->scene->showAxes = v; }, false},
        {3001, &Scene::useStereographicProjection, noLayers,
         [](Pane&, const PaneModel& model, bool) {
             // Switching the projection moves where the mid point falls, so it is picked again
             // before the repaint.
             model.scene.repickMid();
             model.scene.redraw();
         }},
        {1088, &P::showWireframe, tetLayers,
         [](Pane&, const PaneModel& model, bool v) {
             // Mirrors the flag into the Veronese painter when one exists, then repaints the main
             // view.
             if (model.veronesePainter)
                 model.veronesePainter->showWireframe = v;
             model.scene.redraw();
         }},
        // What the intersection switches show is drawn from results the draw keeps current: the
        // analysis reads neither.
        {2412, &TetMesh::showIntersectionTet, tetAndGlyphLayers},
        {2417, &P::showIntersectionTetWire, tetAndGlyphLayers},
        {2419, &P::showIntersectionTetTrans, tetAndGlyphLayers},
        {4096, &P::showIntersectionTetTransGrey, tetAndGlyphLayers},
        {4064, &F::showTransPlane, tetLayers, nullptr, false},
        {4070, &F::showTetFace, tetLayers},
        {4072, &F::showTetFaceTransparent, tetLayers},
        {4039, &F::outputStereographicVerts, tetAndGlyphLayers},
        {4094, &F::tetFieldOffset, tetAndGlyphLayers},
    };
    return table;
}

// In this table the rows whose last flag is false are exactly the ones the two comments below name
// as left alone by refresh or shown only by setSpinValues.
const std::vector<SpinBinding<wxModeVisPanel, double>>& wxModeVisPanel::spinDoubleBindings()
{
    using Pane = wxModeVisPanel;
    using F = TensorField3D;
    // The spins of the mode, the angle and the level keep what was typed: refresh leaves them.
    static const std::vector<SpinBinding<Pane, double>> table = {
        {modeSpinId, &F::modeValue, allLayers,
         [](Pane& pane, const PaneModel& model, double) {
             TensorField3D& field = *model.scene.field;
             // The slider follows the typed mode through the same scale the slider rows use, so
             // the two controls stay on one value.
             pane.modeSlider->SetValue(modeScale.position(field.modeValue));
             consolePrintLine("Mode Surface at mode:%f", field.modeValue);
             // The colour set is reapplied before the analysis so that it uses the mode's sign
             // settings.
             applyColorSet(field, pane);
             analyzeLinearField(field);
             // The picked mid point belongs to the surface of the former mode.
             field.midPointState = -1;
         },
         false},
        {t2BarThetaSpinId, &F::t2BarTheta, allLayers,
         [](Pane& pane, const PaneModel& model, double) {
             TensorField3D& field = *model.scene.field;
             pane.t2BarThetaSlider->SetValue(modeScale.position(field.t2BarTheta));
             consolePrintLine("T2 bar theta:%f", field.t2BarTheta);
             // The angle row keeps its slider in step and reanalyses, but clears no picked point,
             // unlike the mode row.
             analyzeLinearField(field);
         },
         false},
        {levelSetSpinId, &F::levelSetValue, allLayers,
         [](Pane&, const PaneModel& model, double) {
             consolePrintLine("Level set:%f", model.scene.field->levelSetValue);
             // Only prints and reanalyses. The repaint and the layer marking come from
             // onSpinDouble.
             analyzeLinearField(*model.scene.field);
         },
         false},
        {transAlphaSpinId, &Scene::transparencyAlpha, allLayers,
         [](Pane&, const PaneModel& model, double) {
             // Alpha needs no analysis. onSpinDouble repaints and marks all layers because this
             // row lists them.
             consolePrintLine("trans Alpha:%f", model.scene.transparencyAlpha);
         }},
        // The colour spins are shown only by setSpinValues.
        {colorSpinIds[0], {uniformColour, 0}, allLayers, nullptr, false},
        {colorSpinIds[1], {uniformColour, 1}, allLayers, nullptr, false},
        {colorSpinIds[2], {uniformColour, 2}, allLayers, nullptr, false},
        // The pick spins only hold the direction that "pick" reads.
        {pickSpinIds[0]},
        {pickSpinIds[1]},
        {pickSpinIds[2]},
    };
    return table;
}

// Both sliders mark no layers. onSlider repaints after every step.
const std::vector<SliderBinding<wxModeVisPanel>>& wxModeVisPanel::sliderBindings()
{
    using Pane = wxModeVisPanel;
    using F = TensorField3D;
    // The spin beside a slider shows its value.
    static const std::vector<SliderBinding<Pane>> table = {
        {modeSliderId, &F::modeValue, noLayers,
         [](Pane& pane, const PaneModel& model, double) {
             TensorField3D& field = *model.scene.field;
             // The spin shows the value the slider position converts to, with four decimals.
             pane.modeSpin->SetValue(formatNumber("%.4f", field.modeValue));
             applyColorSet(field, pane);
             analyzeLinearField(field);
         },
         true, nullptr, modeScale},
        {t2BarThetaSliderId, &F::t2BarTheta, noLayers,
         [](Pane& pane, const PaneModel& model, double) {
             TensorField3D& field = *model.scene.field;
             pane.t2BarThetaSpin->SetValue(formatNumber("%.4f", field.t2BarTheta));
             analyzeLinearField(field);
         },
         true, nullptr, modeScale},
    };
    return table;
}

const std::vector<SpinBinding<wxModeVisPanel, int>>& wxModeVisPanel::spinBindings()
{
    static const std::vector<SpinBinding<wxModeVisPanel, int>> table = {
        {tetFaceSpinId, &TensorField3D::selectedTetFace},
    };
    return table;
}

// clang-format off
wxBEGIN_EVENT_TABLE(wxModeVisPanel, wxScrolledWindow)
    EVT_COMMAND_SCROLL(modeSliderId, wxModeVisPanel::onSlider)
    EVT_COMMAND_SCROLL(t2BarThetaSliderId, wxModeVisPanel::onSlider)
    EVT_SPINCTRLDOUBLE(modeSpinId, wxModeVisPanel::onSpinDouble)
    EVT_SPINCTRLDOUBLE(t2BarThetaSpinId, wxModeVisPanel::onSpinDouble)
    EVT_SPINCTRLDOUBLE(levelSetSpinId, wxModeVisPanel::onSpinDouble)
    EVT_SPINCTRLDOUBLE(transAlphaSpinId, wxModeVisPanel::onSpinDouble)
    EVT_SPINCTRLDOUBLE(colorSpinIds[0], wxModeVisPanel::onSpinDouble)
    EVT_SPINCTRLDOUBLE(colorSpinIds[1], wxModeVisPanel::onSpinDouble)
    EVT_SPINCTRLDOUBLE(colorSpinIds[2], wxModeVisPanel::onSpinDouble)
    EVT_SPINCTRLDOUBLE(pickSpinIds[0], wxModeVisPanel::onSpinDouble)
    EVT_SPINCTRLDOUBLE(pickSpinIds[1], wxModeVisPanel::onSpinDouble)
    EVT_SPINCTRLDOUBLE(pickSpinIds[2], wxModeVisPanel::onSpinDouble)
    EVT_SPINCTRL(tetFaceSpinId, wxModeVisPanel::onSpin)
    // Every check box and button of the pane; the text fields and the frame-count spin bind none.
    EVT_CHECKBOX(wxID_ANY, wxModeVisPanel::onCheckBox)
    EVT_BUTTON(wxID_ANY, wxModeVisPanel::onButton)
wxEND_EVENT_TABLE()
// clang-format on

wxModeVisPanel::wxModeVisPanel(wxQuonGUI* frame, wxWindow* host, Scene* scene, const wxSize& size)
    : wxScrolledWindow(host, paneId, wxDefaultPosition, size, paneStyle), frame(frame), scene(scene)
{
    // Every group and row below hangs from this vertical sizer, in the order added.
    auto* mainSizer = new wxBoxSizer(wxVERTICAL);
    SetSizer(mainSizer);

    // The helper lambdas capture `parent` by reference, so reassigning it below makes later
    // controls children of the current static box. Controls shown inside a static box sizer are
    // children of its box window.
    wxWindow* parent = this;
    // Each box is stored under its id. The handlers and refresh find boxes only there.
    const auto check = [&](wxSizer* sizer, const CheckDef& def, Place place) {
        // GTK would take an "&" of the label for a mnemonic and not show it.
        auto* box = new wxCheckBox(parent, def.id, wxControl::EscapeMnemonics(def.label));
        checkBoxes[def.id] = box;
        add(sizer, box, place);
    };
    // Works for any of the CheckDef arrays. Each box is placed expanded with a 2-pixel border.
    const auto checks = [&](wxSizer* sizer, const auto& defs) {
        for (const CheckDef& def : defs)
            check(sizer, def, Place::e2);
    };
    const auto button = [&](wxSizer* sizer, int id, const char* label, Place place, const wxSize& buttonSize) {
        add(sizer, new wxButton(parent, id, wxControl::EscapeMnemonics(label), wxDefaultPosition, buttonSize), place);
    };
    const auto text = [&](wxSizer* sizer, int id, const char* label, const wxSize& textSize, Place place) {
        add(sizer, new wxStaticText(parent, id, label, wxDefaultPosition, textSize), place);
    };
    const auto textField = [&](wxSizer* sizer, int id, const char* initial) {
        // With wxTE_PROCESS_ENTER the field handles Enter itself and raises an enter event.
        auto* field = new wxTextCtrl(parent, id, initial, wxPoint(3, 0), wxSize(40, 20), wxTE_PROCESS_ENTER);
        add(sizer, field, Place::plain);
        return field;
    };
    const auto slider = [&](wxSizer* sizer, int id) {
        // Positions run from 1 to `sliderSteps`. refresh later sets the actual position from the
        // bound value.
        auto* control =
            new wxSlider(parent, id, -1, 1, sliderSteps, wxPoint(0, 0), wxSize(100, 20), wxSL_HORIZONTAL | wxSL_BOTTOM);
        add(sizer, control, Place::plain);
        return control;
    };

    // The mode surface and the median-eigenvector sphere.
    auto* surfaceBox = new wxStaticBoxSizer(
        wxVERTICAL, this, wxControl::EscapeMnemonics("Mode Surface (MS) & Medium Eigenvector Sphere (MES)"));
    // Every control inside this box is created with the box as its parent.
    mainSizer->Add(surfaceBox, 0, wxALL | wxEXPAND, 2);
    parent = surfaceBox->GetStaticBox();

    auto* modeRow = new wxBoxSizer(wxHORIZONTAL);
    surfaceBox->Add(modeRow, 0, wxALL | wxEXPAND, 2);
    text(modeRow, wxID_ANY, "Mode Val:", wxSize(70, 20), Place::plain);
    modeSlider = slider(modeRow, modeSliderId);
    // Range [−1, 1], starting at 0 and stepping by 0.01, matching the slider's span.
    modeSpin = makeSpin(parent, modeSpinId, wxSize(80, 20), -1.0, 1.0, 0.0, 0.01);
    add(modeRow, modeSpin, Place::plain);
    button(modeRow, exportModesId, "Export Modes", Place::e2, wxDefaultSize);

    auto* angleRow = new wxBoxSizer(wxHORIZONTAL);
    surfaceBox->Add(angleRow, 0, wxALL | wxEXPAND, 2);
    text(angleRow, wxID_ANY, "T2bar_theta:", wxSize(70, 20), Place::plain);
    t2BarThetaSlider = slider(angleRow, t2BarThetaSliderId);
    // Same range as the mode spin, but stepping by 0.02.
    t2BarThetaSpin = makeSpin(parent, t2BarThetaSpinId, wxSize(80, 20), -1.0, 1.0, 0.0, 0.02);
    add(angleRow, t2BarThetaSpin, Place::plain);

    // Three columns with no gaps. Cells fill row by row, so the order of the adds below decides
    // where each control sits.
    auto* surfaceGrid = new wxGridSizer(3, 0, 0);
    surfaceBox->Add(surfaceGrid, 0, 0, 0);
    checks(surfaceGrid, surfaceChecks);
    for (int i = 0; i < 3; ++i) {
        // Range [0, 1], starting at 0.5, until setSpinValues or a binding writes the field's
        // colour.
        colorSpins[i] = makeSpin(parent, colorSpinIds[i], wxSize(50, 20), 0.0, 1.0, 0.5, 0.1);
        add(surfaceGrid, colorSpins[i], Place::e2);
    }
    checks(surfaceGrid, colorChecks);

    auto* smoothRow = new wxBoxSizer(wxHORIZONTAL);
    surfaceBox->Add(smoothRow, 0, wxALL | wxEXPAND, 2);
    text(smoothRow, wxID_ANY, "Smooth Weight:", wxDefaultSize, Place::centred);
    // No binding row uses id 4044.
    smoothWeightText = textField(smoothRow, 4044, "1");
    button(smoothRow, smoothCurvatureId, "Smooth Curvature", Place::e2, wxDefaultSize);
    button(smoothRow, stereographicId, "Show Steregraphic Projection", Place::e2, wxDefaultSize);
    addLine(surfaceBox, parent);

    auto* meshGrid = new wxGridSizer(3, 0, 0);
    surfaceBox->Add(meshGrid, 0, 0, 0);
    checks(meshGrid, meshChecks);

    auto* pickRow = new wxBoxSizer(wxHORIZONTAL);
    surfaceBox->Add(pickRow, 0, wxALL | wxEXPAND, 2);
    text(pickRow, wxID_ANY, "Picked mid:", wxSize(70, 20), Place::e2);
    // The three pick spins start at these components.
    const double pickInitial[3] = {0.42711, 0.77097, -0.47242};
    for (int i = 0; i < 3; ++i) {
        pickSpins[i] = makeSpin(parent, pickSpinIds[i], wxSize(50, 20), -1.0, 1.0, pickInitial[i], 0.02);
        add(pickRow, pickSpins[i], Place::e2);
    }
    button(pickRow, pickMidPointId, "pick", Place::e2, wxDefaultSize);
    addLine(surfaceBox, parent);

    // Two columns, unlike the three-column grids around it.
    auto* intersectionGrid = new wxGridSizer(2, 0, 0);
    surfaceBox->Add(intersectionGrid, 0, 0, 0);
    checks(intersectionGrid, intersectionChecks);
    addLine(surfaceBox, parent);

    auto* sameFrameRow = new wxBoxSizer(wxHORIZONTAL);
    surfaceBox->Add(sameFrameRow, 0, wxALL | wxEXPAND, 2);
    check(sameFrameRow, {4055, "Show Verts with Same Frame Tensors"}, Place::e2);
    // These two fields have no id of their own. The field reads them through the readers installed
    // at the end of the constructor.
    sameFrameFirstText = textField(sameFrameRow, wxID_ANY, "0");
    sameFrameLastText = textField(sameFrameRow, wxID_ANY, "0");
    check(sameFrameRow, {4057, "All"}, Place::plain);
    check(surfaceBox, {4056, "Show Same Frame lines intersect MS"}, Place::e2);
    check(surfaceBox, {4058, "Show gamma_r zero points"}, Place::e2);

    auto* levelRow = new wxBoxSizer(wxHORIZONTAL);
    surfaceBox->Add(levelRow, 0, wxALL | wxEXPAND, 2);
    text(levelRow, wxID_ANY, "cts:", wxSize(20, 20), Place::plain);
    // Only the upper bound is finite: values run up to 2.0, starting at 0.5.
    levelSetSpin =
        makeSpin(parent, levelSetSpinId, wxSize(80, 20), std::numeric_limits<double>::lowest(), 2.0, 0.5, 0.02);
    // Without a practical lower bound it would ask for some 2600 pixels of width.
    limitSpinWidth(*levelSetSpin, levelSpinCharacters);
    add(levelRow, levelSetSpin, Place::plain);
    check(levelRow, {4063, "Show GammaRsq - GammaSsq levelsets"}, Place::plain);
    // Placed in the vertical box, one box per row.
    checks(surfaceBox, infiniteChecks);
    addLine(surfaceBox, parent);

    auto* sphereGrid = new wxGridSizer(3, 0, 0);
    surfaceBox->Add(sphereGrid, 0, 0, 0);
    checks(sphereGrid, sphereChecks);

    // Exports, animations and view syncing.
    parent = this;
    // Four columns: the four export buttons, then the two animation buttons, the frame-count spin
    // and "Sync Sphere Trans", then the last three controls.
    auto* buttonGrid = new wxGridSizer(4, 0, 0);
    mainSizer->Add(buttonGrid, 0, wxALL | wxEXPAND, 2);
    button(buttonGrid, turnSphereOverId, "turn over", Place::e2, wxDefaultSize);
    button(buttonGrid, saveFrontBackId, "save front&back", Place::e2, wxDefaultSize);
    button(buttonGrid, exportNeutralFaceId, "Export NS Face Para", Place::e2, wxDefaultSize);
    button(buttonGrid, exportSampledLevelsId, "Export Sampled cts", Place::e2, wxDefaultSize);
    button(buttonGrid, animateSceneId, "Anim Rot Scene", Place::e2, wxDefaultSize);
    button(buttonGrid, animateSphereId, "Anim Rot Sphere", Place::e2, wxDefaultSize);
    // Range [0, 360], starting at 360. No event binding reads this spin.
    frameCountSpin = makeSpin(parent, wxID_ANY, wxSize(80, 20), 0.0, 360.0, 360.0, 1.0);
    add(buttonGrid, frameCountSpin, Place::plain);
    button(buttonGrid, syncSphereId, "Sync Sphere Trans", Place::e2, wxDefaultSize);
    button(buttonGrid, syncSceneId, "Sync Scene Trans", Place::e2, wxDefaultSize);
    check(buttonGrid, {4102, "Show Axes"}, Place::e2);
    check(buttonGrid, {3001, "Use stereo proj"}, Place::e2);

    // The intersection tetrahedron.
    auto* tetBox = new wxStaticBoxSizer(wxVERTICAL, this, "Tets");
    mainSizer->Add(tetBox, 0, wxALL | wxEXPAND, 2);
    // From here on controls belong to the "Tets" box.
    parent = tetBox->GetStaticBox();
    auto* tetGrid = new wxGridSizer(3, 0, 0);
    tetBox->Add(tetGrid, 0, 0, 0);
    check(tetGrid, {1088, "Show Wire Frame"}, Place::e2);
    check(tetGrid, {4097, "Show Complex Yellow"}, Place::e2);
    check(tetGrid, {2412, "Show Intersection Tet"}, Place::e2);
    check(tetGrid, {2417, "Show Intersection Tet Wire"}, Place::r2);
    check(tetGrid, {2419, "Show Intersection Tet Trans"}, Place::r2);
    check(tetGrid, {4096, "Show Insct Tet Trans Grey"}, Place::r2);
    // Range [0, 1], starting at 0.6. Its binding writes the scene's transparency alpha.
    transAlphaSpin = makeSpin(parent, transAlphaSpinId, wxSize(40, 20), 0.0, 1.0, 0.6, 0.1);
    add(tetGrid, transAlphaSpin, Place::e2);
    check(tetGrid, {4064, "Show Trans Plane"}, Place::e2);
    check(tetGrid, {4070, "Show Tet Face"}, Place::e2);
    check(tetGrid, {4072, "Show Trans Tet Face "}, Place::e2);
    // An integer spin from 1 to 4, starting at 1, bound to the selected tetrahedron face.
    tetFaceSpin = new wxSpinCtrl(parent, tetFaceSpinId, "", wxDefaultPosition, wxSize(40, 20),
                                 wxSP_ARROW_KEYS | wxALIGN_RIGHT, 1, 4, 1, "wxSpinCtrl");
    add(tetGrid, tetFaceSpin, Place::e2);
    check(tetGrid, {4039, "Output Stereographic verts"}, Place::r2);
    check(tetGrid, {4094, "LOAD TetField with Offset"}, Place::r2);
    // Both cube buttons ask for a 20 × 15 size.
    button(tetGrid, cubeAnimationId, "CubeAnim", Place::e2, wxSize(20, 15));
    button(tetGrid, resetCubeId, "reset Cube", Place::e2, wxSize(20, 15));

    auto* debugRow = new wxBoxSizer(wxHORIZONTAL);
    tetBox->Add(debugRow, 0, wxALL | wxEXPAND, 2);
    text(debugRow, wxID_ANY, "Debugs:", wxDefaultSize, Place::centred);
    // Three fields: ids 4047 and 4048, and one with no id of its own.
    debugTexts = {textField(debugRow, 4047, "0.5"), textField(debugRow, 4048, "0"), textField(debugRow, wxID_ANY, "0")};

    // SetValue on a check box raises no event, so no binding action runs for either line. The 4042
    // box takes the field's current flag; the 1088 box just starts ticked.
    checkBoxes[4042]->SetValue(scene->field->showModeSurfaceLic);
    checkBoxes[1088]->SetValue(true);

    // The field reads the same-frame range through this pane, and so does every field the scene
    // installs later.
    const auto reader = [](wxTextCtrl* text) {
        // The text is parsed as a double and formatted back with 17 significant digits, so the
        // value round-trips exactly. For example "0.1" gives "0.10000000000000001".
        return [text] { return wxString::Format("%.17g", readTextCtrlDouble(text)).ToStdString(); };
    };
    // The scene keeps the readers first, then the current field receives a copy of the scene's
    // panelText.
    scene->panelText.sameFrameFirstText = reader(sameFrameFirstText);
    scene->panelText.sameFrameSecondText = reader(sameFrameLastText);
    scene->field->panelText = scene->panelText;
}

// Rebuilt on every use, so each event sees the painter the frame holds at that moment, which may
// be null.
PaneModel wxModeVisPanel::model() const
{
    return {*scene, frame->veronesePainter()};
}

// Writes the bound values into the controls: sliders, check boxes, double spins, then integer
// spins. Rows with a false last flag are skipped, as the spin table's comments show. The casts
// assume each bound id names a control of the cast type.
void wxModeVisPanel::refresh()
{
    const PaneModel current = model();
    showBindings(sliderBindings(), current, [this](int id) { return static_cast<wxSlider*>(FindWindow(id)); });
    showBindings(checkBindings(), current, [this](int id) { return checkBoxes.at(id); });
    showBindings(spinDoubleBindings(), current,
                 [this](int id) { return static_cast<wxSpinCtrlDouble*>(FindWindow(id)); });
    showBindings(spinBindings(), current, [this](int id) { return static_cast<wxSpinCtrl*>(FindWindow(id)); });
}

// Copies the three components of the first mode colour into the colour spins. SetValue raises no
// spin event, so no binding runs and no layers are marked.
void wxModeVisPanel::setSpinValues()
{
    const QuonMath::Vector3& color = scene->field->modeColors[0];
    for (int i = 0; i < 3; ++i)
        colorSpins[i]->SetValue(color[i]);
}

// Ids without a row are ignored.
void wxModeVisPanel::onSlider(wxScrollEvent& event)
{
    const SliderBinding<wxModeVisPanel>* binding = findBinding(sliderBindings(), event.GetId());
    if (!binding)
        return;
    // The slider position is converted to a value through the row's scale, and applyBinding writes
    // it and runs the row's action.
    applyBinding(*binding, *this, model(), binding->scale.fromControl(event.GetPosition()));
    // No cached layer (tetrahedra, glyphs, design elements, curve tubes) depends on the mode or
    // the angle: a step repaints the surfaces over the kept layers, built first under the progress
    // dialog where the analysis left them stale.
    scene->redraw();
}

// Ids without a row, such as the frame-count spin, are ignored.
void wxModeVisPanel::onSpinDouble(wxSpinDoubleEvent& event)
{
    const SpinBinding<wxModeVisPanel, double>* binding = findBinding(spinDoubleBindings(), event.GetId());
    if (!binding)
        return;
    // The value is read from the control found by the row's id, not taken from the event.
    const auto* control = static_cast<wxSpinCtrlDouble*>(FindWindow(binding->id));
    applyBinding(*binding, *this, model(), control->GetValue());
    // A spin that paints repaints first; its layers are drawn anew by the next repaint.
    if (binding->stale.empty())
        return;
    // Repaints before marking, so this repaint still uses the kept layers.
    scene->redraw();
    markLayers(*scene, binding->stale);
}

// Integer spins only write their value: no layer marking, no refresh, no repaint.
void wxModeVisPanel::onSpin(wxSpinEvent& event)
{
    if (const SpinBinding<wxModeVisPanel, int>* binding = findBinding(spinBindings(), event.GetId()))
        applyBinding(*binding, *this, model(), static_cast<wxSpinCtrl*>(FindWindow(binding->id))->GetValue());
}

// Runs for every check box in the pane because of the wxID_ANY entry. Boxes without a row are
// ignored.
void wxModeVisPanel::onCheckBox(wxCommandEvent& event)
{
    const CheckBinding<wxModeVisPanel>* binding = findBinding(checkBindings(), event.GetId());
    if (!binding)
        return;
    // Timed switches count from before the box is read.
    checkClock.start();
    // The new state is read back from the box itself.
    applyBinding(*binding, *this, model(), checkBoxes.at(binding->id)->GetValue());
    // The row's own layers are marked first. Then refresh makes every control match the data, such
    // as the partner box of the quad-mesh pair.
    markLayers(*scene, binding->stale);
    refresh();
    // The glyph, tube and arrow layers are marked stale after any box change, whatever the row
    // lists.
    markLayers(*scene, {glyphLayer, tubeLayer, arrowLayer});
    // The shown surfaces an analysis row left stale are built under the progress dialog, not in
    // the paint.
    scene->redraw();
}
