// The pick on the mode surfaces from the field's parts alone: the nearest hit in front of the ray
// over both surfaces, the switches, and the ball view.
#include "OpenGL/PickModeSurface.h"
#include "support/ConsoleCapture.h"
#include "support/ModeTracerFixture.h"

#include <gtest/gtest.h>

using QuonMath::Vector3;

namespace {

// One triangle across the z axis at height z.
void setOneTriangle(ModeSurfaceTracer& tracer, double z)
{
    tracer.mode_tets_verts = {modeVertex({-0.6, -0.6, z}, {0, 0, 1}, 1), modeVertex({0.6, -0.6, z}, {0, 0, 1}, 1),
                              modeVertex({0.0, 0.6, z}, {0, 0, 1}, 1)};
    tracer.mode_triangles.assign(1, ModeSurfaceTriangle());
    tracer.mode_triangles[0].vertices = {0, 1, 2};
}

struct PickParts {
    FieldPicks picks;
    ModeSurfaceState surfaces;
    DisplaySwitches switches;

    PickParts(double z1, double z2)
    {
        surfaces.mode_surface_tracer = emptyModeTracer();
        surfaces.modeTracer2 = emptyModeTracer(-0.5);
        setOneTriangle(*surfaces.mode_surface_tracer, z1);
        setOneTriangle(*surfaces.modeTracer2, z2);
    }

    // Down the z direction from (0.02, 0, 2).
    int pick(bool ballView = false)
    {
        ConsoleCapture quiet;
        pickModeSurface(picks, surfaces, switches, {0.02, 0.0, 2.0}, {0.0, 0.0, -1.0}, ballView);
        return picks.midPointState;
    }
};

TEST(PickModeSurface, NearestHitInFrontOfTheRayOverOneOrBothSurfaces)
{
    const struct {
        double z1, z2;
        bool both;
        int state;
        double pickedZ;
    } cases[] = {
        {0.5, 1.0, false, 1, 0.5}, // the second surface is not tested without a two-surface switch
        {0.5, 1.0, true, 0, 1.0},  // the second surface is nearer
        {1.0, 0.5, true, 1, 1.0},  // the first is nearer
        {0.5, 0.5, true, 1, 0.5},  // equal depth keeps the first
        {3.0, 0.0, true, 0, 0.0},  // behind the ray's origin is no hit
        {3.0, 2.5, true, -1, 0.0}, // nothing in front
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.z1 << " " << c.z2 << " " << c.both);
        PickParts parts(c.z1, c.z2);
        parts.surfaces.showTwoModeSurfacesAll = c.both;
        EXPECT_EQ(parts.pick(), c.state);
        if (c.state >= 0) {
            EXPECT_NEAR((parts.picks.pickedPoint - Vector3(0.02, 0.0, c.pickedZ)).length(), 0.0, 1e-12);
        }
    }
}

TEST(PickModeSurface, SwitchedOffOrWithoutATracerPicksNothingAndKeepsThePoint)
{
    PickParts parts(0.5, 1.0);
    parts.picks.pickedPoint = Vector3(7, 8, 9);
    parts.picks.midPointState = 1;
    parts.switches.pickFromModeSurface = false;
    EXPECT_EQ(parts.pick(), -1);
    EXPECT_EQ(parts.picks.pickedPoint, Vector3(7, 8, 9));

    parts.switches.pickFromModeSurface = true;
    parts.surfaces.releaseModeSurfaceTracers();
    parts.picks.midPointState = 1;
    EXPECT_EQ(parts.pick(), -1);
    EXPECT_EQ(parts.picks.pickedPoint, Vector3(7, 8, 9));
}

TEST(PickModeSurface, BallViewTestsTheTrianglesMappedIntoTheUnitBall)
{
    // At z = 3 the triangles lie behind the ray's origin in space, and in front of it mapped into
    // the ball (z about 0.7).
    PickParts parts(3.0, 3.0);
    EXPECT_EQ(parts.pick(false), -1);
    EXPECT_EQ(parts.pick(true), 1);
    // The picked point is the triangle's point in space, interpolated in the ball.
    EXPECT_NEAR(parts.picks.pickedPoint.z, 3.0, 1e-12);
    EXPECT_LT(ballMapped(Vector3(0, 0, 3)).z, 1.0);
}

} // namespace
