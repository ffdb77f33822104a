/*
 * These are GUI tests that drive the program's main canvas with synthetic wheel, key and mouse
 * events. After each input they check the scene's state, the console and status text, or the
 * pixels of the drawn canvas. Tests on MainView start the program themselves. The MainViewInput
 * fixture starts it in SetUp and keeps the canvas and scene pointers for the test body. Redraws
 * arrive later through the event loop, so many checks first note framesShown and then pump until a
 * later frame exists. Tests that switch programUiMode to 1 set it back to 0 before they end.
 */
#include "Fields/DegenerateCurvesState.h"
#include "gui/CanvasInput.h"
#include "gui/ProgramHarness.h"

#include "Fields/BoundSurfTensorField.h"
#include "Fields/DegenCurveTracer.h"
#include "Fields/DegenCurveTreeFinder.h"
#include "Fields/DegeneratePoint.h"
#include "Fields/DesignOperations.h"
#include "Fields/ModeSlider.h"
#include "Fields/SelectedElement.h"
#include "Fields/TensorCurveElem.h"
#include "Fields/TensorElem2D.h"
#include "Fields/TensorField3D.h"
#include "OpenGL/OGLShaderPainter.h"
#include "OpenGL/PickGeometry.h"
#include "OpenGL/ProgramState.h"
#include "OpenGL/Scene.h"
#include "ShapeObjects/TetMesh.h"
#include "ShapeObjects/TriMesh.h"
#include "ShapeObjects/Triangle.h"
#include "ShapeObjects/Vertex.h"
#include "gui/ConsolePane.h"

#include <GL/glu.h>
#include <wx/checkbox.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

using MainView = ProgramTest;
using QuonMath::Vector3;

TEST_F(MainView, FirstPaintShowsTheBackgroundAndShownTetsCoverItsMiddle)
{
    ASSERT_TRUE(startProgram());
    CanvasImage image = canvasImage();
    // The image has the canvas's client size, so image coordinates and window coordinates address
    // the same pixels.
    ASSERT_EQ(wxSize(image.width, image.height), frame->canvas->GetClientSize());
    ASSERT_GE(image.width, 500);
    ASSERT_GE(image.height, 500);
    // Every display switch but the linear field's degenerate curves starts off: without those the
    // view is the background alone.
    const long pixels = static_cast<long>(image.pixels.size());
    Scene& scene = *frame->canvas->scene;
    scene.field->showNewDegenerateCurves = false;
    // Turning the curves off changes nothing on screen until layer 3 is marked stale and redrawn.
    scene.painter->layerDirty[3] = true;

    // As the check box "Show Tets" does it.
    scene.tetMesh->showTets = true;
    scene.tetMesh->updateVisibility();
    scene.painter->layerDirty[0] = true;
    // The count is taken before the redraw, so the wait ends only on a frame drawn after both
    // changes.
    const int shown = frame->canvas->framesShown();
    scene.redraw();
    ASSERT_TRUE(pumpUntil([&] { return frame->canvas->framesShown() > shown; }));
    image = canvasImage();
    // 0xffffff is the white background, so the centre pixel must be covered by the tets.
    EXPECT_NE(image.at(image.width / 2, image.height / 2), 0xffffffu);
    EXPECT_LT(std::count(image.pixels.begin(), image.pixels.end(), 0xffffffu), pixels * 9 / 10);
    // The unit ball of the mesh leaves the corners empty.
    for (const auto& [x, y] :
         {std::pair{0, 0}, {image.width - 1, 0}, {0, image.height - 1}, {image.width - 1, image.height - 1}})
        EXPECT_EQ(image.at(x, y), 0xffffffu) << x << ", " << y;
}

namespace {

// Copies the 16 floats of the scene's rotation matrix into a vector, so whole matrices can be
// compared before and after an input.
std::vector<float> rotationOf(const Scene& scene)
{
    return std::vector<float>(scene.rotation, scene.rotation + 16);
}

} // namespace

// Starts the program before each test and keeps the canvas and its scene, which every test below
// drives and inspects.
class MainViewInput : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        // If the base SetUp skipped the test, the program is never started and both pointers stay
        // null.
        if (IsSkipped())
            return;
        ASSERT_TRUE(startProgram());
        canvas = frame->canvas;
        scene = canvas->scene.get();
    }

    wxQuonGLWindow* canvas = nullptr;
    Scene* scene = nullptr;
};

TEST_F(MainViewInput, WheelNotchesAndQEKeysZoomByTheirSteps)
{
    const struct {
        const char* input;
        std::function<void(wxWindow*)> send;
        double factor;
    } cases[] = {
        {"wheel forward", [](wxWindow* w) { wheel(w, 10, 10, 120); }, 0.975},
        {"wheel back", [](wxWindow* w) { wheel(w, 10, 10, -120); }, 1 / 0.975},
        {"Q", [](wxWindow* w) { key(w, 'Q'); }, 0.9},
        {"E", [](wxWindow* w) { key(w, 'E'); }, 1 / 0.9},
    };
    // The cases share one scene, so each compares against the zoom the previous case left.
    for (const auto& c : cases) {
        const double before = scene->zoom;
        c.send(canvas);
        EXPECT_NEAR(scene->zoom, before * c.factor, 1e-12) << c.input;
        EXPECT_EQ(scene->painter->zoom, scene->zoom) << c.input;
    }
}

TEST_F(MainViewInput, KeyStepsTurnTheViewFromTheWindowCentre)
{
    // With width 1001, integer halving puts the centre at (500, 300), which is the case the odd
    // width exercises.
    scene->resize(1001, 600);
    const struct {
        int key;
        int dx, dy;
    } steps[] = {{'A', -20, 0}, {'D', 20, 0}, {'W', 0, -20}, {'S', 0, 20}};
    for (const auto& step : steps) {
        const std::vector<float> before = rotationOf(*scene);
        key(canvas, step.key);
        // The drag ends 20 pixels from the centre (500, 300) of the odd-width window.
        float end[2];
        // The expected end point is converted by the same helper on the same numbers, so the
        // floats can be compared exactly.
        pointerToNdc(500 + step.dx, 300 + step.dy, 1001, 600, end);
        EXPECT_EQ(scene->lastPointerNdc[0], end[0]) << char(step.key);
        EXPECT_EQ(scene->lastPointerNdc[1], end[1]) << char(step.key);
        EXPECT_NE(rotationOf(*scene), before) << char(step.key);
    }
}

// A right drag must leave the rotation untouched. A left drag captures the mouse, turns the view
// and gives the capture back on release. The repeated press and the releases without a press must
// go through without error.
TEST_F(MainViewInput, LeftDragTurnsAndRightDragLeavesTheViewAlone)
{
    const std::vector<float> start = rotationOf(*scene);
    mouse(canvas, wxEVT_RIGHT_DOWN, 300, 300);
    mouse(canvas, wxEVT_MOTION, 340, 320, Held::right);
    mouse(canvas, wxEVT_RIGHT_UP, 340, 320);
    EXPECT_EQ(rotationOf(*scene), start);

    mouse(canvas, wxEVT_LEFT_DOWN, 300, 300);
    EXPECT_TRUE(canvas->HasCapture());
    mouse(canvas, wxEVT_LEFT_DOWN, 300, 300); // a second press does not capture twice
    mouse(canvas, wxEVT_MOTION, 340, 320, Held::left);
    mouse(canvas, wxEVT_LEFT_UP, 340, 320);
    EXPECT_FALSE(canvas->HasCapture());
    EXPECT_NE(rotationOf(*scene), start);
    mouse(canvas, wxEVT_LEFT_UP, 340, 320); // a release without capture releases nothing
    mouse(canvas, wxEVT_MIDDLE_UP, 340, 320);
}

// With glyphs on, a drag gives a coarser frame while moving. After the release, the settled frame
// must equal a still frame redrawn from scratch.
TEST_F(MainViewInput, WhileTheViewMovesItsFramesAreCoarserAndOnceItStopsTheStillFrameReturns)
{
    // The start-up curves with the superquadric glyphs over them.
    scene->field->showTensorGlyphs = true;
    scene->field->glyphKind = 0;
    scene->painter->markAllLayersDirty();
    mouse(canvas, wxEVT_LEFT_DOWN, 300, 300);
    const CanvasImage before = canvasImage();
    mouse(canvas, wxEVT_MOTION, 340, 320, Held::left);
    EXPECT_TRUE(canvas->viewMoving());
    const CanvasImage moving = canvasImage();
    moving.save("turning.png");
    mouse(canvas, wxEVT_LEFT_UP, 340, 320);
    const int shown = canvas->framesShown();
    // Both conditions are needed: the movement has ended, and a frame has been shown since the
    // release. Only then is the read image the settled one.
    ASSERT_TRUE(pumpUntil([&] { return !canvas->viewMoving() && canvas->framesShown() > shown; }));
    const CanvasImage settled = canvasImage();
    settled.save("turning-stopped.png");
    // The same camera drawn still from scratch.
    scene->painter->markAllLayersDirty();
    scene->redraw();
    const CanvasImage still = canvasImage();
    // Pixel equality means no coarse frame from the movement is left on screen.
    EXPECT_EQ(settled.pixels, still.pixels);

    // The moving frame is drawn at less detail, yet holds the curves and glyphs of the still one:
    // nearly every pixel the still frame covers is covered, and few differ by more than shading.
    EXPECT_NE(before.pixels, still.pixels);
    const uint32_t background = 0xffffffu;
    // Two colours count as far apart when any of the three 8-bit channels (at bits 0, 8 and 16)
    // differ by more than 48. For example, 0x808080 and 0x8080b5 differ by 53 in the low channel.
    const auto farApart = [](uint32_t a, uint32_t b) {
        for (int shift : {0, 8, 16})
            if (std::abs(int((a >> shift) & 0xff) - int((b >> shift) & 0xff)) > 48)
                return true;
        return false;
    };
    // covered counts the non-background pixels of the still frame. coveredToo counts those that
    // are also non-background while moving. changed counts every pixel whose colours are far
    // apart.
    long covered = 0, coveredToo = 0, changed = 0;
    for (size_t i = 0; i < still.pixels.size(); ++i) {
        if (still.pixels[i] != background) {
            ++covered;
            coveredToo += moving.pixels[i] != background;
        }
        changed += farApart(moving.pixels[i], still.pixels[i]);
    }
    // At least 10000 covered pixels keeps the ratios below meaningful.
    ASSERT_GT(covered, 10000);
    // For example, with 20000 covered pixels the moving frame must cover more than 19400 of them,
    // and fewer than 2000 pixels may be far apart.
    EXPECT_GT(coveredToo, covered * 97 / 100);
    EXPECT_GT(moving.differingPixels(still), 0);
    EXPECT_LT(changed, covered / 10) << moving.differingPixels(still) << " differ";
}

// A snapshot saved during the movement must be byte-identical to one saved after the view has
// stopped.
TEST_F(MainViewInput, ASnapshotTakenWhileTheViewMovesIsDrawnAtFullDetail)
{
    scene->field->showTensorGlyphs = true;
    scene->field->glyphKind = 0;
    // A 96-pixel snapshot holds 96·96·3 = 27648 bytes of RGB data, so a complete file must be
    // larger than that once its header is added.
    scene->snapshotSize = 96;
    TempFolder folder;
    // Saves the image under the temporary folder and reads the whole file back as raw bytes.
    const auto snapshot = [&](const std::string& name) {
        const std::string path = folder.path(name);
        scene->saveImage(path);
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    mouse(canvas, wxEVT_LEFT_DOWN, 300, 300);
    mouse(canvas, wxEVT_MOTION, 340, 320, Held::left);
    ASSERT_TRUE(canvas->viewMoving());
    const std::string whileMoving = snapshot("moving.ppm");
    mouse(canvas, wxEVT_LEFT_UP, 340, 320);
    ASSERT_TRUE(pumpUntil([&] { return !canvas->viewMoving(); }));
    const std::string still = snapshot("still.ppm");
    ASSERT_GT(still.size(), 96u * 96u * 3u);
    EXPECT_TRUE(whileMoving == still);
}

// Each input either starts the moving state or leaves it off. The test then waits for the state to
// end, so every case starts from a still view.
TEST_F(MainViewInput, EveryTurnPanAndZoomMovesTheViewUntilAShortPauseAndOtherInputDoesNot)
{
    const struct {
        const char* input;
        std::function<void(wxWindow*)> send;
        bool moves;
    } cases[] = {
        {"left drag",
         [](wxWindow* w) {
             mouse(w, wxEVT_LEFT_DOWN, 300, 300);
             mouse(w, wxEVT_MOTION, 320, 310, Held::left);
             mouse(w, wxEVT_LEFT_UP, 320, 310);
         },
         true},
        {"middle drag",
         [](wxWindow* w) {
             mouse(w, wxEVT_MIDDLE_DOWN, 300, 300);
             mouse(w, wxEVT_MOTION, 320, 310, Held::middle);
             mouse(w, wxEVT_MIDDLE_UP, 320, 310);
         },
         true},
        {"wheel", [](wxWindow* w) { wheel(w, 10, 10, 120); }, true},
        {"D", [](wxWindow* w) { key(w, 'D'); }, true},
        {"Q", [](wxWindow* w) { key(w, 'Q'); }, true},
        {"arrow", [](wxWindow* w) { key(w, WXK_LEFT); }, true},
        {"right click",
         [](wxWindow* w) {
             mouse(w, wxEVT_RIGHT_DOWN, 300, 300);
             mouse(w, wxEVT_RIGHT_UP, 300, 300);
         },
         false},
        {"P", [](wxWindow* w) { key(w, 'P'); }, false},
    };
    for (const auto& c : cases) {
        c.send(canvas);
        EXPECT_EQ(canvas->viewMoving(), c.moves) << c.input;
        // pumpUntil returning true shows the moving state ends on its own after the pause.
        EXPECT_TRUE(pumpUntil([&] { return !canvas->viewMoving(); })) << c.input;
    }
}

// From mode 0, Tab steps the mode 1, 2, 0, and each step marks layers 1 and 2 stale. A key with no
// binding calls refreshAllPanels once and is passed on.
TEST_F(MainViewInput, TabCyclesTheInteractionModeAndUnlistedKeysRefreshThePanels)
{
    int refreshes = 0;
    // The callback is replaced by a counter, so refreshes can be counted without touching real
    // panels.
    canvas->refreshAllPanels = [&refreshes] { ++refreshes; };
    for (const int expected : {1, 2, 0}) {
        // Clearing every layer first means the check sees only what Tab marked.
        scene->painter->layerDirty = {false, false, false, false};
        key(canvas, WXK_TAB);
        EXPECT_EQ(scene->interactionMode, expected);
        EXPECT_TRUE(scene->painter->layerDirty[1] && scene->painter->layerDirty[2]);
    }
    refreshes = 0;
    wxKeyEvent unlisted(wxEVT_KEY_DOWN);
    unlisted.m_keyCode = 'X';
    unlisted.SetAltDown(true);
    send(canvas, unlisted);
    EXPECT_EQ(refreshes, 1);
    // It goes on to the frame's accelerators (Alt+X).
    EXPECT_TRUE(unlisted.GetSkipped());
}

// The table pairs each modifier key with the Scene flag it drives, through a pointer to member. A
// key-down must set the flag and the matching key-up must clear it.
TEST_F(MainViewInput, ModifierKeysFollowDownAndUp)
{
    const struct {
        int key;
        bool Scene::*flag;
    } modifiers[] = {{WXK_SHIFT, &Scene::shiftDown}, {WXK_ALT, &Scene::altDown}, {WXK_CONTROL, &Scene::controlDown}};
    for (const auto& m : modifiers) {
        key(canvas, m.key);
        EXPECT_TRUE(scene->*m.flag);
        key(canvas, m.key, wxEVT_KEY_UP);
        EXPECT_FALSE(scene->*m.flag);
    }
}

// Only text appended after start is read. T's output comes first, so sscanf parses its "N ms"
// line, and the octant key's lines follow.
TEST_F(MainViewInput, TimingAndOctantKeysPrintTheirLines)
{
    const size_t start = consoleTextCtrl->GetValue().length();
    key(canvas, 'T');
    key(canvas, '7');
    const std::string text = consoleTextCtrl->GetValue().Mid(start).ToStdString();
    double ms = -1;
    ASSERT_EQ(std::sscanf(text.c_str(), "%lf ms\n", &ms), 1) << text;
    EXPECT_GT(ms, 0);
    // The key traces the curves first: the default field's curves reach some octants.
    EXPECT_FALSE(scene->field->degenerateCurves().degenCurveTracer->curves.empty());
    size_t empty = 0;
    // The search restarts one character past each hit, so every "empty!!" is counted once.
    for (size_t at = text.find("empty!!"); at != std::string::npos; at = text.find("empty!!", at + 1))
        ++empty;
    // Fewer than eight markers means at least one of the eight octants was not reported empty.
    EXPECT_LT(empty, 8u) << text;
}

// Index tracking must be on, because the removal relies on each element knowing its slot.
TEST_F(MainViewInput, BackspaceRemovesTheSelectedCurveElement)
{
    TensorField3D& field = *scene->field;
    ASSERT_TRUE(field.curveElements.trackIndex);
    auto* first = new TensorCurveElem;
    auto* second = new TensorCurveElem;
    field.curveElements.add(first);
    field.curveElements.add(second);
    const unsigned count = field.curveElements.size();

    // currentCurveElem is still null here.
    key(canvas, WXK_BACK); // nothing selected: nothing goes
    EXPECT_EQ(field.curveElements.size(), count);

    field.currentCurveElem = first;
    key(canvas, WXK_BACK);
    EXPECT_EQ(field.curveElements.size(), count - 1);
    EXPECT_EQ(field.currentCurveElem, nullptr);
    // The last element fills the gap and takes its index.
    EXPECT_EQ(field.curveElements[second->index], second);
    EXPECT_EQ(std::count(field.curveElements.begin(), field.curveElements.end(), first), 0);
}

// A region element painted on triangle 0 is applied to the field, which marks the covered tet
// vertices constrained. Delete must then remove the element, clear the selection and undo those
// flags.
TEST_F(MainViewInput, DeleteRemovesTheSelectedRegionElementWhilePainting)
{
    BoundSurfTensorField& surface = *scene->surfaceField;
    TensorField3D& field = *scene->field;
    Triangle* t = surface.mesh->triangles[0];
    auto* painted = new BoundSurfTensorRegionElem(t, t->localCentroid, 0.3, 1.0, 0.5);
    surface.regionElems.add(painted);
    surface.updateRegionElem(painted);
    applyRegionElements(field, field, surface);
    ASSERT_FALSE(painted->coveredVertices.empty());
    // link leads from the covered surface vertex to the tet vertex whose flag the region sets.
    TetVert* covered = painted->coveredVertices[0]->link;
    ASSERT_EQ(field.constrainedFlags[covered], 1);
    gSelectedElement = painted;
    // Only while painting.
    key(canvas, WXK_DELETE);
    EXPECT_EQ(surface.regionElems.size(), 1u);
    // Mode 1 is the painting mode that Delete needs.
    scene->interactionMode = 1;
    key(canvas, WXK_DELETE);
    EXPECT_TRUE(surface.regionElems.empty());
    EXPECT_EQ(gSelectedElement, nullptr);
    // The field no longer holds what the region wrote.
    EXPECT_EQ(field.constrainedFlags[covered], 0);
}

// A hidden frame never creates a painter. Tab, the octant key, a panel refresh and a render must
// all run without one.
TEST_F(MainView, BeforeTheFirstPaintNothingReadsTheMissingPainter)
{
    // A frame that was never shown: its canvas has no window of its own, so no context yet.
    auto* hidden = new wxQuonGUI("hidden");
    Scene& scene = *hidden->canvas->scene;
    ASSERT_EQ(scene.painter, nullptr);
    key(hidden->canvas, WXK_TAB);
    key(hidden->canvas, '7');
    hidden->refreshAllPanels();
    // The panels' controls of painter switches keep the state they were created with.
    EXPECT_TRUE(hidden->visPanel->checkBox(1088)->GetValue());
    EXPECT_FALSE(hidden->visPanel->checkBox(1141)->GetValue());
    scene.render();
    // One Tab from mode 0 leaves mode 1, so the key was still handled even with no painter.
    EXPECT_EQ(scene.interactionMode, 1);
    EXPECT_EQ(scene.painter, nullptr);
    EXPECT_FALSE(scene.glInitialized);
    hidden->Destroy();
    // Destroy on a top-level window takes effect only in a later event-loop pass, so the test
    // pumps until no top-level window is left.
    pumpUntil([] { return wxTopLevelWindows.IsEmpty(); });
}

// In scheme 1 the wheel zooms by the same step. A right press resets the element transform and
// re-seats the picked point's plane. A left drag must not turn the view.
TEST_F(MainViewInput, AlternativeSchemeZoomsAndPansButNeverTurnsWithTheMouse)
{
    programUiMode = 1;
    const std::vector<float> start = rotationOf(*scene);
    const double zoom = scene->zoom;
    wheel(canvas, 10, 10, 120);
    EXPECT_NEAR(scene->zoom, zoom * 0.975, 1e-12);

    // Filling with 2 ensures the identity seen after the press can only come from the press.
    std::fill(scene->elementTransform, scene->elementTransform + 16, 2.0f);
    // The right press also puts the picked degenerate point's plane back on the point, untilted.
    TensorField3D& field = *scene->field;
    DegeneratePoint point;
    point.position = Vector3(0.2, -0.1, 0.3);
    point.uniqueEigenvector = Vector3(0, 0.6, 0.8);
    point.type = 1;
    field.setPickedDegeneratePoint(field.linCoeffs, &point, nullptr);
    field.planeOffset = 0.5;
    // A quarter turn about z, so an untilted plane can be told from this one.
    field.curvePlaneRotation = QuonMath::Matrix33(0, -1, 0, 1, 0, 0, 0, 0, 1);
    mouse(canvas, wxEVT_RIGHT_DOWN, 300, 300);
    EXPECT_EQ(std::vector<float>(scene->elementTransform, scene->elementTransform + 16),
              (std::vector<float>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
    EXPECT_EQ(field.planeOffset, 0.0);
    // The press itself may pick another point of the field's curves first.
    const DegeneratePoint& picked = *field.pickedDegeneratePoint;
    const auto& m = field.curvePlaneMatrix;
    // In OpenGL's column-major layout, elements 12 to 14 hold the plane's origin and 8 to 10 its
    // third axis. They must match the picked point and its eigenvector.
    EXPECT_NEAR((Vector3(m[12], m[13], m[14]) - picked.position).length(), 0.0, 1e-6);
    EXPECT_NEAR((Vector3(m[8], m[9], m[10]) - picked.uniqueEigenvector).length(), 0.0, 1e-6);
    mouse(canvas, wxEVT_RIGHT_UP, 300, 300);
    EXPECT_FALSE(canvas->HasCapture());
    // point is a local, so the pick is cleared before the field could keep its address past this
    // test.
    field.setPickedDegeneratePoint(field.linCoeffs, nullptr, nullptr);

    mouse(canvas, wxEVT_LEFT_DOWN, 300, 300);
    mouse(canvas, wxEVT_MOTION, 360, 340, Held::left);
    mouse(canvas, wxEVT_LEFT_UP, 360, 340);
    EXPECT_EQ(rotationOf(*scene), start);
}

TEST_F(MainViewInput, EnterAndSixTraceTheCurvesOneAndTwoRunTheSubdivisionFinder)
{
    TensorField3D& field = *scene->field;
    // Both codes are cast to int so the initializer list has a single element type.
    for (const int code : {int(WXK_RETURN), int('6')}) {
        // Clearing first means any curves found afterwards come from this key.
        field.degenerateCurves().clearDegenerateCurves();
        scene->painter->layerDirty = {false, false, false, false};
        key(canvas, code);
        EXPECT_GT(field.degenerateCurves().degenCurveTracer->curves.size(), 0u) << code;
        // Enter marks the glyph, arrow and curve layers stale; 6 leaves them.
        EXPECT_EQ(scene->painter->layerDirty[2], code == WXK_RETURN) << code;
    }
    // What the finder found is said in the status bar: nothing draws its cells.
    const std::string tetrahedra = std::to_string(scene->tetMesh->tets.size());
    for (const int code : {'1', '2'}) {
        key(canvas, code);
        // tested is 0 after key 1 and 1 after key 2.
        EXPECT_EQ(field.degenCurveTreeFinder->tested, code == '2' ? 1 : 0);
        const std::string status = frame->GetStatusBar()->GetStatusText(0).ToStdString();
        if (code == '1') {
            EXPECT_EQ(status, "Subdivision finder without the test: all " + tetrahedra +
                                  " tetrahedra kept whole (key 2 runs the test)");
            continue;
        }
        const auto& trees = field.degenCurveTreeFinder->tetTrees;
        // A tetrahedron counts as kept when its tree has a root.
        const auto kept =
            std::count_if(trees.begin(), trees.end(), [](const auto& tree) { return tree.root != nullptr; });
        EXPECT_GT(kept, 0);
        // rfind with position 0 is a prefix test, since the text after "in " varies from run to
        // run.
        EXPECT_EQ(status.rfind("Subdivision finder: " + std::to_string(kept) + " of " + tetrahedra +
                                   " tetrahedra may hold a degenerate curve, in ",
                               0),
                  0u)
            << status;
    }
}

TEST_F(MainViewInput, LinearFieldDesignPressPicksTheIntersectionFaceOrHoldsAModeSlider)
{
    // The alternative scheme, as the menu switches it.
    wxCommandEvent scheme(wxEVT_MENU, 1131);
    scheme.SetInt(1);
    // Menu command 1131 with int 1 is expected to switch the program to scheme 1 and the field to
    // design workflow 2.
    frame->GetEventHandler()->ProcessEvent(scheme);
    ASSERT_EQ(programUiMode, 1);
    TensorField3D& field = *scene->field;
    ASSERT_EQ(field.designWorkflow, 2);

    // Window pixels of model points under the view's matrices, top-left origin.
    ASSERT_TRUE(canvas->makeContextCurrent());
    GLdouble modelView[16], projection[16];
    GLint viewport[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, modelView);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);
    auto window = [&](const Vector3& p) {
        GLdouble w[3];
        gluProject(p.x, p.y, p.z, modelView, projection, viewport, &w[0], &w[1], &w[2]);
        // z is kept unchanged from gluProject. Only y is flipped from OpenGL's bottom-up rows.
        return Vector3(w[0], scene->windowHeight - w[1], w[2]);
    };
    // A face turned toward the eye: counter-clockwise on screen (clockwise with y down).
    const TriMesh& tet = field.tetSurface;
    int front = -1;
    for (const Triangle* t : tet.triangles) {
        const Vector3 a = window(t->vertices[0]->position), b = window(t->vertices[1]->position),
                      c = window(t->vertices[2]->position);
        // This is the z of (b−a)×(c−a) in y-down coordinates, negative for faces turned toward the
        // eye. The last such face wins, and front stays −1 if none is found.
        if ((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x) < 0)
            front = t->index;
    }
    ASSERT_GE(front, 0);
    const Vector3 centroid = window(tet.triangles[front]->centroid);

    scene->tetMesh->showIntersectionTet = true;
    mouse(canvas, wxEVT_LEFT_DOWN, centroid.x, centroid.y);
    mouse(canvas, wxEVT_LEFT_UP, centroid.x, centroid.y);
    // The press hits the face centroid, so the picked face must be the one found above.
    EXPECT_EQ(field.pickedIntersectionFace, front);
    // Hidden, the tetrahedron is not picked: the face is cleared and the press goes on.
    scene->tetMesh->showIntersectionTet = false;
    mouse(canvas, wxEVT_LEFT_DOWN, centroid.x, centroid.y);
    mouse(canvas, wxEVT_LEFT_UP, centroid.x, centroid.y);
    EXPECT_EQ(field.pickedIntersectionFace, -1);

    // A press on a slider's bar (in normalised device coordinates) is held until the release.
    const ModeSlider& slider = *field.modeSliders[2];
    const double f = ModeSlider::trackBegin, s = slider.size;
    // (f·s + s)/2 is the midpoint between the bar's offsets f·s and s, placed relative to the
    // slider's position in device coordinates.
    const double xn = slider.position.x + (f * s + s) / 2, yn = slider.position.y + (f * s + s) / 2;
    // Maps device x in [−1, 1] into the viewport. For example, xn = 0 in an 800-wide viewport at
    // offset 0 gives pixel 400.
    const int x = scene->viewportOffsetX + static_cast<int>((xn + 1) / 2 * scene->viewportWidth);
    // The y mapping also subtracts from windowHeight, turning OpenGL's bottom-up viewport rows
    // into top-left window rows.
    const int y = scene->windowHeight - scene->viewportOffsetY - static_cast<int>((yn + 1) / 2 * scene->viewportHeight);
    mouse(canvas, wxEVT_LEFT_DOWN, x, y);
    EXPECT_EQ(field.selectedSlider, &slider);
    EXPECT_EQ(field.selectedSliderPart, 0);
    // The release redraws the tube layer at once: its degenerate-curve tubes are drawn again.
    scene->painter->layerDirty[3] = false;
    PainterRecord record;
    scene->painter->recorder = &record;
    mouse(canvas, wxEVT_LEFT_UP, x, y);
    // The result is not asserted here; the EXPECT below reports a missing redraw.
    pumpUntil([&] { return !record.tubes.empty(); });
    scene->painter->recorder = nullptr;
    EXPECT_EQ(field.selectedSlider, nullptr);
    EXPECT_FALSE(record.tubes.empty());
    // A press and release beside the sliders repaints without renewing the layer.
    record = {};
    scene->painter->recorder = &record;
    mouse(canvas, wxEVT_LEFT_DOWN, centroid.x, centroid.y);
    mouse(canvas, wxEVT_LEFT_UP, centroid.x, centroid.y);
    // Five pumps give any pending repaint its chance to run before the recorder is removed.
    for (int i = 0; i < 5; ++i)
        pump();
    scene->painter->recorder = nullptr;
    EXPECT_TRUE(record.tubes.empty());
    // The slider press asks for the drags; the press beside the sliders does not.
    EXPECT_TRUE(scene->onMousePress(x, y, 1));
    EXPECT_FALSE(scene->onMousePress(x, y, 0));
    EXPECT_FALSE(scene->onMousePress(centroid.x, centroid.y, 1));

    // A right press that edits (here on a slider), released in "NIBFV": the surface field lets
    // its element go and applies its elements again, so the element's corners are constrained
    // to its direction; in another view mode the element stays and nothing is applied.
    BoundSurfTensorField& surface = *scene->surfaceField;
    Triangle* t = surface.mesh->triangles[0];
    surface.elements.add(new TensorElem2D(t, TensorElem2D::regular, t->localCentroid.x, t->localCentroid.y, 0.1));
    // Mode 2 runs first, then mode 1. Each pass re-selects the element and resets the constraint
    // flags.
    for (const int mode : {2, 1}) {
        scene->viewMode = mode;
        surface.activeElement = surface.elements[0];
        surface.vertexConstrained = 0;
        mouse(canvas, wxEVT_RIGHT_DOWN, x, y);
        mouse(canvas, wxEVT_RIGHT_UP, x, y);
        EXPECT_EQ(surface.activeElement == nullptr, mode == 1) << mode;
        for (const Vertex* v : t->vertices) {
            EXPECT_EQ(surface.vertexConstrained[v], mode == 1 ? 1 : 0) << mode;
            if (mode == 1) {
                // A constrained corner must hold a unit-length direction.
                EXPECT_NEAR(surface.vertexValue[v].length(), 1.0, 1e-12);
            }
        }
        EXPECT_FALSE(canvas->HasCapture());
    }
    // Clears the selection and restores scheme 0, so later tests start in their default state.
    surface.activeElement = nullptr;
    programUiMode = 0;
}

TEST_F(MainViewInput, ShiftDragSketchesACurveWithConstraintHandlesAtBothEnds)
{
    wxCommandEvent scheme(wxEVT_MENU, 1131);
    scheme.SetInt(1);
    frame->GetEventHandler()->ProcessEvent(scheme);
    ASSERT_EQ(programUiMode, 1);
    TensorField3D& field = *scene->field;
    // Workflow 0, three-dimensional design and interaction mode 0 are set up for the Shift-drag
    // sketch.
    field.designWorkflow = 0;
    scene->designDimension = 3;
    scene->interactionMode = 0;
    field.showNewDegenerateCurves = false;
    scene->painter->markAllLayersDirty();
    int shown = canvas->framesShown();
    scene->redraw();
    // The reference image is taken only after a frame with the curves turned off has been shown.
    ASSERT_TRUE(pumpUntil([&] { return canvas->framesShown() > shown; }));
    const CanvasImage before = canvasImage();

    // Window pixels of model points, top-left origin.
    ASSERT_TRUE(canvas->makeContextCurrent());
    GLdouble modelView[16], projection[16];
    GLint viewport[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, modelView);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);
    auto window = [&](const Vector3& p) {
        GLdouble w[3];
        gluProject(p.x, p.y, p.z, modelView, projection, viewport, &w[0], &w[1], &w[2]);
        // Pixel coordinates are truncated to ints and flipped to a top-left origin for the mouse
        // events.
        return std::pair<int, int>(static_cast<int>(w[0]), scene->windowHeight - static_cast<int>(w[1]));
    };
    const auto [x0, y0] = window(Vector3(-0.6, -0.2, 0.0));
    const auto [x1, y1] = window(Vector3(0.6, 0.3, 0.0));
    // Shift is held only for the press and released before any motion, so the press alone decides
    // that this is a sketch.
    key(canvas, WXK_SHIFT);
    mouse(canvas, wxEVT_LEFT_DOWN, x0, y0);
    key(canvas, WXK_SHIFT, wxEVT_KEY_UP);
    for (int i = 1; i <= 4; ++i)
        mouse(canvas, wxEVT_MOTION, x0 + (x1 - x0) * i / 4, y0 + (y1 - y0) * i / 4, Held::left);
    mouse(canvas, wxEVT_LEFT_UP, x1, y1);
    ASSERT_EQ(field.curveElements.size(), 1u);
    TensorCurveElem& curve = *field.curveElements[0];
    EXPECT_EQ(curve.editState, 3);
    EXPECT_EQ(curve.oConstList().size(), 2u);
    // The endpoints were projected from z = 0, yet the curve's head must lie at the cut offset.
    EXPECT_NEAR(curve.curve->head->position.z, scene->tetMesh->cutOffset, 1e-9);

    // The curve and its constraint rings in the view, as "Show Tensor Elements" and "Show Orient.
    // Constraints" show them.
    field.showTensorElements = true;
    field.showOrientConstraints = true;
    scene->painter->layerDirty[2] = true;
    shown = canvas->framesShown();
    scene->redraw();
    ASSERT_TRUE(pumpUntil([&] { return canvas->framesShown() > shown; }));
    const CanvasImage image = canvasImage();
    image.save("editing-tools.png");
    // More than 500 changed pixels means the curve and its constraint rings were drawn.
    EXPECT_GT(image.differingPixels(before), 500);
    // The middle of the curve is drawn (rows bottom first in the image).
    const auto [mx, my] = window(curve.curve->head->position * 0.5 + curve.curve->tail->position * 0.5);
    // The image stores rows bottom first, so the top-left y from window is flipped back to index
    // the image.
    EXPECT_NE(image.at(mx, image.height - 1 - my), before.at(mx, image.height - 1 - my));
    // Restores scheme 0 for the tests that follow.
    programUiMode = 0;
}
