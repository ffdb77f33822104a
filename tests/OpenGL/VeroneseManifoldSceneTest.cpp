/*
 * Checks a VeroneseManifoldScene drawn in its own GL test context over one main Scene that every
 * test shares: its camera, sphere picking, the shadings and their pixels, the 512-square snapshot,
 * the span test on the linear coefficients, the degenerate curves as recorded tubes and spheres,
 * drawing off screen before a window exists, and the neutral surfaces. The main scene is built
 * once and never rebuilt, so a test that changes the field's switches or data sets them back at
 * its end. frame() renders and reads back the test context. VeroneseDegenerateCurves replaces the
 * tracer's curves with one known curve and restores the list and the coefficients in TearDown.
 */
#include "OpenGL/VeroneseManifoldScene.h"
#include "Fields/DegenerateCurvesState.h"
#include "Fields/NeutralSurfaceState.h"

#include "Fields/DegenCurveTracer.h"
#include "Fields/DegeneratePoint.h"
#include "Fields/NeutralSurfaceDrivers.h"
#include "Fields/TensorField3D.h"
#include "OpenGL/Scene.h"
#include "OpenGL/SceneTestCanvas.h"
#include "QuonOGL/GLReadback.h"
#include "QuonOGL/OGLOutputHooks.h"
#include "support/ConsoleCapture.h"
#include "support/GLTestContext.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>

namespace {

constexpr int viewSize = 400;

// The main scene without a context of its own (the Veronese view draws its model), shared by the
// tests: loading the default data takes a while.
Scene& mainScene()
{
    // A null context makes this canvas's makeContextCurrent return false, so the main scene never
    // owns a context.
    static SceneTestCanvas canvas(nullptr, viewSize, viewSize);
    // Function-local statics: built on the first call, kept until the program exits, and shared by
    // every test after that; the lambda keeps the console capture alive only while loading.
    static Scene scene = [] {
        ConsoleCapture quiet;
        return Scene(&canvas, viewSize, viewSize, viewSize, viewSize);
    }();
    return scene;
}

} // namespace

class VeroneseScene : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A new context per test, unlike the main scene.
        context = std::make_unique<GLTestContext>(viewSize, viewSize);
        if (!context->hasDisplay())
            GTEST_SKIP() << context->reason();
        ASSERT_TRUE(context->isValid()) << context->reason();
        canvas = std::make_unique<SceneTestCanvas>(context.get(), viewSize, viewSize);
        scene =
            std::make_unique<VeroneseManifoldScene>(canvas.get(), &mainScene(), viewSize, viewSize, viewSize, viewSize);
        ASSERT_TRUE(scene->makeCurrent());
        // The field is shared, so switches an earlier test left on are turned off here.
        field().showMesLic = false;
        field().showNewDegenerateCurves = false;
    }
    void TearDown() override
    {
        // The view is released before the context it draws into.
        scene.reset();
        context.reset();
    }

    TensorField3D& field() { return *mainScene().field; }

    std::vector<unsigned char> frame()
    {
        scene->render();
        return context->readPixels();
    }

    OGLOutputHooks hooks{consolePrint, consolePrintLine, true, nullptr};
    std::unique_ptr<GLTestContext> context;
    std::unique_ptr<SceneTestCanvas> canvas;
    std::unique_ptr<VeroneseManifoldScene> scene;
};

TEST_F(VeroneseScene, CameraZoomProjectionAndTurnFollowTheViewsRules)
{
    EXPECT_DOUBLE_EQ(scene->zoom, 0.9);
    // From 0.9 the step gives 0.8775, that is 0.9 × 0.975.
    scene->zoomBy(0.05);
    EXPECT_NEAR(scene->zoom, 0.8775, 1e-12);
    EXPECT_DOUBLE_EQ(scene->painter->zoom, scene->zoom);
    // Four hundred steps each way are enough to reach the clamps: 10 when zooming out and 1e-6
    // when zooming in.
    for (int i = 0; i < 400; ++i)
        scene->zoomBy(-0.9);
    EXPECT_EQ(scene->zoom, 10.0);
    for (int i = 0; i < 400; ++i)
        scene->zoomBy(1.9);
    EXPECT_EQ(scene->zoom, 1e-6);

    // A 300 × 100 view after a reset: x within ±3.51 and y within ±1.17.
    scene->resetView();
    // The two extents 3.51 and 1.17 keep the 3 : 1 ratio of the 300 × 100 view.
    scene->resize(300, 100);
    GLfloat projection[16];
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    EXPECT_NEAR(1.0 / projection[0], 3.51, 1e-5);
    EXPECT_NEAR(1.0 / projection[5], 1.17, 1e-5);
    // A zero width is ignored: the viewport keeps its width of 300.
    scene->resize(0, 50);
    EXPECT_EQ(scene->viewportWidth, 300);

    // Ry(−90°) applied to the identity: x goes to +z, z to −x.
    scene->rotateY(90.0f);
    EXPECT_NEAR(scene->rotation[2], 1.0, 1e-6);
    EXPECT_NEAR(scene->rotation[8], -1.0, 1e-6);
    EXPECT_NEAR(scene->rotation[5], 1.0, 1e-6);
    EXPECT_NEAR(scene->rotation[0], 0.0, 1e-6);
    EXPECT_FALSE(scene->checkGLErrors(__LINE__));
}

TEST_F(VeroneseScene, APickOnTheSphereSetsTheMidPointAndAMissKeepsIt)
{
    scene->resetView();
    // The centre pixel of the reset view hits the sphere at (0, 0, 1), and its opposite is (0, 0,
    // −1).
    scene->pickMidOnSphere(viewSize / 2, viewSize / 2);
    EXPECT_NEAR(field().pickedMid.z, 1.0, 1e-3);
    EXPECT_NEAR(field().pickedMid.x, 0.0, 1e-2);
    EXPECT_NEAR(field().pickedMidOpposite.z, -1.0, 1e-3);
    const QuonMath::Vector3 kept = field().pickedMid;
    // The corner pixel misses the sphere, so the earlier pick is kept.
    scene->pickMidOnSphere(2, 2);
    EXPECT_EQ(field().pickedMid, kept);
}

TEST_F(VeroneseScene, TheSphereShadingsDrawAndTheNormalMapWins)
{
    // With this off no picked mid point is marked, so the empty frame is all background.
    field().pickFromModeSurface = false;
    const std::vector<unsigned char> empty = frame();
    const Pixel white{255, 255, 255, 255};
    // Every pixel of the empty frame is white.
    for (size_t i = 0; i < empty.size(); i += 4)
        ASSERT_EQ(pixelAt(empty, viewSize, static_cast<int>(i / 4) % viewSize, static_cast<int>(i / 4) / viewSize),
                  white);

    // The normal map colours the centre by the +z normal, whatever the wedge map says.
    field().showNormalMap = field().showWedgeTrisectorMap = true;
    // A normal along +z gives a dark red, dark green and strong blue centre.
    Pixel centre = pixelAt(frame(), viewSize, viewSize / 2, viewSize / 2);
    EXPECT_LT(centre[0], 40);
    EXPECT_LT(centre[1], 40);
    EXPECT_GT(centre[2], 150);
    field().showNormalMap = field().showWedgeTrisectorMap = false;

    // The median-eigenvector convolution and the translucent shell over it.
    field().showMesLic = true;
    const std::vector<unsigned char> lic = frame();
    EXPECT_NE(pixelAt(lic, viewSize, viewSize / 2, viewSize / 2), white);
    field().showMesTransparent = true;
    // Turning the shell on changes the frame; with critical points also on, the frame is asserted
    // to equal the plain convolution frame.
    EXPECT_NE(frame(), lic);
    field().showProjectedCriticalPoints = true;
    EXPECT_EQ(frame(), lic);
    field().showMesTransparent = field().showProjectedCriticalPoints = false;

    // The picked mid point: one red sphere, two with its opposite.
    field().pickFromModeSurface = true;
    field().showMesLic = false;
    field().pickedMid = QuonMath::Vector3(0, 0, 1);
    field().pickedMidOpposite = QuonMath::Vector3(0, 0, -1);
    centre = pixelAt(frame(), viewSize, viewSize / 2, viewSize / 2);
    EXPECT_GT(centre[0], 100);
    EXPECT_LT(centre[1], 40);
    EXPECT_FALSE(scene->checkGLErrors(__LINE__));
}

TEST_F(VeroneseScene, TheSnapshotWrites512SquareAndRestoresTheViewport)
{
    TempFolder folder;
    const std::string path = folder.path("veronese.ppm");
    field().pickFromModeSurface = false;
    scene->saveImage(path);
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A binary PPM header: P6, then width and height, then the maximum channel value.
    const std::string header = "P6\n512 512\n255\n";
    ASSERT_EQ(bytes.substr(0, header.size()), header);
    // 512 × 512 pixels of three bytes each, 786432 bytes after the header.
    EXPECT_EQ(bytes.size(), header.size() + 512u * 512u * 3u);
    // An empty view: the background everywhere.
    EXPECT_EQ(bytes.find_first_not_of('\xff', header.size()), std::string::npos);
    // The snapshot renders at 512 square, then puts the 400-square viewport back.
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], viewSize);
    EXPECT_EQ(viewport[3], viewSize);
    EXPECT_EQ(scene->viewportWidth, viewSize);
}

TEST_F(VeroneseScene, T0OutsideTheGradientSpanNeedsIndependentGradients)
{
    auto& c = field().linCoeffs;
    // The coefficients belong to the shared field and are restored at the end.
    const auto saved = c;
    // TX, TY, TZ: three independent diagonal-free tensors; T0 along the diagonal.
    c.fill(0.0);
    c(1, 0) = 1.0; // TX: M01
    c(2, 1) = 1.0; // TY: M02
    c(4, 2) = 1.0; // TZ: M12
    c(0, 3) = 1.0; // T0: M00
    // T0 is outside the span only while it is non-zero and TX, TY and TZ are independent.
    EXPECT_TRUE(scene->isT0OutsideGradientSpan());
    c(0, 3) = 0.0;
    EXPECT_FALSE(scene->isT0OutsideGradientSpan());
    c(0, 3) = 1.0;
    c(4, 2) = 0.0;
    // Column 2 now sets M01 like TX, so TZ equals TX and the three no longer span, whatever T0 is.
    c(1, 2) = 1.0; // TZ = TX: dependent
    EXPECT_FALSE(scene->isT0OutsideGradientSpan());
    c = saved;
}

TEST_F(VeroneseScene, TheLinearFieldsCurvesAreTubesAlongWholePolylinesAndStayForTheOtherViews)
{
    field().pickFromModeSurface = false;
    field().showNewDegenerateCurves = true;
    PainterRecord record;
    // The recorder collects the painter's tubes for one frame, and is cleared before the record
    // goes out of scope.
    scene->painter->recorder = &record;
    frame();
    scene->painter->recorder = nullptr;
    ASSERT_EQ(field().spatialGradientCase, 1);
    const size_t first = field().degenDirections.size(), second = field().degenOppositeDirections.size();
    ASSERT_GT(first, 2u);
    // A polyline of n points gives n − 1 tubes, one per consecutive pair, for each of the two
    // direction lists.
    EXPECT_EQ(record.tubes.size(), first - 1 + second - 1);
    EXPECT_EQ(record.tubes.front().p0, field().degenDirections[0]);
    EXPECT_EQ(record.tubes[first - 2].p1, field().degenDirections[first - 1]);
    EXPECT_EQ(record.tubes.front().color0, field().degenDirKindColors[0]);
    // A second frame finds the same polyline.
    record = PainterRecord();
    scene->painter->recorder = &record;
    frame();
    scene->painter->recorder = nullptr;
    // The analysis reruns, but the polyline it finds has the same length.
    EXPECT_EQ(field().degenDirections.size(), first);
    EXPECT_EQ(record.tubes.size(), first - 1 + second - 1);
    field().showNewDegenerateCurves = false;
}

TEST_F(VeroneseScene, RepeatedFramesPrintNothing)
{
    // The curve switch reruns the analysis every frame.
    field().showNewDegenerateCurves = true;
    ConsoleCapture console;
    for (int i = 0; i < 10; ++i)
        scene->render();
    // The capture must stay empty across all ten frames.
    EXPECT_EQ(console.text(), "");
    field().showNewDegenerateCurves = false;
}

TEST(VeroneseHeatRamp, BlackThroughRedAndYellowToWhite)
{
    const struct {
        double v;
        QuonMath::Vector3 color;
    } cases[] = {{-0.1, {0, 0, 0}},    {0.0, {0, 0, 0}},      {0.165, {0.5, 0, 0}}, {0.495, {1, 0.5, 0}},
                 {0.825, {1, 1, 0.5}}, {1.0, {1, 1, 1.0303}}, {1.1, {1, 1, 1}}};
    for (const auto& c : cases) {
        const QuonMath::Vector3 got = heatRampColor(c.v);
        EXPECT_NEAR(got.x, c.color.x, 1e-4) << c.v;
        EXPECT_NEAR(got.y, c.color.y, 1e-4) << c.v;
        EXPECT_NEAR(got.z, c.color.z, 1e-4) << c.v;
    }
}

// One traced curve through (1, 0, 0), (0, 2, 0), the origin and (0, 0, 3), in the tracer's list
// for the test's span.
class VeroneseDegenerateCurves : public VeroneseScene {
protected:
    void SetUp() override
    {
        VeroneseScene::SetUp();
        // A skipped base SetUp returns early; TearDown checks the same flag before restoring
        // anything.
        if (IsSkipped())
            return;
        // Saved before setSpan overwrites them.
        saved = field().linCoeffs;
        DegenCurveTracer& tracer = *field().degenerateCurves().degenCurveTracer;
        const QuonMath::Vector3 positions[] = {{1, 0, 0}, {0, 2, 0}, {0, 0, 0}, {0, 0, 3}};
        DegenerateCurve* curve = nullptr;
        // The first point starts the curve and the rest are appended in order, one colour for all
        // four.
        for (const QuonMath::Vector3& position : positions) {
            auto* p = new DegeneratePoint;
            p->position = position;
            p->setColor(0.25, 1.0, 1.0, 1.0);
            if (!curve)
                curve = new DegenerateCurve(p, &tracer);
            else
                curve->append(p);
        }
        // The tracer's own curves are set aside, not deleted, so the list holds only the test
        // curve.
        savedCurves = tracer.curves.items;
        tracer.curves.items.clear();
        tracer.curves.add(curve);
        field().pickFromModeSurface = false;
    }
    void TearDown() override
    {
        if (!IsSkipped()) {
            DegenCurveTracer& tracer = *field().degenerateCurves().degenCurveTracer;
            // Deletes the test curve before the saved curves are put back.
            tracer.curves.deleteAll();
            tracer.curves.items = savedCurves;
            field().linCoeffs = saved;
            field().degenerateCurves().showOldDegenerateCurves =
                field().degenerateCurves().showOldDegenerateCurvesMagnitude = false;
        }
        VeroneseScene::TearDown();
    }
    // TX, TY, TZ independent; T0 outside their span or (outside false) zero.
    void setSpan(bool outside)
    {
        auto& c = field().linCoeffs;
        c.fill(0.0);
        c(1, 0) = c(2, 1) = c(4, 2) = 1.0;
        // TX, TY and TZ set M01, M02 and M12; T0 sets M00 or nothing.
        c(0, 3) = outside ? 1.0 : 0.0;
    }
    PainterRecord drawn()
    {
        PainterRecord record;
        scene->painter->recorder = &record;
        frame();
        scene->painter->recorder = nullptr;
        return record;
    }

    QuonMath::LinearCoefficients saved;
    QuonMath::GPVector<DegenerateCurve>::Items savedCurves;
};

TEST_F(VeroneseDegenerateCurves, SegmentsTouchingTheOriginAreSkippedAndEachHasItsAntipode)
{
    setSpan(true);
    field().degenerateCurves().showOldDegenerateCurves = true;
    const PainterRecord record = drawn();
    // Of the three segments, two touch the origin and are skipped; the one left, normalised to the
    // sphere, runs from (1, 0, 0) to (0, 1, 0) and is drawn with its antipode, giving two tubes.
    ASSERT_EQ(record.tubes.size(), 2u);
    EXPECT_EQ(record.tubes[0].p0, QuonMath::Vector3(1, 0, 0));
    EXPECT_EQ(record.tubes[0].p1, QuonMath::Vector3(0, 1, 0));
    EXPECT_EQ(record.tubes[1].p0, QuonMath::Vector3(-1, 0, 0));
    EXPECT_EQ(record.tubes[1].p1, QuonMath::Vector3(0, -1, 0));
    EXPECT_EQ(record.tubes[0].color0, QuonMath::Vector3(0.25, 1, 1));
    EXPECT_EQ(record.tubes[0].radius, 0.05);

    // The magnitude map with every norm 0 draws black, not the colour of 0/0.
    field().degenerateCurves().showOldDegenerateCurves = false;
    field().degenerateCurves().showOldDegenerateCurvesMagnitude = true;
    const PainterRecord magnitude = drawn();
    ASSERT_EQ(magnitude.tubes.size(), 2u);
    for (const auto& tube : magnitude.tubes) {
        // Both ends are black, since every norm is zero.
        EXPECT_EQ(tube.color0, QuonMath::Vector3(0, 0, 0));
        EXPECT_EQ(tube.color1, QuonMath::Vector3(0, 0, 0));
    }
}

TEST_F(VeroneseDegenerateCurves, InsideTheSpanEveryPointButTheOriginIsAMarkerPair)
{
    setSpan(false);
    for (bool magnitude : {false, true}) {
        field().degenerateCurves().showOldDegenerateCurves = !magnitude;
        field().degenerateCurves().showOldDegenerateCurvesMagnitude = magnitude;
        const PainterRecord record = drawn();
        EXPECT_TRUE(record.tubes.empty());
        // The three points off the origin each give a marker and its antipode, six spheres; the
        // last is the antipode of (0, 0, 3) normalised, (0, 0, −1).
        ASSERT_EQ(record.spheres.size(), 6u);
        // (1, 0, 0) has zero coordinates and is drawn.
        EXPECT_EQ(record.spheres[0].position, QuonMath::Vector3(1, 0, 0));
        EXPECT_EQ(record.spheres[1].position, QuonMath::Vector3(-1, 0, 0));
        EXPECT_EQ(record.spheres[5].position, QuonMath::Vector3(0, 0, -1));
        EXPECT_FLOAT_EQ(record.spheres[0].color[0], 0.25f);
    }
}

TEST(VeroneseOffscreen, WithoutAWindowTheViewDrawsOffScreenAndMovesToTheCanvasOnceItCan)
{
    GLTestContext window(viewSize, viewSize);
    if (!window.hasDisplay())
        GTEST_SKIP() << window.reason();
    // No context yet, so the view cannot make one current and draws off screen.
    SceneTestCanvas canvas(nullptr, 300, 200);
    // The drawable takes the canvas's 300 × 200 size; the checks below read its centre at (150,
    // 100).
    auto scene = std::make_unique<VeroneseManifoldScene>(&canvas, &mainScene(), 200, 200, 300, 200);
    TensorField3D& field = *mainScene().field;
    field.showNormalMap = true;
    // A mid point an earlier test picked would be marked over the centre.
    const bool pickMarker = field.pickFromModeSurface;
    field.pickFromModeSurface = false;
    scene->render();
    ASSERT_TRUE(scene->drawsOffscreen());
    // The drawable has the canvas's size, and the frame is drawn into it.
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 300);
    EXPECT_EQ(viewport[3], 200);
    unsigned char centre[4] = {};
    glReadBuffer(GL_BACK);
    glReadPixels(150, 100, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, centre);
    EXPECT_LT(centre[0], 40);
    EXPECT_GT(centre[2], 150);
    // Camera and wireframe state set now, to check they survive the move to the window.
    scene->zoomBy(0.05);
    const double zoom = scene->zoom;
    scene->painter->showVeroneseWireframe = true;

    // The canvas gets its window: the view moves there, keeping its camera and switches.
    canvas.context = &window;
    canvas.width = canvas.height = viewSize;
    scene->resize(viewSize, viewSize);
    EXPECT_FALSE(scene->drawsOffscreen());
    EXPECT_EQ(scene->zoom, zoom);
    EXPECT_TRUE(scene->painter->showVeroneseWireframe);
    scene->painter->showVeroneseWireframe = false;
    scene->render();
    const std::vector<unsigned char> pixels = window.readPixels();
    const Pixel middle = pixelAt(pixels, viewSize, viewSize / 2, viewSize / 2);
    EXPECT_LT(middle[0], 40);
    EXPECT_GT(middle[2], 150);
    EXPECT_FALSE(scene->checkGLErrors(__LINE__));
    // The view is released before the shared field's switches are set back.
    scene.reset();
    field.showNormalMap = false;
    field.pickFromModeSurface = pickMarker;
}

// The neutral surfaces on the sphere follow their switches: the classified tracer's triangles, the
// parameterised surface (built on demand, the view's own context current again for drawing) and
// the quads at their directions each change the frame, and switched off leave the empty view.
TEST_F(VeroneseScene, NeutralSurfacesOnTheSphereFollowTheirSwitches)
{
    field().pickFromModeSurface = false;
    const std::vector<unsigned char> empty = frame();
    {
        ConsoleCapture quiet;
        // Built quietly, and before the switch loop, since the clipped surface and the quads draw
        // from what it builds.
        field().neutralSurface().buildNeutralSurface(
            neutralSurfaceInput(field().neutralSurface(), field(), field(), field().panelText));
    }
    field().neutralSurface().neutralQuads = field().neutralSurface().neutralTracer->sample_quads(false);
    // Pointers to members, so one loop turns each switch on and off in turn.
    bool NeutralSurfaceState::*switches[] = {&NeutralSurfaceState::showClippingNeutralSurface,
                                             &NeutralSurfaceState::showParamNeutralSurface,
                                             &NeutralSurfaceState::showNeutralSurfaceQuads};
    for (bool NeutralSurfaceState::*on : switches) {
        field().neutralSurface().*on = true;
        const std::vector<unsigned char> drawn = frame();
        EXPECT_NE(drawn, empty);
        EXPECT_FALSE(scene->checkGLErrors(__LINE__));
        field().neutralSurface().*on = false;
    }
    // The parameterised surface was built on demand during the loop and is still there.
    EXPECT_NE(field().neutralSurface().neutral_surface_param_tracer, nullptr);
    // With every switch off the frame matches the empty one again.
    EXPECT_EQ(frame(), empty);
    // The neutral-surface data lives in the shared field, so it is torn down here.
    field().neutralSurface().invalidateNeutralParamSurface();
    field().neutralSurface().deleteNeutralSurfaceTracer();
    field().neutralSurface().neutralQuads.clear();
    field().pickFromModeSurface = true;
}
