/*
 * Tests right-click picking of a point on the two mode surfaces, the red marker drawn at that
 * point, the laying of the picked planes by pickMid and repickMid, and rotateFrameByTransform. The
 * fixture starts the program and builds both mode surfaces at mode 0.5. The tests then replace
 * each tracer's surface with a single triangle at a chosen z, so which surface is nearer is known.
 * screenOf turns world points into window pixels, and depthUnder turns pixels back into ray hits
 * using the viewport offset and a flipped y. Expected depths and pixels therefore come from the
 * same view the pick uses.
 */
#include "gui/CanvasInput.h"
#include "gui/ProgramHarness.h"

#include "Fields/ModeSurfaceDrivers.h"
#include "Fields/TensorField3D.h"
#include "OpenGL/OGLShaderPainter.h"
#include "OpenGL/Scene.h"
#include "support/ConsoleCapture.h"

#include <wx/statusbr.h>

#include <algorithm>
#include <cmath>

using QuonMath::Matrix33;
using QuonMath::Vector3;

namespace {

// One triangle as the whole of a mode tracer's surface.
void makeOneTriangle(ModeSurfaceTracer& tracer, double z, double size = 0.6)
{
    // Emptied so the tracer holds nothing but the triangle set below.
    tracer.region_verts.clear();
    tracer.clipped_triangles.clear();
    tracer.mode_tets_verts.assign(3, ModeSurfaceVertex());
    // With the default size 0.6 the triangle spans x and y in [-0.6, 0.6], and its edges cross y =
    // 0 at x = ±0.3. The column through (0, 0, z), where the tests aim, therefore lies inside it.
    tracer.mode_tets_verts[0].position = Vector3(-size, -size, z);
    tracer.mode_tets_verts[1].position = Vector3(size, -size, z);
    tracer.mode_tets_verts[2].position = Vector3(0.0, size, z);
    tracer.mode_triangles.assign(1, ModeSurfaceTriangle());
    tracer.mode_triangles[0].vertices = {0, 1, 2};
}

class ModePick : public ProgramTest {
protected:
    // An ASSERT failing here ends the test before its body runs, so every test can take both
    // tracers as present.
    void SetUp() override
    {
        ProgramTest::SetUp();
        ASSERT_TRUE(startProgram());
        scene = frame->canvas->scene.get();
        field = scene->field.get();
        field->modeValue = 0.5;
        field->showTwoModeSurfacesAll = true;
        field->buildModeSurface(modeSurfaceInput(*field, *field, *field, field->panelText), false);
        ASSERT_NE(field->mode_surface_tracer, nullptr);
        ASSERT_NE(field->modeTracer2, nullptr);
    }

    // The window position of a world point under the view's matrices.
    void screenOf(const Vector3& p, int& sx, int& sy)
    {
        ASSERT_TRUE(scene->makeCurrent());
        // The context is made current and the model view set before projecting, so the result
        // follows this view's matrices.
        scene->setModelView(true);
        scene->projectToScreen(sx, sy, p.x, p.y, p.z);
    }

    void rightClick(int x, int y)
    {
        // Down and up at the same pixel make a click with no drag.
        mouse(frame->canvas, wxEVT_RIGHT_DOWN, x, y);
        mouse(frame->canvas, wxEVT_RIGHT_UP, x, y);
    }

    // The ray parameter of a tracer's one triangle under window pixel (x, y); +∞ on a miss.
    double depthUnder(const ModeSurfaceTracer& tracer, int x, int y)
    {
        const auto& v = tracer.mode_tets_verts;
        double t = INFINITY;
        // Window y grows downward while the picker's y grows upward from the viewport. For
        // example, with windowHeight 400 and viewportOffsetY 0, y = 100 gives vy = 300.
        const int vx = x - scene->viewportOffsetX, vy = scene->windowHeight - scene->viewportOffsetY - y;
        // A miss returns +∞, so comparisons treat it as the farthest surface.
        if (!scene->rayPicker->hitTriangle(vx, vy, v[0].position, v[1].position, v[2].position, t))
            return INFINITY;
        return t;
    }

    Scene* scene = nullptr;
    TensorField3D* field = nullptr;
};

} // namespace

TEST_F(ModePick, ARightClickPicksTheNearerSurfaceLogsItAndShowsARedMarker)
{
    makeOneTriangle(*field->mode_surface_tracer, 0.5);
    makeOneTriangle(*field->modeTracer2, 0.0);
    int sx = 0, sy = 0;
    // The aim is halfway between the triangles at z = 0.5 and z = 0. Both must be hit, and at
    // different depths, so exactly one surface is strictly nearer.
    screenOf(Vector3(0.0, 0.0, 0.25), sx, sy);
    const double t1 = depthUnder(*field->mode_surface_tracer, sx, sy);
    const double t2 = depthUnder(*field->modeTracer2, sx, sy);
    ASSERT_TRUE(std::isfinite(t1) && std::isfinite(t2));
    ASSERT_NE(t1, t2);
    {
        ConsoleCapture console;
        // Stale text is set first, so the check below shows that the pick replaced it.
        frame->SetStatusText("Please pick one point degnenerate point first", 0);
        rightClick(sx, sy);
        pump();
        // Said where the user looks, in place of what an earlier command said.
        EXPECT_EQ(frame->GetStatusBar()->GetStatusText(0).Find("Picked the mode surface point ("), 0);
        // State 1 means the pick took mode_surface_tracer, and 0 means it took modeTracer2.
        EXPECT_EQ(field->midPointState, t1 < t2 ? 1 : 0);
        EXPECT_TRUE(console.contains("0 picked bary "));
        EXPECT_TRUE(console.contains("picked loc "));
        EXPECT_TRUE(console.contains("mode tracer mid("));
        EXPECT_TRUE(console.contains("picked Point eigenvalues: "));
        EXPECT_TRUE(console.contains("mid is in"));
    }
    // The stored point lies on the nearer triangle, under the pointer.
    EXPECT_NEAR(field->pickedPoint.z, t1 < t2 ? 0.5 : 0.0, 1e-9);
    int px = 0, py = 0;
    screenOf(field->pickedPoint, px, py);
    // One pixel of slack allows for rounding in the projection.
    EXPECT_LE(std::abs(px - sx), 1);
    EXPECT_LE(std::abs(py - sy), 1);
    EXPECT_EQ(field->pickedMidOpposite, field->pickedMid * -1.0);

    // The marker: a red sphere where the point is drawn.
    field->midPointState = 1;
    // A fixed point on the first triangle with state 1, so the marker's place does not depend on
    // which surface won above.
    field->pickedPoint = Vector3(0.0, 0.0, 0.5);
    screenOf(field->pickedPoint, px, py);
    const int shown = frame->canvas->framesShown();
    scene->redraw();
    // Waiting for a new frame ensures canvasImage reads the redrawn picture.
    ASSERT_TRUE(pumpUntil([&] { return frame->canvas->framesShown() > shown; }));
    CanvasImage image = canvasImage();
    image.save("mode-pick.png");
    // py counts up from the bottom while image rows count down from the top, hence the flip. The
    // pixel is packed as 0xRRGGBB, and red means the high byte is above 120 with the other two
    // below 80.
    const uint32_t pixel = image.at(px, image.height - 1 - py);
    EXPECT_GT((pixel >> 16) & 0xff, 120u) << std::hex << pixel;
    EXPECT_LT((pixel >> 8) & 0xff, 80u) << std::hex << pixel;
    EXPECT_LT(pixel & 0xff, 80u) << std::hex << pixel;
    // Without "Enable pick from MS" no marker.
    field->pickFromModeSurface = false;
    const int shownAgain = frame->canvas->framesShown();
    scene->redraw();
    ASSERT_TRUE(pumpUntil([&] { return frame->canvas->framesShown() > shownAgain; }));
    const uint32_t after = canvasImage().at(px, image.height - 1 - py);
    // The same pixel must no longer pass the red test.
    EXPECT_FALSE(((after >> 16) & 0xff) > 120 && ((after >> 8) & 0xff) < 80 && (after & 0xff) < 80);
}

TEST_F(ModePick, EqualDepthKeepsTheModeSurfaceBehindTheEyeAndSwitchedOffPickNothing)
{
    makeOneTriangle(*field->mode_surface_tracer, 0.5);
    // Equal depths: state 1 shows the tie goes to mode_surface_tracer.
    makeOneTriangle(*field->modeTracer2, 0.5);
    int sx = 0, sy = 0;
    screenOf(Vector3(0.0, 0.0, 0.5), sx, sy);
    scene->pickModeSurfacePoint(sx, sy);
    EXPECT_EQ(field->midPointState, 1);

    // Picking from the mode surface off: only the state is reset; the point stays, and a right
    // click says it picked nothing.
    const Vector3 kept = field->pickedPoint;
    field->pickFromModeSurface = false;
    scene->pickModeSurfacePoint(sx, sy);
    EXPECT_EQ(field->midPointState, -1);
    EXPECT_EQ(field->pickedPoint, kept);
    rightClick(sx, sy);
    pump();
    EXPECT_EQ(frame->GetStatusBar()->GetStatusText(0), "Nothing picked: no mode surface is under the pointer");
    field->pickFromModeSurface = true;

    // A triangle behind the ray's origin (t ≤ 0) is not hit.
    Vector3 origin, direction;
    const int vx = sx - scene->viewportOffsetX, vy = scene->windowHeight - scene->viewportOffsetY - sy;
    // The ray through the aimed pixel, whose origin is used below to place the triangles behind
    // it.
    scene->rayPicker->pixelToRay(vx, vy, origin, direction);
    makeOneTriangle(*field->mode_surface_tracer, 0.0);
    makeOneTriangle(*field->modeTracer2, 0.0);
    for (ModeSurfaceTracer* tracer : {field->mode_surface_tracer.get(), field->modeTracer2.get()})
        for (ModeSurfaceVertex& v : tracer->mode_tets_verts)
            v.position = v.position + origin - direction.normalized() * 5.0;
    scene->pickModeSurfacePoint(sx, sy);
    EXPECT_EQ(field->midPointState, -1);
}

TEST_F(ModePick, MidPickLaysThePlanesOnlyWhileEnabledAndRepicksTheOppositeOnlyWhenShown)
{
    field->pickedMid = Vector3(0, 0, 1);
    field->pickedMidOpposite = Vector3(0, 0, -1);
    field->pickedPoint = Vector3(0.3, 0.4, 0.0);
    field->pickedOppositePoint = Vector3(-0.3, 0.1, 0.2);
    field->planeOffset = 0.7;
    // The plane matrix is copied before the call, to show that a disabled pickMid leaves it and
    // the offset untouched.
    const std::array<float, 16> before = field->planeMatrix;
    const int shown = frame->canvas->framesShown();
    scene->showPickedPointsOnIbfvPlane = false;
    EXPECT_EQ(scene->pickMid(10, 10, false), 0);
    pump();
    EXPECT_EQ(field->planeMatrix, before);
    EXPECT_EQ(field->planeOffset, 0.7);
    // No frame was painted: with the planes disabled, pickMid neither changes the model nor
    // repaints.
    EXPECT_EQ(frame->canvas->framesShown(), shown);

    scene->showPickedPointsOnIbfvPlane = true;
    scene->useStereographicProjection = true;
    field->showOppositePicked = false;
    // A sentinel value in the opposite plane, so any rewrite of that plane shows.
    field->oppositePlaneMatrix[12] = 42.0f;
    ASSERT_TRUE(scene->makeCurrent());
    EXPECT_EQ(scene->repickMid(), 1);
    EXPECT_EQ(field->planeOffset, 0.0);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(field->planeRotation.at(r, c), r == c ? 1.0 : 0.0);
    // The plane through the ball-mapped point; the opposite plane untouched.
    const Vector3 mapped = field->pickedPoint * (1.0 / (1.0 + std::sqrt(1.0 + field->pickedPoint.lengthSquared())));
    // The plane is laid through the ball-mapped point p / (1 + sqrt(1 + |p|²)). For p = (0.3, 0.4,
    // 0), |p|² = 0.25, the factor is 1 / 2.118 = 0.4721, and the result is (0.1416, 0.1889).
    EXPECT_NEAR(field->planeMatrix[12], mapped.x, 1e-6);
    EXPECT_NEAR(field->planeMatrix[13], mapped.y, 1e-6);
    EXPECT_EQ(field->oppositePlaneMatrix[12], 42.0f);
    field->showOppositePicked = true;
    // With the opposite point shown, repickMid also rewrites the opposite plane.
    EXPECT_EQ(scene->repickMid(), 1);
    EXPECT_NE(field->oppositePlaneMatrix[12], 42.0f);
}

TEST(FrameByTransform, IdentityXAndYGiveTheTransposedRotationBlock)
{
    // Distinct entries 1 to 16 let each output entry name its source. The loop with step 5 sets
    // entries 0, 5, 10 and 15, the diagonal of the identity.
    const float T[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    double I[16] = {};
    for (int i = 0; i < 16; i += 5)
        I[i] = 1.0;
    const Matrix33 out = rotateFrameByTransform(T, I, I);
    // out(r, c) = T[4c + r]: the upper-left 3×3 block of T, read row by row and transposed.
    // Entries 4, 8 and 12 to 16 never appear.
    const Matrix33 expected(1, 5, 9, 2, 6, 10, 3, 7, 11);
    // Translations (the fourth column) do not enter.
    double X[16];
    std::copy(I, I + 16, X);
    // Only entries 3 and 7 change. The equal results below show these entries do not reach the 3×3
    // output.
    X[3] = -40.0;
    X[7] = 25.0;
    const Matrix33 translated = rotateFrameByTransform(T, X, X);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(out.at(r, c), expected.at(r, c));
            EXPECT_EQ(translated.at(r, c), expected.at(r, c));
        }
}
