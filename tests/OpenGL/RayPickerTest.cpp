/*
 * Checks how the ray picker turns a viewport pixel into a ray under given GL matrices, then how it
 * finds the nearest hit in front of the eye for triangles, tet faces, spheres, capsules, segments,
 * element handles, corners, sliders, singularities, curve elements, constraint handles and
 * degenerate points. Most tests use lookDownZ, so rays start on the near plane at z = 4 and
 * expected distances can be worked by hand. A pick that finds nothing returns null or −1 and sets
 * the distance to noHit or noTriangleHit.
 */
#include "OpenGL/RayPicker.h"
#include "Fields/BoundSurfSingularity.h"
#include "Fields/BoundSurfTensorField.h"
#include "Fields/DegenerateCurvesState.h"
#include "Fields/DegeneratePoint.h"
#include "Fields/DesignState.h"
#include "Fields/Hyperstreamline.h"
#include "Fields/ModeSlider.h"
#include "Fields/SelectedElement.h"
#include "Fields/StreamPoint.h"
#include "Fields/TensorCurveElem.h"
#include "Fields/TensorElem3D.h"
#include "Fields/TensorField3D.h"
#include "OpenGL/Scene.h"
#include "SceneTestCanvas.h"
#include "ShapeObjects/TetFace.h"
#include "ShapeObjects/TetGridFixture.h"
#include "ShapeObjects/TriMesh.h"
#include "math/Constants.h"
#include "math/ValueAsserts.h"
#include "support/ConsoleCapture.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <vector>

using QuonMath::Vector3;

namespace {

using GLMatrix = std::array<double, 16>;

// GL matrices in column-major order, as glOrtho, glFrustum and glTranslate make them.
GLMatrix fromRows(const double (&r)[4][4])
{
    // Element (row, col) goes to index 4 · col + row, the column-major layout that setMatrices
    // reads.
    GLMatrix m;
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col)
            m[4 * col + row] = r[row][col];
    return m;
}

GLMatrix ortho(double l, double r, double b, double t, double n, double f)
{
    // The matrix glOrtho builds; near and far are distances along −z from the eye.
    return fromRows({{2 / (r - l), 0, 0, -(r + l) / (r - l)},
                     {0, 2 / (t - b), 0, -(t + b) / (t - b)},
                     {0, 0, -2 / (f - n), -(f + n) / (f - n)},
                     {0, 0, 0, 1}});
}

GLMatrix frustum(double l, double r, double b, double t, double n, double f)
{
    // The matrix glFrustum builds; the bottom row copies −z into w for the perspective divide.
    return fromRows({{2 * n / (r - l), 0, (r + l) / (r - l), 0},
                     {0, 2 * n / (t - b), (t + b) / (t - b), 0},
                     {0, 0, -(f + n) / (f - n), -2 * f * n / (f - n)},
                     {0, 0, -1, 0}});
}

GLMatrix translation(double x, double y, double z)
{
    return fromRows({{1, 0, 0, x}, {0, 1, 0, y}, {0, 0, 1, z}, {0, 0, 0, 1}});
}

// An eye at (0, 0, 5) looking down −z, a 100 × 100 viewport, near plane at distance 1.
void lookDownZ(RayPicker& picker, const GLMatrix& projection)
{
    picker.width = 100;
    picker.height = 100;
    const GLMatrix modelView = translation(0, 0, -5);
    // The model-view moves the eye to (0, 0, 5), so a near distance of 1 puts the near plane at z
    // = 4.
    picker.setMatrices(modelView.data(), projection.data());
}

// Unit-ish triangles around the z axis at the given heights, in list order.
std::unique_ptr<TriMesh> squaresAt(const std::vector<double>& heights)
{
    // Each triangle (−1, −1), (2, −1), (−1, 2) has its centroid on the z axis, so the central ray
    // hits it at barycentric (1/3, 1/3, 1/3).
    auto mesh = std::make_unique<TriMesh>(false, false);
    for (double z : heights) {
        Vertex* a = new Vertex(-1, -1, z);
        Vertex* b = new Vertex(2, -1, z);
        Vertex* c = new Vertex(-1, 2, z);
        for (Vertex* v : {a, b, c})
            mesh->vertices.add(v);
        mesh->triangles.add(new Triangle(a, b, c));
    }
    return mesh;
}

} // namespace

TEST(RayPicker, PixelToRayInOrthographicAndPerspectiveViews)
{
    struct Case {
        GLMatrix projection;
        double x, y;
        Vector3 origin;
        Vector3 direction;
    };
    // Pixel y grows upwards here: pixel (100, 0) is NDC (1, −1), the lower-right corner.
    const Case cases[] = {
        // The viewport centre of an orthographic view: along the view axis.
        {ortho(-2, 2, -2, 2, 1, 10), 50, 50, {0, 0, 4}, {0, 0, -1}},
        // Its lower-right corner: parallel to the axis, from the corner of the near plane.
        {ortho(-2, 2, -2, 2, 1, 10), 100, 0, {2, -2, 4}, {0, 0, -1}},
        {frustum(-1, 1, -1, 1, 1, 10), 50, 50, {0, 0, 4}, {0, 0, -1}},
        // Perspective rays leave the eye.
        {frustum(-1, 1, -1, 1, 1, 10), 100, 100, {1, 1, 4}, Vector3(1, 1, -1).normalized()},
    };
    // No mesh is needed to build rays.
    RayPicker picker(nullptr);
    for (const Case& c : cases) {
        lookDownZ(picker, c.projection);
        Vector3 origin, direction;
        picker.pixelToRay(c.x, c.y, origin, direction);
        EXPECT_TRUE(vectorsNear(origin, c.origin, 1e-12));
        // Only the direction's line matters, so pixelToRay's direction is normalised before the
        // comparison.
        EXPECT_TRUE(vectorsNear(direction.normalized(), c.direction, 1e-12));
    }
}

TEST(RayPicker, TrianglePicksTakeTheNearestHitInFrontOfTheEye)
{
    struct Case {
        std::vector<double> heights;
        int expected;
        double t;
    };
    // The eye's near plane is at z = 4, so a triangle at z = 4.5 lies behind the ray's origin.
    const Case cases[] = {
        {{-1, 0}, 1, 4},   // the nearer of two
        {{0, 0}, 0, 4},    // equal distances: the first in list order
        {{4.5, -2}, 1, 6}, // a hit behind the eye is ignored
        {{4.5}, -1, RayPicker::noTriangleHit},
        {{}, -1, RayPicker::noTriangleHit},
    };
    for (const Case& c : cases) {
        auto mesh = squaresAt(c.heights);
        RayPicker picker(mesh.get());
        lookDownZ(picker, ortho(-2, 2, -2, 2, 1, 10));
        double t = 0;
        Vector3 bary;
        const Triangle* hit = picker.pickTriangle(50, 50, t, &bary);
        EXPECT_EQ(hit, c.expected < 0 ? nullptr : mesh->triangles[c.expected]);
        // A miss sets t to noTriangleHit.
        EXPECT_NEAR(t, c.t, 1e-12);
        if (hit) {
            EXPECT_NEAR(bary.x, 1.0 / 3.0, 1e-12);
            EXPECT_NEAR(bary.y, 1.0 / 3.0, 1e-12);
        }
    }
}

TEST(RayPicker, HitTriangleIgnoresTrianglesBehindTheEye)
{
    RayPicker picker(nullptr);
    lookDownZ(picker, frustum(-1, 1, -1, 1, 1, 10));
    double t = -1;
    // Under the frustum the central ray runs from the eye's near plane straight down, so it meets
    // z = 0 after 4.
    EXPECT_TRUE(picker.hitTriangle(50, 50, {-1, -1, 0}, {2, -1, 0}, {-1, 2, 0}, t));
    EXPECT_NEAR(t, 4, 1e-12);
    t = -1;
    // At z = 6 the triangle lies behind the eye at z = 5; the miss leaves t unchanged.
    EXPECT_FALSE(picker.hitTriangle(50, 50, {-1, -1, 6}, {2, -1, 6}, {-1, 2, 6}, t));
    EXPECT_EQ(t, -1);
    // Pixel (90, 90) leaves the eye along (0.8, 0.8, −1) and reaches z = 0 at (4, 4), outside the
    // triangle, where x + y ≤ 1.
    EXPECT_FALSE(picker.hitTriangle(90, 90, {-1, -1, 0}, {2, -1, 0}, {-1, 2, 0}, t));
}

TEST(RayPicker, TetFacePickFindsTheVisibleBoundaryFaceInFront)
{
    auto mesh = cubeTetMesh(1);
    {
        ConsoleCapture quiet;
        // Output from building the mesh is kept off the console.
        mesh->build();
    }
    ASSERT_FALSE(mesh->visibleFaces.empty());
    RayPicker picker(nullptr);
    lookDownZ(picker, ortho(-2, 2, -2, 2, 1, 10));
    double t = 0;
    // Pixel (60, 55) is NDC (0.2, 0.1), world (0.4, 0.2), which lies over the top face z = 1,
    // three units below z = 4.
    const TetFace* face = picker.pickTetFace(60, 55, *mesh, t);
    ASSERT_NE(face, nullptr);
    EXPECT_NEAR(t, 3, 1e-12);
    for (const TetVert* v : face->vertices)
        EXPECT_EQ(v->position.z, 1.0);
    // Pixel (99, 99) is world (1.96, 1.96), beyond the cube.
    EXPECT_EQ(picker.pickTetFace(99, 99, *mesh, t), nullptr);
    EXPECT_EQ(t, RayPicker::noTriangleHit);
}

TEST(RayPicker, SpherePickTakesTheNearestRootInFront)
{
    struct Case {
        Vector3 centre;
        double radius;
        bool hit;
        double t;
    };
    // The ray runs from (0, 0, 4) along −z. A centre at the origin gives roots at z = 1 and −1, so
    // t = 3; a centre at (0, 0, 4) puts the origin inside, and the far root at z = 3 gives t = 1.
    // A sphere around z = 7 has only negative roots, and the tangent case at (1, 0, 0) counts as a
    // miss.
    const Case cases[] = {
        {{0, 0, 0}, 1, true, 3},  // the near side
        {{0, 0, 4}, 1, true, 1},  // the ray starts inside: the far side
        {{0, 0, 7}, 1, false, 0}, // behind the eye
        {{3, 0, 0}, 1, false, 0}, // beside the ray
        {{1, 0, 0}, 1, false, 0}, // touching only
    };
    RayPicker picker(nullptr);
    lookDownZ(picker, ortho(-2, 2, -2, 2, 1, 10));
    for (const Case& c : cases) {
        double t = 0;
        Vector3 point;
        EXPECT_EQ(picker.pickSphere(50, 50, t, point, c.centre.x, c.centre.y, c.centre.z, c.radius), c.hit);
        if (c.hit) {
            EXPECT_NEAR(t, c.t, 1e-12);
            EXPECT_TRUE(vectorsNear(point, Vector3(0, 0, 4 - c.t), 1e-12));
        } else {
            // A miss reports an infinite distance.
            EXPECT_EQ(t, std::numeric_limits<double>::infinity());
        }
    }
}

TEST(RayCapsuleIntersect, EntryAndExitThroughCylinderAndCaps)
{
    struct Case {
        Vector3 origin, direction;
        bool hit;
        double entry, exit;
    };
    // Half the chord of a cap sphere of radius 0.5 cut 0.2 from its centre.
    const double capChord = std::sqrt(0.25 - 0.04);
    const Case cases[] = {
        // Along the axis: in at one cap, out at the other.
        {{0, 0, 5}, {0, 0, -1}, true, 3.5, 6.5},
        {{0, 0, -5}, {0, 0, 1}, true, 3.5, 6.5},
        // Across the middle of the cylinder.
        {{5, 0, 0}, {-1, 0, 0}, true, 4.5, 5.5},
        // Across a cap beyond the cylinder.
        {{5, 0, 1.2}, {-1, 0, 0}, true, 5 - capChord, 5 + capChord},
        {{5, 0, 2}, {-1, 0, 0}, false, 0, 0},
        // Diagonally in through the cylinder's side, out through the upper cap.
        {{5, 0, 0}, Vector3(-1, 0, 0.2).normalized(), true, 0, 0},
    };
    const Vector3 C(0, 0, 0), axis(0, 0, 1);
    for (const Case& c : cases) {
        double entry = -1, exit = -1;
        EXPECT_EQ(rayCapsuleIntersect(C, axis, 2.0, 0.5, c.origin, c.direction, entry, exit), c.hit);
        if (!c.hit)
            continue;
        // Both ends lie on the capsule's surface.
        for (double t : {entry, exit}) {
            const Vector3 p = c.origin + c.direction * t;
            // Clamping to the axis segment gives the nearest axis point, whose distance to any
            // surface point is the radius.
            const double z = std::clamp(p.z, -1.0, 1.0);
            EXPECT_NEAR((p - Vector3(0, 0, z)).length(), 0.5, 1e-12);
        }
        EXPECT_LT(entry, exit);
        if (c.entry != 0) {
            EXPECT_NEAR(entry, c.entry, 1e-12);
            EXPECT_NEAR(exit, c.exit, 1e-12);
        }
    }
}

TEST(RaySegmentDistance, ClosestApproachWithClampedParameters)
{
    struct Case {
        Vector3 origin, direction;
        double distance, s, t;
    };
    // s is the ray parameter and t the segment parameter in [0, 1] along (0, 0, 0)–(1, 0, 0). A
    // ray pointing away is clamped to s = 0; one passing beyond the end has t clamped to 1; for
    // the parallel ray from (−1, 1, 0) along +x the pair s = 1, t = 0 is the expected answer.
    const Case cases[] = {
        {{0.5, 1, 0.04}, {0, -1, 0}, 0.04, 1, 0.5}, // across the middle
        {{0.5, 1, 0}, {0, 1, 0}, 1, 0, 0.5},        // pointing away: the ray's origin
        {{2, 1, 0}, {0, -1, 0}, 1, 1, 1},           // past the segment's end
        {{-1, 1, 0}, {1, 0, 0}, 1, 1, 0},           // parallel
    };
    for (const Case& c : cases) {
        double s = -1, t = -1;
        EXPECT_NEAR(raySegmentDistance(c.origin, c.direction, {0, 0, 0}, {1, 0, 0}, s, t), c.distance, 1e-12);
        EXPECT_NEAR(s, c.s, 1e-12);
        EXPECT_NEAR(t, c.t, 1e-12);
    }
}

TEST(RayPicker, ElementHandlePickFindsKnobsAxesAndTheElement)
{
    RayPicker picker(nullptr);
    lookDownZ(picker, ortho(-1, 1, -1, 1, 1, 10));
    TensorElem3D element;
    element.eigen.eigenvectors = {Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1)};
    // One world unit is 50 pixels; the knobs lie 0.18 from the centre on the screen circle.
    auto pixel = [](double degrees) {
        const double a = degrees * QuonMath::degreesToRadians;
        return std::pair{50 + 50 * 0.18 * std::cos(a), 50 + 50 * 0.18 * std::sin(a)};
    };
    struct Case {
        std::pair<double, double> at;
        int axesShown, kind, flag;
    };
    const Case cases[] = {
        {pixel(30), 0, 5, 1}, {pixel(150), 0, 9, -1},          {pixel(270), 0, 4, -1},          {{50, 50}, 0, 0, -1},
        {{50, 50}, 1, 8, -1}, {{50 + 50 * 0.4, 50}, 1, 6, -1}, {{50, 50 - 50 * 0.4}, 1, 7, -1}, {{90, 90}, 0, -1, -1},
        {pixel(30), 1, 5, 1},
    };
    for (const Case& c : cases) {
        element.axesShown = c.axesShown;
        // Set to 7 beforehand so each case shows that the pick writes flag, −1 for every case
        // other than the 30° knob.
        int flag = 7;
        EXPECT_EQ(picker.pickElementHandle(c.at.first, c.at.second, element, flag, 1.0), c.kind)
            << c.at.first << ", " << c.at.second << " axes " << c.axesShown;
        EXPECT_EQ(flag, c.flag);
    }
    // Behind the eye nothing counts.
    element.position = Vector3(0, 0, 6);
    int flag;
    EXPECT_EQ(picker.pickElementHandle(50, 50, element, flag, 1.0), -1);
}

TEST(RayPicker, ScenePicksTakeTheNearestCornerSliderAndSingularity)
{
    SceneTestCanvas canvas(nullptr, 500, 500);
    Scene scene(&canvas, 500, 500, 1000, 500);
    RayPicker picker(nullptr);
    lookDownZ(picker, ortho(-1, 1, -1, 1, 1, 10));
    TensorField3D& field = *scene.field;
    const Vector3 corners[] = {{0.5, 0.5, 0}, {-0.5, 0.5, 0}, {0.5, -0.5, 1}, {0.5, -0.5, 0}};
    for (int k = 0; k < 4; ++k)
        field.basisElements[k].position = corners[k];
    double t;
    EXPECT_EQ(picker.pickCornerElement(75, 75, field, t, 1.0), &field.basisElements[0]);
    // The ray from z = 4 stops 0.05 before the corner at z = 0, the near side of a pick sphere of
    // radius 0.05 at scale 1.
    EXPECT_NEAR(t, 4.0 - 0.05, 1e-12);
    // Of two corners on one ray the nearer wins.
    EXPECT_EQ(picker.pickCornerElement(75, 25, field, t, 1.0), &field.basisElements[2]);
    EXPECT_EQ(picker.pickCornerElement(50, 50, field, t, 1.0), nullptr);
    EXPECT_EQ(t, RayPicker::noHit);

    // Mode sliders live in normalised device coordinates: the bar between the tracks and the knobs.
    const ModeSlider& slider = *field.modeSliders[1];
    // Maps NDC to pixels for the 100 × 100 viewport.
    auto ndcPixel = [&](double x, double y) { return std::pair{(x + 1) * 50, (y + 1) * 50}; };
    const double px = slider.position.x, py = slider.position.y, s = slider.size;
    const SliderHandle& knob = *slider.magnitudeHandle;
    // The knob's position is the normalised fraction of the way along its track.
    const QuonMath::Vector2 knobAt = knob.trackStart + (knob.trackEnd - knob.trackStart) * knob.normalized;
    const struct {
        std::pair<double, double> at;
        int part;
    } sliderCases[] = {{ndcPixel(px + 0.625 * s, py + 0.625 * s), 0}, {ndcPixel(knobAt.x, knobAt.y), 2}};
    for (const auto& c : sliderCases) {
        int part = -5;
        EXPECT_EQ(picker.pickModeSlider(c.at.first, c.at.second, field, part, t), &slider);
        EXPECT_EQ(part, c.part);
    }
    int part = -5;
    // A miss sets part to −1 and t to noHit.
    EXPECT_EQ(picker.pickModeSlider(-500, -500, field, part, t), nullptr);
    EXPECT_EQ(part, -1);
    EXPECT_EQ(t, RayPicker::noHit);

    BoundSurfTensorField& surface = *scene.surfaceField;
    int facingSingularities = 0;
    for (BoundSurfSingularity* singularity : surface.singularities) {
        const Vector3 p = singularity->position;
        // Only singularities with z ≥ 0 are tried; the test expects at least one.
        if (p.z < 0)
            continue;
        ++facingSingularities;
        EXPECT_EQ(picker.pickSurfaceSingularity((p.x + 1) * 50, (p.y + 1) * 50, t, surface, 0.05), singularity);
        // As with the corners, the hit is the near side of a 0.05 sphere: 4 − z − 0.05.
        EXPECT_NEAR(t, 4.0 - p.z - 0.05, 1e-9);
    }
    EXPECT_GT(facingSingularities, 0);
    EXPECT_EQ(picker.pickSurfaceSingularity(-500, -500, t, surface, 0.05), nullptr);
    EXPECT_EQ(t, RayPicker::noTriangleHit);
}

TEST(RayPicker, CurveElementAndConstraintHandlePicks)
{
    // The pick reads only the design, so no scene and no field are needed.
    RayPicker picker(nullptr);
    lookDownZ(picker, ortho(-1, 1, -1, 1, 1, 10));
    DesignState design;
    auto* element = new TensorCurveElem(Vector3(-0.5, 0, 0));
    StreamPoint* middle = element->curve->addPoint(Vector3(0, 0, 0));
    StreamPoint* end = element->curve->addPoint(Vector3(0.5, 0, 0));
    design.curveElements.add(element);
    double t;
    StreamPoint* point = nullptr;
    // One world unit is 50 pixels; the nearer end of the segment hit comes back.
    const struct {
        double x;
        StreamPoint* point;
    } along[] = {{50 + 50 * 0.2, middle}, {50 + 50 * 0.4, end}};
    for (const auto& c : along) {
        EXPECT_EQ(picker.pickCurveElement(c.x, 50, design, t, point, 1.0), element);
        EXPECT_EQ(point, c.point);
    }
    EXPECT_EQ(picker.pickCurveElement(50, 90, design, t, point, 1.0), nullptr);
    // A miss also clears point.
    EXPECT_EQ(point, nullptr);
    EXPECT_EQ(t, RayPicker::noHit);

    element->addOConst(middle);
    OConst* constraint = element->oConstList().at(0);
    constraint->frame = {Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1)};
    // The point, then the ring pieces about the first, second and third axis.
    const struct {
        double x, y;
        int handle;
    } handles[] = {{50, 50, 3}, {50, 50 + 50 * 0.3, 0}, {50 + 50 * 0.3, 50, 1}, {50 + 50 * 0.3, 50 + 50 * 0.07, 2}};
    for (const auto& c : handles) {
        // gGrabbedHandle is a global that the pick sets; it is reset before each pick, and a miss
        // leaves it at −1.
        gGrabbedHandle = -1;
        EXPECT_EQ(picker.pickOConstHandle(c.x, c.y, *element, t, 1.0), constraint) << c.handle;
        EXPECT_EQ(gGrabbedHandle, c.handle);
    }
    gGrabbedHandle = -1;
    EXPECT_EQ(picker.pickOConstHandle(90, 90, *element, t, 1.0), nullptr);
    EXPECT_EQ(gGrabbedHandle, -1);
    EXPECT_EQ(t, RayPicker::noHit);
    // Deletes the curve elements the design holds, including the one added here.
    design.curveElements.deleteAll();
}

TEST(RayPicker, DegeneratePointPickTakesATracedPointOrMakesOneOnTheNearestLine)
{
    SceneTestCanvas canvas(nullptr, 500, 500);
    Scene scene(&canvas, 500, 500, 1000, 500);
    RayPicker picker(nullptr);
    lookDownZ(picker, ortho(-1, 1, -1, 1, 1, 10));
    TensorField3D& field = *scene.field;
    // Without traced curves, a pick can only make a new point on the fitted lines.
    field.degenerateCurves().degenCurveTracer->curves.deleteAll();
    // A polyline along x at height 0 with tangents turning from x to y; one world unit is 50 pixels.
    field.spatialGradientCase = 1;
    field.degenPoints = {{-0.5, 0, 0}, {0.5, 0, 0}};
    field.degenDirections = {{1, 0, 0}, {0, 1, 0}};
    const struct {
        double y;
        bool made;
    } offsets[] = {{0.04, true}, {0.06, false}, {-0.04, true}};
    for (const auto& c : offsets) {
        double t;
        std::unique_ptr<DegeneratePoint> made;
        DegeneratePoint* p = picker.pickDegeneratePoint(
            50 + 50 * 0.25, 50 + 50 * c.y, *field.degenerateCurves().degenCurveTracer, field, t, 1.0, made);
        ASSERT_EQ(p != nullptr, c.made) << c.y;
        if (!c.made) {
            EXPECT_EQ(t, RayPicker::noHit);
            EXPECT_EQ(made, nullptr);
            continue;
        }
        EXPECT_EQ(p, made.get());
        // Here t is the ray's distance from the line, which equals the offset, not a distance
        // along the ray.
        EXPECT_NEAR(t, std::abs(c.y), 1e-9);
        EXPECT_TRUE(vectorsNear(p->position, Vector3(0.25, 0, 0), 1e-9));
        // x = 0.25 is three quarters of the way from −0.5 to 0.5, so the tangent blends a quarter
        // of (1, 0, 0) with three quarters of (0, 1, 0).
        EXPECT_TRUE(vectorsNear(p->frameTangent, Vector3(0.25, 0.75, 0).normalized(), 1e-9));
    }
    // Straight lines from −c through the points: the point is a direction.
    field.spatialGradientCase = 2;
    // −c = (0, −0.5, 0), and the direction (1, 0, 0) gives the line y = −0.5, so the pick at world
    // (0.3, −0.52) lands on (0.3, −0.5, 0).
    field.constantFit = Vector3(0, 0.5, 0);
    field.degenPoints = {{1, 0, 0}};
    field.degenDirections = {{0, 0, 1}};
    double t;
    std::unique_ptr<DegeneratePoint> made;
    DegeneratePoint* p = picker.pickDegeneratePoint(50 + 50 * 0.3, 50 - 50 * 0.52,
                                                    *field.degenerateCurves().degenCurveTracer, field, t, 1.0, made);
    ASSERT_NE(p, nullptr);
    EXPECT_NEAR(p->position.x, 0.3, 1e-6);
    EXPECT_NEAR(p->position.y, -0.5, 1e-9);
    // The tangent is the given direction, with no tolerance.
    EXPECT_TRUE(vectorsNear(p->frameTangent, Vector3(0, 0, 1), 0.0));

    // Traced curves take precedence: the nearest point sphere in front, never a new point.
    auto* first = new DegeneratePoint();
    first->position = Vector3(0.2, 0.2, 0);
    auto* curve = new DegenerateCurve(first, field.degenerateCurves().degenCurveTracer.get());
    auto* second = new DegeneratePoint();
    second->position = Vector3(0.2, 0.2, 1);
    curve->append(second);
    field.degenerateCurves().degenCurveTracer->curves.add(curve);
    made.reset();
    EXPECT_EQ(picker.pickDegeneratePoint(60, 60, *field.degenerateCurves().degenCurveTracer, field, t, 1.0, made),
              second);
    // The point at z = 1 is nearer than the one at z = 0; t stops 0.025 short of it, the near side
    // of its point sphere.
    EXPECT_NEAR(t, 4.0 - 1.0 - 0.025, 1e-9);
    EXPECT_EQ(made, nullptr);
    // No traced point lies under this pixel, and no new point is made.
    EXPECT_EQ(
        picker.pickDegeneratePoint(50 + 50 * 0.25, 50, *field.degenerateCurves().degenCurveTracer, field, t, 1.0, made),
        nullptr);
    EXPECT_EQ(t, RayPicker::noHit);
}
