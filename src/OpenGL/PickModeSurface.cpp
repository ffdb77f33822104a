// The pick of a point on the mode surfaces along a ray.
#include "OpenGL/PickModeSurface.h"

#include "OpenGL/RayPicker.h"
#include "gui/console/ConsoleLog.h"

#include <cmath>

using QuonMath::Vector3;

Vector3 ballMapped(const Vector3& p)
{
    // p is scaled by 1/(√(|p|² + 1) + 1), which keeps the origin fixed and every length below 1;
    // for example, |p| = 1 maps to length 1/(√2 + 1) ≈ 0.414.
    return p * (1.0 / (std::sqrt(p.lengthSquared() + 1.0) + 1.0));
}

void pickModeSurface(FieldPicks& picks, const ModeSurfaceState& surfaces, const DisplaySwitches& switches,
                     const Vector3& origin, const Vector3& direction, bool ballView)
{
    // Resetting first means every early return and every miss leaves −1.
    picks.midPointState = -1;
    if (!switches.pickFromModeSurface || !surfaces.mode_surface_tracer)
        return;
    // One ray for every triangle.
    double best = 1e10;
    int count = 0;
    const auto test = [&](const Vector3& p0, const Vector3& p1, const Vector3& p2, int state) {
        double t = 0.0;
        Vector3 b;
        const bool hit =
            ballView ? RayPicker::hitTriangle(origin, direction, ballMapped(p0), ballMapped(p1), ballMapped(p2), t, &b)
                     : RayPicker::hitTriangle(origin, direction, p0, p1, p2, t, &b);
        // !(t > 0.0) and !(t < best) also reject NaN depths, and a hit at exactly best does not
        // replace it.
        if (!hit || !(t > 0.0) || !(t < best))
            return;
        best = t;
        // The point is interpolated from the unmapped corners, so in ball view it lies on the
        // surface itself and not on its ball image.
        picks.pickedPoint = p0 * b.x + p1 * b.y + p2 * b.z;
        consolePrintLine("%d picked bary %f, %f, %f, depth %f", count, b.x, b.y, b.z, t);
        consolePrintLine("picked loc %f, %f, %f", picks.pickedPoint.x, picks.pickedPoint.y, picks.pickedPoint.z);
        // count numbers only the nearer hits, labelling their console lines.
        ++count;
        picks.midPointState = state;
    };
    const auto testTracer = [&](const ModeSurfaceTracer& tracer, int state) {
        // The triangles index region_verts on the boundary path, else mode_tets_verts.
        const std::vector<ModeSurfaceVertex>& verts =
            tracer.region_verts.empty() ? tracer.mode_tets_verts : tracer.region_verts;
        for (const ModeSurfaceTriangle& tri : tracer.mode_triangles)
            test(verts[tri.vertices[0]].position, verts[tri.vertices[1]].position, verts[tri.vertices[2]].position,
                 state);
        if (surfaces.showInfiniteTriangles)
            for (const std::array<ModeSurfaceVertex, 3>& tri : tracer.clipped_triangles)
                test(tri[0].position, tri[1].position, tri[2].position, state);
    };
    // The first tracer is tested first, so at equal depth its state 1 keeps the pick, since a
    // later hit must be strictly nearer.
    testTracer(*surfaces.mode_surface_tracer, 1);
    if ((surfaces.showTwoModeSurfacesAll || surfaces.showTwoModeSurfacesInTet) && surfaces.modeTracer2)
        testTracer(*surfaces.modeTracer2, 0);
}
