// The "Mode Surface Vis Options" pane on the real frame: its start-up state, the mode surface
// drawn through it, the slider and spin routes of the mode, the quad-mesh partners, the range
// fields, the spins that change nothing visible, the Veronese painter switches while that view has
// no painter, and the refresh, which maps the model back and raises no event.

#include "gui/PanelClicks.h"
#include "gui/ProgramHarness.h"

#include "Fields/LinearFieldPipeline.h"
#include "Fields/SameFramePoints.h"
#include "Fields/TensorField3D.h"
#include "OpenGL/OGLShaderPainter.h"
#include "OpenGL/Scene.h"
#include "OpenGL/VeroneseManifoldScene.h"
#include "gui/PanelSupport.h"
#include "gui/wxModeVisPanel.h"
#include "support/ConsoleCapture.h"

#include <wx/aui/framemanager.h>
#include <wx/checkbox.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>

namespace {

constexpr int modePaneCommand = 2007;

class ModeVisPane : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(startProgram());
        command(modePaneCommand);
        ASSERT_TRUE(frame->auiManager->GetPane("modeVisPanel").IsShown());
        panel = frame->modeVisPanel;
    }

    Scene& scene() { return *frame->canvas->scene; }
    TensorField3D& field() { return *scene().field; }
    wxCheckBox* box(int id) { return panel->checkBoxes.at(id); }

    CanvasImage nextFrame()
    {
        const int shown = frame->canvas->framesShown();
        scene().redraw();
        EXPECT_TRUE(pumpUntil([&] { return frame->canvas->framesShown() > shown; }));
        return canvasImage();
    }

    wxModeVisPanel* panel = nullptr;
};

} // namespace

TEST_F(ModeVisPane, StartsWithTheModelsSetUpValues)
{
    EXPECT_EQ(panel->checkBoxes.size(), 65u);
    EXPECT_EQ(panel->modeSlider->GetValue(), 500000);
    EXPECT_EQ(panel->t2BarThetaSlider->GetValue(), 500000);
    const std::set<int> checked = {4083, 4095, 4040, 4035, 4034, 4006, 4007, 4012, 4003, 4104, 1133};
    for (const auto& [id, checkBox] : panel->checkBoxes)
        EXPECT_EQ(checkBox->GetValue(), checked.count(id) == 1) << "check box " << id;
    EXPECT_EQ(panel->tetFaceSpin->GetValue(), 1);
    EXPECT_DOUBLE_EQ(panel->transAlphaSpin->GetValue(), 0.3);
    // Labels as the pane shows them, trailing blanks kept.
    EXPECT_EQ(box(4099)->GetLabel(), "Show picked points IBFV plane ");
    EXPECT_EQ(box(4072)->GetLabel(), "Show Trans Tet Face ");
    // Spins show four decimals.
    EXPECT_EQ(panel->modeSpin->GetDigits(), 4u);
    EXPECT_EQ(panel->pickSpins[0]->GetTextValue(), "0.4271");
}

TEST_F(ModeVisPane, ShowModeSurfaceAllDrawsTheSurfaceInsideTheMesh)
{
    // The view without the start-up curves is the background.
    field().showNewDegenerateCurves = false;
    markAllLayers(scene());
    const CanvasImage bare = nextFrame();
    ASSERT_EQ(bare.countOtherThan(background), 0);

    // The surface of mode 0.5, through the pane's slider.
    slide(panel->modeSlider, 750000);
    ConsoleCapture console;
    const int shown = frame->canvas->framesShown();
    click(box(4015), true);
    EXPECT_TRUE(field().showModeSurface);
    // The handler repaints before it returns: the surface is built by that paint.
    EXPECT_GT(frame->canvas->framesShown(), shown);
    EXPECT_NE(field().mode_surface_tracer, nullptr);
    EXPECT_TRUE(console.contains("Extracting Mode Surface Para took "));
    const CanvasImage surface = canvasImage();
    surface.save("mode-surface-pane.png");
    EXPECT_GT(surface.differingPixels(bare), 5000);
    EXPECT_NE(surface.at(surface.width / 2, surface.height / 2), background);

    click(box(4015), false);
    EXPECT_FALSE(field().showModeSurface);
    EXPECT_EQ(nextFrame().countOtherThan(background), 0);
}

// "Show MS inside TET Wire" outlines the surfaces inside the tetrahedron in black, for one and for
// two surfaces, without the painter's wire frame of every surface.
TEST_F(ModeVisPane, InsideTetWireOutlinesTheSurfacesInsideTheTetrahedron)
{
    field().showNewDegenerateCurves = false;
    scene().painter->showWireframe = false;
    slide(panel->modeSlider, 750000);
    const auto black = [](const CanvasImage& image) {
        return std::count(image.pixels.begin(), image.pixels.end(), 0u);
    };
    for (int surfaces : {4016, 4093}) {
        click(box(surfaces), true);
        const CanvasImage filled = nextFrame();
        ASSERT_GT(filled.countOtherThan(background), 5000) << surfaces;

        click(box(4082), true);
        EXPECT_TRUE(field().showModeSurfaceInTetWire);
        const CanvasImage wire = nextFrame();
        if (surfaces == 4016)
            wire.save("mode-surface-inside-tet-wire.png");
        EXPECT_GT(black(wire), black(filled) + 500) << surfaces;
        // The lines lie on the surface: beyond it only its silhouette's edge pixels change.
        long outside = 0;
        for (size_t i = 0; i < wire.pixels.size(); ++i)
            outside += filled.pixels[i] == background && wire.pixels[i] != background;
        EXPECT_LT(outside, wire.differingPixels(filled) / 5) << surfaces;

        click(box(4082), false);
        EXPECT_EQ(nextFrame().differingPixels(filled), 0) << surfaces;
        click(box(surfaces), false);
    }
}

namespace {

// Whether a lit pixel is a shade of the colour: the light scales every channel alike (clamped at
// 255), so zero channels stay zero, equal ones equal and the order of the others is kept.
bool isShadeOf(uint32_t pixel, const QuonMath::Vector3& color)
{
    const int p[3] = {static_cast<int>(pixel >> 16 & 0xff), static_cast<int>(pixel >> 8 & 0xff),
                      static_cast<int>(pixel & 0xff)};
    for (int i = 0; i < 3; ++i) {
        if (color[i] == 0.0 && p[i] > 2)
            return false;
        for (int j = 0; j < 3; ++j)
            if ((color[i] == color[j] && std::abs(p[i] - p[j]) > 2) || (color[i] > color[j] && p[i] < p[j]))
                return false;
    }
    return p[0] + p[1] + p[2] > 0;
}

} // namespace

// With "use Predefined Color" on, the surface drawn in uniform colour mode takes the first colour of
// the set the mode's sign selects; with it off a change of sign keeps the colour.
TEST_F(ModeVisPane, UniformSurfaceTakesThePredefinedColourOfTheModesSign)
{
    field().showNewDegenerateCurves = false;
    field().modeUseNormalColor = false;
    field().modeUseUniformColor = true;
    click(box(4015), true);
    const auto& S = field().modeColorSets;
    const struct {
        int position;
        bool predefined;
        QuonMath::Vector3 color;
        const char* screenshot;
    } cases[] = {{750000, true, S[0], "mode-colour-positive.png"},
                 {250000, true, S[2], "mode-colour-negative.png"},
                 {750000, false, S[2], nullptr}};
    for (const auto& c : cases) {
        click(box(4095), c.predefined);
        slide(panel->modeSlider, c.position);
        const CanvasImage image = nextFrame();
        if (c.screenshot)
            image.save(c.screenshot);
        long surface = 0;
        long shaded = 0;
        for (uint32_t p : image.pixels)
            if (p != background) {
                ++surface;
                shaded += isShadeOf(p, c.color);
            }
        EXPECT_GT(surface, 5000) << c.position;
        EXPECT_GT(shaded, surface * 95 / 100) << c.position << " predefined " << c.predefined;
    }
}

TEST_F(ModeVisPane, SliderPositionsMapOntoTheModeAndItsSpin)
{
    const struct {
        int position;
        double mode;
        const char* text;
    } cases[] = {{1, 1.0 / 500000 - 1.0, "-1.0000"},
                 {1000000, 1.0, "1.0000"},
                 {500000, 0.0, "0.0000"},
                 {625000, 0.25, "0.2500"}};
    for (const auto& c : cases) {
        slide(panel->modeSlider, c.position);
        EXPECT_DOUBLE_EQ(field().modeValue, c.mode) << c.position;
        EXPECT_EQ(panel->modeSpin->GetTextValue(), c.text) << c.position;
    }
    slide(panel->t2BarThetaSlider, 250000);
    EXPECT_DOUBLE_EQ(field().t2BarTheta, -0.5);
    EXPECT_EQ(panel->t2BarThetaSpin->GetTextValue(), "-0.5000");
}

// No cached layer depends on the mode or the angle: a step of either slider leaves every layer
// clean, and its frame (the start-up curves, glyphs and the mode surface of the new mode) equals
// the frame with every layer drawn anew.
TEST_F(ModeVisPane, SliderStepKeepsTheCachedLayers)
{
    field().showTensorGlyphs = true;
    click(box(4015), true);
    const struct {
        wxSlider* slider;
        int position;
    } steps[] = {{panel->modeSlider, 760000}, {panel->modeSlider, 250000}, {panel->t2BarThetaSlider, 700000}};
    for (const auto& step : steps) {
        scene().painter->layerDirty.fill(false);
        const int shown = frame->canvas->framesShown();
        slide(step.slider, step.position);
        EXPECT_GT(frame->canvas->framesShown(), shown) << step.position;
        for (bool dirty : scene().painter->layerDirty)
            EXPECT_FALSE(dirty) << step.position;
        const CanvasImage kept = canvasImage();
        markAllLayers(scene());
        const CanvasImage drawn = nextFrame();
        EXPECT_GT(drawn.countOtherThan(background), 5000) << step.position;
        EXPECT_EQ(kept.differingPixels(drawn), 0) << step.position;
    }
}

// The spin forgets the picked mid point and says so; the slider route leaves both.
TEST_F(ModeVisPane, ModeSpinMovesTheSliderAndForgetsThePickedMidPoint)
{
    field().midPointState = 1;
    {
        ConsoleCapture console;
        slide(panel->modeSlider, 625000);
        EXPECT_EQ(field().midPointState, 1);
        EXPECT_FALSE(console.contains("Mode Surface at mode:"));
    }
    slide(panel->modeSlider, 500000);
    ConsoleCapture console;
    spin(panel->modeSpin, 0.25);
    EXPECT_DOUBLE_EQ(field().modeValue, 0.25);
    EXPECT_EQ(panel->modeSlider->GetValue(), 625000);
    EXPECT_TRUE(console.contains("Mode Surface at mode:0.250000"));
    EXPECT_EQ(field().midPointState, -1);
    // "use Predefined Color" is on: the colour set of a positive mode, its first colour shown.
    const QuonMath::Vector3 first = field().modeColorSets[0];
    for (int i = 0; i < 3; ++i)
        EXPECT_DOUBLE_EQ(panel->colorSpins[i]->GetValue(), first[i]) << i;

    // With it off the colour spins keep what they show; a colour spin writes the uniform colour.
    click(box(4095), false);
    spin(panel->modeSpin, -0.5);
    for (int i = 0; i < 3; ++i)
        EXPECT_DOUBLE_EQ(panel->colorSpins[i]->GetValue(), first[i]) << i;
    spin(panel->colorSpins[1], 0.7);
    EXPECT_EQ(field().modeColors[0], QuonMath::Vector3(first.x, 0.7, first.z));
}

TEST_F(ModeVisPane, ExactlyOneQuadMeshSwitchIsOn)
{
    const struct {
        int id;
        bool value;
        bool quadMesh;
    } cases[] = {{4040, false, false}, {4078, false, true}, {4078, true, false}, {4040, true, true}};
    for (const auto& c : cases) {
        click(box(c.id), c.value);
        EXPECT_EQ(field().useQuadMesh, c.quadMesh) << c.id << " " << c.value;
        EXPECT_EQ(field().useLevelsetsQuadMesh, !c.quadMesh) << c.id << " " << c.value;
        EXPECT_EQ(box(4040)->GetValue(), c.quadMesh);
        EXPECT_EQ(box(4078)->GetValue(), !c.quadMesh);
    }
}

TEST_F(ModeVisPane, AllDisablesBothRangeFields)
{
    click(box(4057), true);
    EXPECT_TRUE(field().sameFramePoints().sameFrameAll);
    EXPECT_FALSE(panel->sameFrameFirstText->IsEnabled());
    EXPECT_FALSE(panel->sameFrameLastText->IsEnabled());
    click(box(4057), false);
    EXPECT_TRUE(panel->sameFrameFirstText->IsEnabled());
    EXPECT_TRUE(panel->sameFrameLastText->IsEnabled());

    // The field reads the range through the pane, which rewrites it with four decimals.
    panel->sameFrameFirstText->ChangeValue("2.9");
    EXPECT_DOUBLE_EQ(field().panelText.sameFrameFirst(), 2.9);
    EXPECT_EQ(panel->sameFrameFirstText->GetValue(), "2.9000");
}

// The pick spins only hold a direction, the face spin only the face: no repaint, no layer flag.
TEST_F(ModeVisPane, PickAndFaceSpinsPaintNothing)
{
    const double mode = field().modeValue;
    scene().painter->layerDirty.fill(false);
    const int shown = frame->canvas->framesShown();
    spin(panel->pickSpins[0], 0.5);
    spin(panel->pickSpins[2], -0.1);
    panel->tetFaceSpin->SetValue(3);
    wxSpinEvent event(wxEVT_SPINCTRL, panel->tetFaceSpin->GetId());
    event.SetEventObject(panel->tetFaceSpin);
    event.SetPosition(3);
    panel->tetFaceSpin->GetEventHandler()->ProcessEvent(event);
    pump();
    EXPECT_EQ(field().selectedTetFace, 3);
    EXPECT_EQ(frame->canvas->framesShown(), shown);
    for (bool dirty : scene().painter->layerDirty)
        EXPECT_FALSE(dirty);
    EXPECT_EQ(field().modeValue, mode);
}

// Never shown, the Veronese view has no painter: its switches go to the main painter alone; once it
// has one, both painters take them.
TEST_F(ModeVisPane, LicNoiseAndWireFrameReachTheVeronesePainterOnlyWhereItExists)
{
    VeroneseManifoldScene& veronese = *frame->veroneseCanvas->scene;
    ASSERT_EQ(veronese.painter, nullptr);
    click(box(1133), false);
    click(box(1088), true);
    EXPECT_FALSE(scene().painter->coloredLicNoise);
    EXPECT_TRUE(scene().painter->showWireframe);
    EXPECT_FALSE(box(1133)->GetValue());
    EXPECT_TRUE(box(1088)->GetValue());

    ASSERT_TRUE(veronese.makeCurrent());
    ASSERT_NE(veronese.painter, nullptr);
    click(box(1133), true);
    click(box(1088), false);
    EXPECT_TRUE(veronese.painter->coloredLicNoise);
    EXPECT_FALSE(veronese.painter->showWireframe);
    EXPECT_TRUE(scene().painter->coloredLicNoise);
    EXPECT_FALSE(scene().painter->showWireframe);
}

// Each check box ends with the refresh, the glyph, tube and arrow layers stale and a repaint; the
// timed ones print their time on the wall clock.
TEST_F(ModeVisPane, CheckBoxesEndWithARepaintAndTimeTheirWork)
{
    const struct {
        int id;
        const char* message;
    } cases[] = {{4028, "Extracting Mode Surface Edge Interection took "},
                 {4032, "Extracting Mode Surface Face Interection took "},
                 {4027, "Extracting Mode Surface Para took "},
                 {4036, nullptr}};
    for (const auto& c : cases) {
        scene().painter->layerDirty.fill(false);
        const int shown = frame->canvas->framesShown();
        ConsoleCapture console;
        click(box(c.id), true);
        EXPECT_GT(frame->canvas->framesShown(), shown) << c.id;
        if (c.message) {
            const std::string text = console.text();
            const size_t at = text.find(c.message);
            ASSERT_NE(at, std::string::npos) << c.id;
            // A time in seconds, however long the machine's load made it.
            const size_t number = at + std::string(c.message).size();
            size_t length = 0;
            EXPECT_GE(std::stod(text.substr(number), &length), 0.0) << c.id;
            EXPECT_EQ(text.compare(number + length, 10, " seconds.\n"), 0) << text;
        }
    }
    EXPECT_TRUE(field().nonrepeat);
    EXPECT_TRUE(field().showComplexBoundaries);
}

TEST_F(ModeVisPane, RefreshMapsTheModelBackAndRaisesNoEvent)
{
    int events = 0;
    const auto count = [&](wxEvent& event) {
        ++events;
        event.Skip();
    };
    panel->Bind(wxEVT_CHECKBOX, count);
    panel->Bind(wxEVT_SCROLL_CHANGED, count);
    panel->Bind(wxEVT_SCROLL_THUMBTRACK, count);
    panel->Bind(wxEVT_SPINCTRLDOUBLE, count);
    panel->Bind(wxEVT_SPINCTRL, count);

    const struct {
        double mode;
        int position;
    } cases[] = {{0.3, 650000}, {-1.0, 1}, {1.0 - 1e-6, 999999}};
    for (const auto& c : cases) {
        field().modeValue = c.mode;
        panel->refresh();
        EXPECT_EQ(panel->modeSlider->GetValue(), c.position) << c.mode;
    }
    // Every switch the opposite way: the boxes follow, but those refresh leaves alone.
    field().showModeSurfaceInTet = true;
    field().useQuadMesh = false;
    field().showM1Sign = false;
    field().showTangent = true;
    scene().tetMesh->showIntersectionTet = true;
    scene().painter->coloredLicNoise = false;
    scene().transparencyAlpha = 0.8;
    field().selectedTetFace = 4;
    const double spinMode = panel->modeSpin->GetValue();
    panel->refresh();
    pump();
    EXPECT_TRUE(box(4016)->GetValue());
    EXPECT_FALSE(box(4040)->GetValue());
    EXPECT_FALSE(box(4012)->GetValue());
    EXPECT_FALSE(box(4029)->GetValue());
    EXPECT_TRUE(box(2412)->GetValue());
    EXPECT_FALSE(box(1133)->GetValue());
    EXPECT_DOUBLE_EQ(panel->transAlphaSpin->GetValue(), 0.8);
    EXPECT_EQ(panel->tetFaceSpin->GetValue(), 4);
    EXPECT_EQ(panel->modeSpin->GetValue(), spinMode);
    EXPECT_EQ(events, 0);
}

// A field whose T22 is zero everywhere (the T11 row the negative of the T00 row) defeats the
// complex-boundary sampling behind "Show Quad Vertices": the failure is reported, its list stays
// empty and the program goes on.
TEST_F(ModeVisPane, QuadVerticesOfAFieldTheSamplingCannotDoLeaveTheListEmpty)
{
    for (int k = 0; k < 4; ++k)
        field().linCoeffs(3, k) = -field().linCoeffs(0, k);
    analyzeLinearField(field());
    ConsoleCapture console;
    click(box(4016), true);
    click(box(4020), true);
    EXPECT_TRUE(field().showQuadVertices);
    EXPECT_TRUE(field().complexBoundaryVerts.empty());
    EXPECT_TRUE(console.contains("sampling complex boundary goes wrong, eigenvalues of the normal tensor coincide"));
    // Caught where it happened: no report of an escaped exception.
    EXPECT_FALSE(console.contains("an action failed and was abandoned"));
    const CanvasImage after = nextFrame();
    EXPECT_GT(after.countOtherThan(background), 0);
}
