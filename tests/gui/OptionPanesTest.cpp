#include "Fields/DegenerateCurvesState.h"
#include "gui/CanvasInput.h"
#include "gui/PanelClicks.h"
#include "gui/ProgramHarness.h"

#include "Fields/BoundSurfTensorField.h"
#include "Fields/DesignOperations.h"
#include "Fields/ElementFiles.h"
#include "Fields/HyperstreamlineTracer.h"
#include "Fields/StreamPoint.h"
#include "Fields/TensorCurveElem.h"
#include "Fields/TensorElem2D.h"
#include "Fields/TensorField3D.h"
#include "OpenGL/ProgramState.h"
#include "OpenGL/Scene.h"
#include "ShapeObjects/TetMesh.h"
#include "gui/PanelSupport.h"
#include "gui/TextCtrlNumbers.h"
#include "gui/wxTensorPanel3D.h"
#include "gui/wxTetPanel.h"
#include "math/Constants.h"
#include "support/ConsoleCapture.h"
#include "support/TempFolder.h"

#include <GL/glu.h>
#include <wx/aui/framemanager.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/radiobut.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <clocale>
#include <functional>

namespace {

} // namespace

class OptionPanes : public ProgramTest {
protected:
    Scene& scene() { return *frame->canvas->scene; }
    TensorField3D& field() { return *scene().field; }

    wxCheckBox* visBox(int id) { return frame->visPanel->checkBox(id); }
    wxCheckBox* curveBox(int id)
    {
        return dynamic_cast<wxCheckBox*>(wxWindow::FindWindowById(id, frame->degenerateCurvePanel));
    }

    // Where the main view shows a point of the model, in the canvas image's pixels.
    wxPoint project(double x, double y, double z)
    {
        EXPECT_TRUE(frame->canvas->makeContextCurrent());
        GLdouble modelView[16], projection[16], window[3];
        GLint viewport[4];
        glGetDoublev(GL_MODELVIEW_MATRIX, modelView);
        glGetDoublev(GL_PROJECTION_MATRIX, projection);
        glGetIntegerv(GL_VIEWPORT, viewport);
        gluProject(x, y, z, modelView, projection, viewport, &window[0], &window[1], &window[2]);
        return wxPoint(static_cast<int>(window[0]), static_cast<int>(window[1]));
    }

    // The next frame the main view shows.
    CanvasImage nextFrame()
    {
        const int shown = frame->canvas->framesShown();
        scene().redraw();
        EXPECT_TRUE(pumpUntil([&] { return frame->canvas->framesShown() > shown; }));
        return canvasImage();
    }
};

TEST_F(OptionPanes, StartUpShowsTheDefaultFieldsNewDegenerateCurves)
{
    ASSERT_TRUE(startProgram());
    EXPECT_TRUE(field().showNewDegenerateCurves);
    EXPECT_NE(field().spatialGradientCase, 0);
    ASSERT_FALSE(field().degenPoints.empty());
    const CanvasImage image = canvasImage();
    image.save("startup.png");
    EXPECT_GT(image.countOtherThan(background), 500);

    // Without the curves the view is the background alone.
    field().showNewDegenerateCurves = false;
    EXPECT_EQ(nextFrame().countOtherThan(background), 0);
}

TEST_F(OptionPanes, LinearTensorFieldsShowsTheDefaultCoefficients)
{
    ASSERT_TRUE(startProgram());
    wxLinearTensFldParamterAndGlyphsPanel& panel = *frame->fieldDesignPanel;
    const auto& c = field().linCoeffs;
    for (int n = 0; n < 20; ++n)
        EXPECT_EQ(panel.coefficientSpins[n]->GetTextValue(), wxString::Format("%.4f", c[n])) << n;
    // Row 1 is TX (coefficient column 0); its last text is M22 = −(M00 + M11).
    EXPECT_EQ(panel.mirroredTexts[1][3]->GetLabel(), wxString::Format("%.4f", -(c[0] + c[12])));
    EXPECT_EQ(panel.mirroredTexts[1][0]->GetLabel(), wxString::Format("%.4f", c[4]));
}

TEST_F(OptionPanes, VisOptionsSwitchTetsAxesAndGlyphsOnAndOff)
{
    ASSERT_TRUE(startProgram());
    command(2004);
    ASSERT_TRUE(frame->auiManager->GetPane("visPanel").IsShown());
    EXPECT_TRUE(frame->visPanel->IsShown());
    const CanvasImage startUp = canvasImage();

    // "Show Tets" fills the mesh's silhouette; unticking gives the start-up image back.
    click(visBox(1098), true);
    CanvasImage tets = nextFrame();
    EXPECT_TRUE(scene().tetMesh->showTets);
    EXPECT_NE(tets.at(tets.width / 2, tets.height / 2), background);
    EXPECT_GT(tets.countOtherThan(background), startUp.countOtherThan(background) + 10000);
    click(visBox(1098), false);
    EXPECT_EQ(nextFrame().differingPixels(startUp), 0);

    // "Draw Axes": red toward +x, black toward −x (the curves off, so nothing covers them).
    click(curveBox(2371), false);
    click(visBox(1235), true);
    EXPECT_TRUE(scene().showAxes);
    const CanvasImage axes = nextFrame();
    const wxPoint plus = project(0.9, 0, 0), minus = project(-0.9, 0, 0);
    const uint32_t red = axes.at(plus.x, plus.y), black = axes.at(minus.x, minus.y);
    EXPECT_GT(red >> 16 & 0xff, 180u) << std::hex << red;
    EXPECT_LT(red >> 8 & 0xff, 80u) << std::hex << red;
    EXPECT_LT(black >> 16 & 0xff, 80u) << std::hex << black;
    EXPECT_LT(black & 0xff, 80u) << std::hex << black;

    // Each glyph kind draws at the vertices.
    click(visBox(1100), true);
    EXPECT_TRUE(field().showTensorGlyphs);
    std::array<PainterRecord, 3> records;
    for (int kind = 0; kind < 3; ++kind) {
        choose(frame->visPanel->glyphKindBox, glyphKindChoices[kind]);
        EXPECT_EQ(field().glyphKind, kind);
        PainterRecord& record = records[kind];
        scene().painter->recorder = &record;
        scene().painter->layerDirty[1] = true;
        const CanvasImage glyphs = nextFrame();
        scene().painter->recorder = nullptr;
        EXPECT_GT(record.glyphs.size(), 100u) << kind;
        EXPECT_GT(glyphs.differingPixels(axes), 5000) << kind;
        glyphs.save("glyphs-" + glyphKindChoices[kind].Lower().ToStdString() + ".png");
    }
    // A cube has the superquadric's extents, only in eigenvalue order: cubes were many times their
    // size where the field is strong.
    ASSERT_EQ(records[1].glyphs.size(), records[0].glyphs.size());
    for (size_t i = 0; i < records[0].glyphs.size(); ++i) {
        std::array<double, 3> cube, superquadric;
        for (int k = 0; k < 3; ++k) {
            cube[k] = records[1].glyphs[i].scale[k];
            superquadric[k] = records[0].glyphs[i].scale[k];
        }
        std::sort(cube.begin(), cube.end());
        std::sort(superquadric.begin(), superquadric.end());
        for (int k = 0; k < 3; ++k)
            ASSERT_NEAR(cube[k], superquadric[k], 1e-9 * superquadric[2]) << i << " " << k;
    }
    click(visBox(1098), true);
    choose(frame->visPanel->glyphKindBox, "Superquadric");
    click(curveBox(2371), true);
    nextFrame().save("vis-options.png");
}

TEST_F(OptionPanes, ViewModeAndProjectionChoicesReachTheScene)
{
    ASSERT_TRUE(startProgram());
    wxVisPanel& panel = *frame->visPanel;
    const struct {
        const char* entry;
        int viewMode;
        int editTarget;
    } modes[] = {{"NIBFV", 1, 2}, {"Streamtubes", 4, 3}, {"shaded", 0, 2}, {"Shaded Tets", 2, 3}};
    for (const auto& m : modes) {
        choose(panel.viewModeBox, m.entry);
        EXPECT_EQ(scene().viewMode, m.viewMode) << m.entry;
        EXPECT_EQ(scene().designDimension, m.editTarget) << m.entry;
    }
    // The refresh shows the model's entries again.
    scene().viewMode = 3;
    frame->refreshAllPanels();
    EXPECT_EQ(panel.viewModeBox->GetValue(), "Solid Tex Synth");

    for (const bool perspective : {true, false}) {
        choose(panel.projectionBox, perspective ? "Perspective" : "Orthographic");
        EXPECT_EQ(scene().perspective, perspective ? 1 : 0);
        ASSERT_TRUE(frame->canvas->makeContextCurrent());
        GLdouble projection[16];
        glGetDoublev(GL_PROJECTION_MATRIX, projection);
        // A frustum divides by −z; an orthographic box does not.
        EXPECT_EQ(projection[11], perspective ? -1.0 : 0.0);
        EXPECT_EQ(projection[15], perspective ? 0.0 : 1.0);
    }

    click(panel.colorModeRadios[2]);
    EXPECT_EQ(scene().painter->meshColorMode, 2);
    frame->refreshAllPanels();
    for (int m = 0; m < 4; ++m)
        EXPECT_EQ(panel.colorModeRadios[m]->GetValue(), m == 2);
}

// Never drawn, the Veronese view has no painter: "Show Wire Frame" and "Colored LIC Noise" go to the
// main painter alone, "Show Veronese Wire Frame" keeps its box's state, and "Draw Axes" reaches
// the Veronese scene all the same. Once the view has a painter, each switch reaches it, the
// refresh shows its wire-frame switch, and the view draws the axes and the mesh edges.
TEST_F(OptionPanes, VisOptionsWriteTheVeroneseSwitchesWhereTheViewHasThem)
{
    ASSERT_TRUE(startProgram());
    VeroneseManifoldScene& veronese = *frame->veroneseCanvas->scene;
    ASSERT_EQ(veronese.painter, nullptr);
    click(visBox(1088), true);
    click(visBox(1133), false);
    click(visBox(4004), false);
    click(visBox(1235), true);
    EXPECT_TRUE(scene().painter->showWireframe);
    EXPECT_FALSE(scene().painter->coloredLicNoise);
    EXPECT_FALSE(visBox(4004)->GetValue());
    EXPECT_TRUE(scene().showAxes);
    EXPECT_TRUE(veronese.showAxes);
    EXPECT_EQ(veronese.painter, nullptr);

    // Only the overlays of these switches: no sphere shading, curves or picked points.
    field().showMesLic = false;
    field().showNewDegenerateCurves = false;
    field().pickFromModeSurface = false;
    click(visBox(1235), false);
    ASSERT_TRUE(veronese.makeCurrent());
    ASSERT_NE(veronese.painter, nullptr);
    veronese.resetView();
    const auto veroneseImage = [&] {
        EXPECT_TRUE(veronese.makeCurrent());
        veronese.render();
        GLint viewport[4] = {0, 0, 0, 0};
        glGetIntegerv(GL_VIEWPORT, viewport);
        return readCanvasPixels(viewport[2], viewport[3]);
    };
    const CanvasImage empty = veroneseImage();
    ASSERT_EQ(empty.countOtherThan(background), 0);

    const struct {
        int id;
        bool OGLShaderPainter::*veroneseSwitch;
        // The main painter's switch the box also writes, or null.
        bool OGLShaderPainter::*mainSwitch;
    } switches[] = {{1088, &OGLShaderPainter::showWireframe, &OGLShaderPainter::showWireframe},
                    {1133, &OGLShaderPainter::coloredLicNoise, &OGLShaderPainter::coloredLicNoise},
                    {4004, &OGLShaderPainter::showVeroneseWireframe, nullptr}};
    for (const bool value : {true, false, true})
        for (const auto& s : switches) {
            click(visBox(s.id), value);
            EXPECT_EQ(veronese.painter.get()->*s.veroneseSwitch, value) << s.id;
            if (s.mainSwitch) {
                EXPECT_EQ(scene().painter.get()->*s.mainSwitch, value) << s.id;
            }
            EXPECT_EQ(visBox(s.id)->GetValue(), value) << s.id;
        }
    // The refresh shows the Veronese painter's wire-frame switch.
    veronese.painter->showVeroneseWireframe = false;
    frame->refreshAllPanels();
    EXPECT_FALSE(visBox(4004)->GetValue());
    click(visBox(4004), true);

    const CanvasImage edges = veroneseImage();
    EXPECT_GT(edges.countOtherThan(background), 1000);
    click(visBox(4004), false);
    ASSERT_EQ(veroneseImage().countOtherThan(background), 0);
    click(visBox(1235), true);
    EXPECT_TRUE(veronese.showAxes);
    const CanvasImage axes = veroneseImage();
    axes.save("veronese-axes.png");
    edges.save("veronese-mesh-edges.png");
    // The x axis turns red toward +x: right of the centre after a reset.
    long redLeft = 0, redRight = 0;
    for (int y = 0; y < axes.height; ++y)
        for (int x = 0; x < axes.width; ++x) {
            const uint32_t c = axes.at(x, y);
            if ((c >> 16 & 0xff) > 150 && (c >> 8 & 0xff) < 80 && (c & 0xff) < 80)
                ++(x < axes.width / 2 ? redLeft : redRight);
        }
    EXPECT_GT(redRight, 20);
    EXPECT_EQ(redLeft, 0);
}

TEST_F(OptionPanes, CoefficientSpinsEditTheLinearFieldAndItsCurves)
{
    ASSERT_TRUE(startProgram());
    wxLinearTensFldParamterAndGlyphsPanel& panel = *frame->fieldDesignPanel;
    const CanvasImage before = canvasImage();
    field().midPointState = 1;
    wxSpinCtrlDouble* m01 = dynamic_cast<wxSpinCtrlDouble*>(wxWindow::FindWindowById(1165, &panel));
    ASSERT_TRUE(m01);
    spin(m01, 0.5);
    EXPECT_EQ(field().linCoeffs[4], 0.5);
    EXPECT_EQ(panel.mirroredTexts[1][0]->GetLabel(), "0.5000");
    EXPECT_EQ(field().midPointState, -1);
    EXPECT_EQ(frame->linearFieldDisplay->elementTexts[6][0]->GetLabel(), "0.50000000");
    EXPECT_GT(nextFrame().differingPixels(before), 1000);

    // A spin's text holds four decimals, so the value survives its re-reading.
    spin(m01, 0.12345);
    EXPECT_EQ(m01->GetTextValue(), "0.1235");
    EXPECT_EQ(field().linCoeffs[4], 0.1235);
}

TEST_F(OptionPanes, TetrahedronButtonsRoundTripAndRadiosStayExclusive)
{
    ASSERT_TRUE(startProgram());
    // Each step repaints: without the start-up curves' tubes that is quick.
    field().showNewDegenerateCurves = false;
    wxLinearTensFldParamterAndGlyphsPanel& panel = *frame->fieldDesignPanel;
    const double unit[4][3] = {{-1, -1, -1}, {1, 1, -1}, {1, -1, 1}, {-1, 1, 1}};
    const struct {
        int id;
        double factor;
    } steps[] = {{4025, 1}, {4024, 10}, {4073, 1}, {4024, 10}, {4073, 1}};
    for (const auto& step : steps) {
        click(wxWindow::FindWindowById(step.id, &panel));
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 3; ++j) {
                EXPECT_EQ(field().tetCornerPoints(j, i), unit[i][j] * step.factor) << step.id;
                EXPECT_EQ(panel.vertexSpins[3 * i + j]->GetValue(), unit[i][j] * step.factor);
            }
    }

    // Two equal corners: the last valid barycentric matrix stays and one line says why.
    spin(panel.vertexSpins[3 * 1 + 0], -1);
    const Eigen::Matrix4d valid = field().tetCornerTransform;
    ConsoleCapture console;
    spin(panel.vertexSpins[3 * 1 + 1], -1);
    EXPECT_EQ(field().tetCornerPoints(1, 1), -1.0);
    EXPECT_EQ(field().tetCornerTransform, valid);
    const std::vector<std::string> lines = console.lines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) { return line.find("Degenerate intersection") == 0; }),
              1);

    const struct {
        wxRadioButton* radio;
        bool normal, uniform, transparent;
    } styles[] = {{panel.transparentStyle, false, false, true},
                  {panel.normalStyle, true, false, false},
                  {panel.uniformStyle, false, true, false}};
    for (const auto& s : styles) {
        click(s.radio);
        EXPECT_EQ(field().modeUseNormalColor, s.normal);
        EXPECT_EQ(field().modeUseUniformColor, s.uniform);
        EXPECT_EQ(field().showModeSurfaceTransparent, s.transparent);
        frame->refreshAllPanels();
        EXPECT_EQ(panel.normalStyle->GetValue(), s.normal);
        EXPECT_EQ(panel.uniformStyle->GetValue(), s.uniform);
        EXPECT_EQ(panel.transparentStyle->GetValue(), s.transparent);
    }
}

TEST_F(OptionPanes, DegenerateCurveOptionsSwitchDetectAndReset)
{
    ASSERT_TRUE(startProgram());
    command(2005);
    ASSERT_TRUE(frame->auiManager->GetPane("degenerateCurvePanel").IsShown());

    // The magnitude map unticks the old curves.
    click(curveBox(1115), true);
    EXPECT_TRUE(field().degenerateCurves().showOldDegenerateCurves);
    EXPECT_TRUE(scene().surfaceField->showSingularities);
    click(curveBox(2359), true);
    EXPECT_FALSE(field().degenerateCurves().showOldDegenerateCurves);
    EXPECT_FALSE(curveBox(1115)->GetValue());

    // W/T while the new curves are off turns the surface field's singularities off.
    scene().surfaceField->showSingularities = true;
    click(curveBox(2371), false);
    click(curveBox(2372), true);
    EXPECT_TRUE(field().showNewDegenerateCurvesWT);
    EXPECT_FALSE(scene().surfaceField->showSingularities);

    // Detecting twice replaces the curves.
    wxWindow* detect = wxWindow::FindWindowById(1239, frame->degenerateCurvePanel);
    click(detect);
    const unsigned curves = field().degenerateCurves().degenCurveTracer->curves.size();
    EXPECT_GT(curves, 0u);
    click(detect);
    EXPECT_EQ(field().degenerateCurves().degenCurveTracer->curves.size(), curves);
}

TEST_F(OptionPanes, ResetWithoutTheDefaultFileKeepsTheDefaultCoefficients)
{
    ASSERT_TRUE(startProgram());
    // The data folder without the default field's folder.
    const std::filesystem::path data = folder.path("data");
    const std::filesystem::path source = std::filesystem::read_symlink(data);
    std::filesystem::remove(data);
    std::filesystem::create_directory(data);
    for (const auto& entry : std::filesystem::directory_iterator(source))
        if (entry.path().filename() != "29_faceIntersectionNum2")
            std::filesystem::create_directory_symlink(entry.path(), data / entry.path().filename());

    field().linCoeffs.fill(0.0);
    field().txScale = 2.0;
    click(wxWindow::FindWindowById(2357, frame->degenerateCurvePanel));
    const QuonMath::LinearCoefficients defaults = {2, -1,  -1, 0.5, 0,  0.5, -1,  0, 1, 0,
                                                   0, 0.3, -1, 2,   -1, 0,   0.5, 1, 0, 0};
    EXPECT_EQ(field().linCoeffs, defaults);
    EXPECT_EQ(field().txScale, 1.0);
    EXPECT_EQ(frame->fieldDesignPanel->coefficientSpins[3]->GetTextValue(), "0.5000");
}

TEST_F(OptionPanes, LinearFieldDisplayShowsScaledTensorsWithEightDecimals)
{
    ASSERT_TRUE(startProgram());
    wxLinearTensorFieldDisplay& display = *frame->linearFieldDisplay;
    field().linCoeffs.fill(0.0);
    display.refresh();
    for (int slot = 0; slot < 9; ++slot)
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(display.elementTexts[slot][k]->GetLabel(), slot == 5 ? "-0.00000000" : "0.00000000");

    field().linCoeffs = {2, -1, -1, 0.5, 0, 0.5, -1, 0, 1, 0, 0, 0.3, -1, 2, -1, 0, 0.5, 1, 0, 0};
    display.refresh();
    EXPECT_EQ(display.elementTexts[0][3]->GetLabel(), "0.50000000");
    EXPECT_EQ(display.elementTexts[5][3]->GetLabel(), "-0.50000000");
    EXPECT_EQ(display.elementTexts[7][3]->GetLabel(), display.elementTexts[2][3]->GetLabel());
    field().txScale = 2.0;
    display.refresh();
    EXPECT_EQ(display.elementTexts[0][0]->GetLabel(), "4.00000000");
    EXPECT_EQ(display.elementTexts[5][0]->GetLabel(), "-2.00000000");
    EXPECT_EQ(display.elementTexts[0][1]->GetLabel(), "-1.00000000");
}

TEST_F(OptionPanes, FieldOptionsShowTheFieldsSettingsAndSetThem)
{
    ASSERT_TRUE(startProgram());
    command(wxQuonGUI::showPaneFirstId + 10);
    pump();
    wxTensorPanel3D& panel = *frame->tensPanel;
    ASSERT_TRUE(panel.IsShownOnScreen());
    using P = wxTensorPanel3D;
    const std::pair<int, int> initial[] = {{P::lpFactorId, 533333},    {P::curveRotationId, 500000},
                                           {P::influenceId, 200000},   {P::fieldRotationId, 500000},
                                           {P::deformationId, 444444}, {P::eraserRadiusId, 285714}};
    for (const auto& [id, position] : initial)
        EXPECT_EQ(panel.slider(id)->GetValue(), position) << id;
    EXPECT_EQ(panel.comboBox(P::designModeId)->GetValue(), "Linear Field Design");
    EXPECT_EQ(panel.comboBox(P::boundaryBehaviorId)->GetValue(), "Free");
    EXPECT_TRUE(panel.checkBox(P::onlyVisibleId)->GetValue());
    EXPECT_FALSE(panel.checkBox(P::eraseConstraintsId)->GetValue());
    canvasImage().save("field-options.png");

    const struct {
        const char* entry;
        int type, sign;
    } types[] = {{"trisector", 2, -1}, {"Wedge", 1, 1}, {"Regular", 0, 0}};
    for (const auto& t : types) {
        choose(panel.comboBox(P::degenerateTypeId), t.entry);
        EXPECT_EQ(field().newElemSingType, t.type) << t.entry;
        EXPECT_EQ(scene().surfaceField->newElementType, t.sign) << t.entry;
    }
    const struct {
        const char* entry;
        int workflow, editing;
    } workflows[] = {{"Editing", 1, 1}, {"Design", 0, 0}, {"Linear Field Design", 2, 0}};
    for (const auto& w : workflows) {
        choose(panel.comboBox(P::designModeId), w.entry);
        EXPECT_EQ(field().designWorkflow, w.workflow) << w.entry;
        EXPECT_EQ(scene().surfaceField->editMode, w.editing) << w.entry;
    }
    // No element is being edited: the slider sets the field's value for new elements.
    for (const auto& [position, lp] : {std::pair{0, -3.0}, {500000, 0.0}, {1000000, 3.0}}) {
        slide(panel.slider(P::lpFactorId), position);
        EXPECT_DOUBLE_EQ(field().newElemLpFactor, lp);
    }
    frame->refreshAllPanels();
    EXPECT_EQ(panel.slider(P::lpFactorId)->GetValue(), 1000000);
    slide(panel.slider(P::eraserRadiusId), 1000000);
    slide(panel.slider(P::deformationId), 0);
    EXPECT_DOUBLE_EQ(field().brushRadius, 1.5);
    EXPECT_DOUBLE_EQ(field().editSize, 0.2);
    click(panel.checkBox(P::rigidId), true);
    EXPECT_TRUE(field().transformCurvesRigidly);

    // The field turns by the difference to the last angle: a quarter of the range is π/2 there and back.
    TetVert* v = scene().tetMesh->vertices[0];
    const QuonMath::Matrix33 before = field().vertexTensors[v];
    slide(panel.slider(P::fieldRotationId), 750000);
    EXPECT_DOUBLE_EQ(field().rotationAngles[0], QuonMath::halfPi);
    const QuonMath::Matrix33 turned = field().vertexTensors[v];
    slide(panel.slider(P::fieldRotationId), 500000);
    EXPECT_LT((field().vertexTensors[v] - before).frobeniusNorm(), 1e-12);
    TensorField3D& f = field();
    rotateTensorsAboutAxis(f, f, f, QuonMath::halfPi);
    EXPECT_LT((field().vertexTensors[v] - turned).frobeniusNorm(), 1e-12);
    rotateTensorsAboutAxis(f, f, f, -QuonMath::halfPi);
    // Each axis keeps its own angle: one never used shows the middle.
    slide(panel.slider(P::fieldRotationId), 750000);
    choose(panel.comboBox(P::rotationAxisId), "Y");
    EXPECT_EQ(field().rotationAxis, 1);
    EXPECT_EQ(panel.slider(P::fieldRotationId)->GetValue(), 500000);

    // The surface view disables the seven volume-only controls.
    const int volumeOnly[] = {P::rigidId,       P::lpFactorId,         P::curveRotationId,
                              P::influenceId,   P::boundaryBehaviorId, P::retainExportId,
                              P::rotationAxisId};
    choose(frame->visPanel->viewModeBox, "Shaded");
    for (int id : volumeOnly)
        EXPECT_FALSE(wxWindow::FindWindowById(id, &panel)->IsEnabled()) << id;
    choose(frame->visPanel->viewModeBox, "Shaded Tets");
    for (int id : volumeOnly)
        EXPECT_TRUE(wxWindow::FindWindowById(id, &panel)->IsEnabled()) << id;
}

TEST_F(OptionPanes, FieldOptionsButtonsRunTheDesignOperationsOnTheEditedField)
{
    ASSERT_TRUE(startProgram());
    wxTensorPanel3D& panel = *frame->tensPanel;
    auto button = [&](int id) { return wxWindow::FindWindowById(id, &panel); };
    // "Detect Field Topology" traces the start-up field's degenerate curves.
    click(button(1119));
    const size_t curves = field().degenerateCurves().degenCurveTracer->curves.size();
    ASSERT_GT(curves, 0u);
    TetVert* v = scene().tetMesh->vertices[0];
    field().vertexTensors[v] = QuonMath::Matrix33(1, 0, 0, 0, -1, 0, 0, 0, 0);
    const QuonMath::Matrix33 before = field().vertexTensors[v];

    // Unreadable entries smooth with weight 0 and no step, and show what was read.
    panel.smoothWeightText->SetValue("abc");
    panel.smoothIterationsText->SetValue("2.7");
    click(button(1116));
    EXPECT_EQ(panel.smoothWeightText->GetValue(), "0.0000");
    EXPECT_EQ(panel.smoothIterationsText->GetValue(), "0");
    EXPECT_EQ((field().vertexTensors[v] - before).frobeniusNorm(), 0.0);
    panel.smoothWeightText->SetValue("1.0");
    panel.smoothIterationsText->SetValue("3");
    click(button(1116));
    EXPECT_GT((field().vertexTensors[v] - before).frobeniusNorm(), 1e-6);

    // "Clear All" in a surface view clears only the surface field's elements; in the volume view the field's.
    TempFolder folder;
    const std::string obj = folder.write("p.obj", "v -0.5 0 0\nv 0 0.25 0\nv 0.5 0 0.25\nl 1 2 3\n");
    ASSERT_TRUE(importObjPolylines(obj.c_str(), field()));
    BoundSurfTensorField& surface = *scene().surfaceField;
    surface.elements.add(new TensorElem2D(surface.mesh->triangles[0], TensorElem2D::wedge, 0.2, 0.2, 0.1));
    choose(frame->visPanel->viewModeBox, "Shaded");
    click(button(1113));
    EXPECT_TRUE(surface.elements.empty());
    EXPECT_EQ(field().curveElements.size(), 1u);
    // "Clear Detected Topology" acts on the volume only.
    click(button(1150));
    EXPECT_EQ(field().degenerateCurves().degenCurveTracer->curves.size(), curves);
    choose(frame->visPanel->viewModeBox, "Shaded Tets");
    click(button(1150));
    EXPECT_TRUE(field().degenerateCurves().degenCurveTracer->curves.empty());
    EXPECT_EQ(field().pickedDegeneratePoint, nullptr);
    click(button(1113));
    EXPECT_TRUE(field().curveElements.empty());

    // A second trace while the first runs is refused.
    {
        ConsoleCapture console;
        click(button(1181));
        click(button(1181));
        EXPECT_TRUE(console.contains("Identical thread running for this object. Retry when finished."));
    }
    // Clearing the field waits for the trace its worker runs over the tensors.
    click(button(1147));
    EXPECT_FALSE(field().streamTracer->busy);
    EXPECT_EQ(field().vertexTensors[v].frobeniusNorm(), 0.0);
}

TEST_F(OptionPanes, ShowTensorElementsDrawsTheLoadedCurveElementsWithTheirConstraints)
{
    ASSERT_TRUE(startProgram());
    command(2004);
    click(curveBox(2371), false);
    // The element file: two curves across the ball, one with an orientation constraint.
    TempFolder folder;
    const std::string obj =
        folder.write("p.obj", "v -0.8 -0.3 0\nv 0 0.2 0.1\nv 0.8 -0.2 0\nv -0.5 0.6 0\nv 0.5 0.7 0\nl 1 2 3\nl 4 5\n");
    ASSERT_TRUE(importObjPolylines(obj.c_str(), field()));
    TensorCurveElem* first = field().curveElements[0];
    first->addOConst(first->curve->head->next->next);
    const std::string elements = folder.path("fixture.tensElem3d");
    ASSERT_TRUE(writeTensElem3dFile(elements.c_str(), field()));
    clearDesignElements(field(), field(), field(), field().degenerateCurves(), field(), field());

    const CanvasImage before = nextFrame();
    commandWithFile(1122, elements);
    ASSERT_EQ(field().curveElements.size(), 2u);
    click(visBox(1099), true);
    EXPECT_TRUE(field().showTensorElements);
    field().currentCurveElem = field().curveElements[0];
    field().showOrientConstraints = true;
    PainterRecord record;
    scene().painter->recorder = &record;
    scene().painter->layerDirty[2] = true;
    const CanvasImage shown = nextFrame();
    scene().painter->recorder = nullptr;
    shown.save("design-elements.png");
    // Yellow point spheres along both curves, the constraint's handles and arrows.
    EXPECT_GT(record.spheres.size(), 10u);
    EXPECT_EQ(record.arrows.size(), 6u * field().curveElements[0]->oConstList().size());
    auto yellowish = [](const CanvasImage& image) {
        return std::count_if(image.pixels.begin(), image.pixels.end(), [](uint32_t p) {
            return (p >> 16 & 0xff) > 180 && (p >> 8 & 0xff) > 180 && (p & 0xff) < 100;
        });
    };
    EXPECT_GT(yellowish(shown), yellowish(before) + 200);
    // Unticking gives the view without elements back.
    click(visBox(1099), false);
    EXPECT_EQ(nextFrame().differingPixels(before), 0);
}

TEST_F(OptionPanes, TextFieldReadersTakeWholeNumbersInTheCLocale)
{
    ASSERT_TRUE(startProgram());
    wxTextCtrl* text = frame->tensPanel->smoothWeightText;
    // Under a locale with a decimal comma the field still reads and shows a point.
    const std::string oldLocale = std::setlocale(LC_NUMERIC, nullptr);
    const bool german = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    const struct {
        const char* text;
        double value;
        const char* shown;
    } doubles[] = {{"2.5", 2.5, "2.5000"},         {"3", 3.0, "3.0000"},     {"0.123456", 0.123456, "0.1235"},
                   {" -1e2", -100.0, "-100.0000"}, {"abc", 0.0, "0.0000"},   {"", 0.0, "0.0000"},
                   {"2.5 ", 0.0, "0.0000"},        {"1e400", 0.0, "0.0000"}, {"2,5", 0.0, "0.0000"}};
    for (const auto& d : doubles) {
        text->SetValue(d.text);
        EXPECT_EQ(readTextCtrlDouble(text), d.value) << d.text;
        EXPECT_EQ(text->GetValue(), d.shown) << d.text;
    }
    // Reading again returns the rounded value.
    EXPECT_EQ(readTextCtrlDouble(text), 0.0);
    text->SetValue("0.123456");
    readTextCtrlDouble(text);
    EXPECT_EQ(readTextCtrlDouble(text), 0.1235);
    std::setlocale(LC_NUMERIC, oldLocale.c_str());
    if (!german)
        GTEST_LOG_(INFO) << "de_DE.UTF-8 is not installed; the C-locale case ran under " << oldLocale;

    wxTextCtrl* count = frame->tensPanel->smoothIterationsText;
    const struct {
        const char* text;
        int32_t value;
        const char* shown;
    } integers[] = {{"12", 12, "12"},
                    {"3.5", 0, "0"},
                    {"2.7", 0, "0"},
                    {"-7", -7, "-7"},
                    {"abc", 0, "0"},
                    {"", 0, "0"},
                    {"2147483647", 2147483647, "2147483647"},
                    {"2147483648", 0, "0"}};
    for (const auto& i : integers) {
        count->SetValue(i.text);
        EXPECT_EQ(wxTensorPanel3D::readTextCtrlLong(count), i.value) << i.text;
        EXPECT_EQ(count->GetValue(), i.shown) << i.text;
    }
}

// "Trace Streamtubes" in the "Streamtubes" view: once the run ends the view shows the traced
// lines as grey tubes without a further event from the user.
TEST_F(OptionPanes, TracedStreamtubesAreShownGreyWhenTheRunEnds)
{
    ASSERT_TRUE(startProgram());
    choose(frame->visPanel->viewModeBox, "Streamtubes");
    HyperstreamlineTracer& tracer = *field().streamTracer;
    std::atomic<bool> ended{false};
    const std::function<void()> repaint = tracer.runEnded;
    tracer.runEnded = [&] {
        ended = true;
        repaint();
    };
    const auto grey = [](const CanvasImage& image) {
        return std::count_if(image.pixels.begin(), image.pixels.end(), [](uint32_t p) {
            const uint32_t r = p >> 16 & 0xff, g = p >> 8 & 0xff, b = p & 0xff;
            return r == g && g == b && r > 0x10 && r < 0xf0;
        });
    };
    click(wxWindow::FindWindowById(1181, frame->tensPanel));
    ASSERT_TRUE(pumpUntil([&] { return ended.load(); }, 120));
    ASSERT_GT(tracer.readPublishedLines().size(), 0u);
    EXPECT_TRUE(pumpUntil([&] { return grey(canvasImage()) > 2000; }));
    // The picture of a frame begun after the run: one painted while the worker was still
    // publishing lines shows only some of them, a different set from run to run.
    nextFrame().save("streamtubes-traced.png");
    tracer.runEnded = repaint;
}

// The volume design from the user's side: the alternative mouse scheme, Mode "Design", a curve
// sketched with Shift held on the cut plane, then "Fill in Remaining Field". At the start-up cut
// plane the curve lies in front of the mesh: the field is kept and the console says why. With the
// plane through the middle the solve is reported and the glyphs show the designed field.
TEST_F(OptionPanes, FillInRemainingFieldSolvesTheSketchedDesignAndShowsIt)
{
    ASSERT_TRUE(startProgram());
    wxCommandEvent scheme(wxEVT_MENU, 1131);
    scheme.SetInt(1);
    frame->GetEventHandler()->ProcessEvent(scheme);
    ASSERT_EQ(programUiMode, 1);
    command(wxQuonGUI::showPaneFirstId + 10);
    pump();
    wxTensorPanel3D& panel = *frame->tensPanel;
    choose(dynamic_cast<wxComboBox*>(wxWindow::FindWindowById(wxTensorPanel3D::designModeId, &panel)), "Design");
    ASSERT_EQ(field().designWorkflow, 0);
    click(visBox(1100), true);

    // A Shift drag across the view, between the window pixels (top-left origin) of two points.
    wxWindow* canvas = frame->canvas;
    const auto sketch = [&] {
        const int height = canvas->GetClientSize().y;
        const wxPoint a = project(-0.6, -0.2, 0.0), b = project(0.6, 0.3, 0.0);
        key(canvas, WXK_SHIFT);
        mouse(canvas, wxEVT_LEFT_DOWN, a.x, height - a.y);
        key(canvas, WXK_SHIFT, wxEVT_KEY_UP);
        for (int i = 1; i <= 4; ++i)
            mouse(canvas, wxEVT_MOTION, a.x + (b.x - a.x) * i / 4, height - (a.y + (b.y - a.y) * i / 4), Held::left);
        mouse(canvas, wxEVT_LEFT_UP, b.x, height - b.y);
        EXPECT_EQ(field().curveElements.size(), 1u);
    };
    wxWindow* fillIn = wxWindow::FindWindowById(1114, &panel);

    sketch();
    const CanvasImage sketched = nextFrame();
    const std::vector<QuonMath::Matrix33> sketchedField = field().vertexTensors.values;
    {
        ConsoleCapture console;
        click(fillIn);
        pump();
        EXPECT_TRUE(console.contains("No vertex is constrained by a design element")) << console.text();
        // Where the user looks, with what to do.
        EXPECT_EQ(frame->GetStatusBar()->GetStatusText(0),
                  "No vertex is constrained by a design element: the field is left as it is. Move the cut plane "
                  "into the mesh (TetMesh Options, Cut Plane) and sketch a curve on it first.");
    }
    for (size_t i = 0; i < sketchedField.size(); ++i)
        ASSERT_EQ((field().vertexTensors.values[i] - sketchedField[i]).frobeniusNorm(), 0.0) << i;
    EXPECT_EQ(canvasImage().differingPixels(sketched), 0);
    click(wxWindow::FindWindowById(1113, &panel));

    // The sketch plane is the cut plane: through the middle of the mesh.
    slide(frame->tetPanel->cutSlider, 500000);
    ASSERT_EQ(scene().tetMesh->cutOffset, 0.0);
    const CanvasImage before = nextFrame();
    sketch();
    ConsoleCapture console;
    click(fillIn);
    EXPECT_TRUE(console.contains("Solve: "));
    long designed = 0;
    for (const TetVert* v : scene().tetMesh->vertices)
        designed += field().vertexTensors[v].frobeniusNorm() > 1e-6;
    EXPECT_GT(designed, static_cast<long>(scene().tetMesh->vertices.size()) / 2);
    const CanvasImage solved = canvasImage();
    solved.save("fill-in-remaining-field.png");
    EXPECT_GT(solved.differingPixels(before), 2000);
    programUiMode = 0;
}
