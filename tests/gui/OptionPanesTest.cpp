#include "gui/ProgramHarness.h"
#include "gui/PanelClicks.h"

#include "Fields/BoundSurfTensorField.h"
#include "Fields/TensorField3D.h"
#include "OpenGL/Scene.h"
#include "ShapeObjects/TetMesh.h"
#include "support/ConsoleCapture.h"

#include <GL/glu.h>
#include <wx/aui/framemanager.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/radiobut.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>

namespace {

constexpr uint32_t background = 0xffffffu;

// Pixels that differ between two images of one size.
long differingPixels(const CanvasImage& a, const CanvasImage& b)
{
    long n = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i)
        n += a.pixels[i] != b.pixels[i];
    return n;
}

} // namespace

class OptionPanes : public ProgramTest {
protected:
    Scene& scene() { return *frame->canvas->scene; }
    TensorField3D& field() { return *scene().field; }

    wxCheckBox* visBox(int id) { return frame->visPanel->checkBox(id); }
    wxCheckBox* curveBox(int id) { return dynamic_cast<wxCheckBox*>(wxWindow::FindWindowById(id, frame->degenerateCurvePanel)); }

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
    EXPECT_EQ(differingPixels(nextFrame(), startUp), 0);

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
    for (int kind = 0; kind < 3; ++kind) {
        choose(frame->visPanel->glyphKindBox, glyphKindChoices[kind]);
        EXPECT_EQ(field().glyphKind, kind);
        PainterRecord record;
        scene().painter->recorder = &record;
        scene().painter->layerDirty[1] = true;
        const CanvasImage glyphs = nextFrame();
        scene().painter->recorder = nullptr;
        EXPECT_GT(record.glyphs.size(), 100u) << kind;
        EXPECT_GT(differingPixels(glyphs, axes), 5000) << kind;
        glyphs.save("glyphs-" + glyphKindChoices[kind].Lower().ToStdString() + ".png");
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

TEST_F(OptionPanes, CoefficientSpinsEditTheLinearFieldAndItsCurves)
{
    ASSERT_TRUE(startProgram());
    wxLinearTensFldParamterAndGlyphsPanel& panel = *frame->fieldDesignPanel;
    const CanvasImage before = canvasImage();
    field().pickState = 1;
    wxSpinCtrlDouble* m01 = dynamic_cast<wxSpinCtrlDouble*>(wxWindow::FindWindowById(1165, &panel));
    ASSERT_TRUE(m01);
    spin(m01, 0.5);
    EXPECT_EQ(field().linCoeffs[4], 0.5);
    EXPECT_EQ(panel.mirroredTexts[1][0]->GetLabel(), "0.5000");
    EXPECT_EQ(field().pickState, -1);
    EXPECT_EQ(frame->linearFieldDisplay->elementTexts[6][0]->GetLabel(), "0.50000000");
    EXPECT_GT(differingPixels(nextFrame(), before), 1000);

    // A spin's text holds four decimals, so the value survives its re-reading.
    spin(m01, 0.12345);
    EXPECT_EQ(m01->GetTextValue(), "0.1235");
    EXPECT_EQ(field().linCoeffs[4], 0.1235);
}

TEST_F(OptionPanes, TetrahedronButtonsRoundTripAndRadiosStayExclusive)
{
    ASSERT_TRUE(startProgram());
    wxLinearTensFldParamterAndGlyphsPanel& panel = *frame->fieldDesignPanel;
    const double unit[4][3] = {{-1, -1, -1}, {1, 1, -1}, {1, -1, 1}, {-1, 1, 1}};
    const struct {
        int id;
        double factor;
    } steps[] = {{4025, 1}, {4024, 10}, {4073, 1}, {4024, 10}, {4073, 1}};
    for (const auto& step : steps)  {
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
    EXPECT_TRUE(field().showOldDegenerateCurves);
    EXPECT_TRUE(scene().surfaceField->showSingularities);
    click(curveBox(2359), true);
    EXPECT_FALSE(field().showOldDegenerateCurves);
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
    const unsigned curves = field().degenCurveTracer->curves.size();
    EXPECT_GT(curves, 0u);
    click(detect);
    EXPECT_EQ(field().degenCurveTracer->curves.size(), curves);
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
    const std::array<double, 20> defaults = {2, -1, -1, 0.5, 0, 0.5, -1, 0, 1, 0, 0, 0.3, -1, 2, -1, 0, 0.5, 1, 0, 0};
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
