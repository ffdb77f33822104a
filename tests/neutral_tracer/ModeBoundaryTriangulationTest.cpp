/*
 * Drives triangulate_boundary_region by loading hand-chosen vertex lists into a tracer over one
 * random tetrahedron. The tests check which plane triangles are kept whole, clipped with far
 * vertices, or dropped. They also cover how antipodal copies and earlier tetrahedra's vertices
 * change indices, the plane projection at mode value 0, and how a failed triangulation is
 * reported. HandFedTracer draws random directions of a wanted sort. Its run() resets every output
 * list before each call, so one case cannot leak into the next.
 */
#include "neutral_tracer/ModeMeshFixture.h"
#include "neutral_tracer/ModeSurfaceParams.h"
#include "neutral_tracer/ModeSurfaceTracer.h"
#include "neutral_tracer/Triangulate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>

using namespace mode_mesh;
using QuonMath::Vector3;

namespace {

// A tracer over one random tetrahedron whose boundary triangulation the tests feed by hand.
struct HandFedTracer {
    // Must be declared before tracer: members initialise in declaration order, and the tracer's
    // constructor reads this mesh's vectors.
    ModeMesh mesh;
    ModeSurfaceTracer tracer;
    // Seeded like the mesh but advanced separately; it drives direction() and the shuffles.
    std::mt19937 random;
    HandFedTracer(unsigned seed, double mode)
        : mesh(makeMesh(seed)), tracer(mesh.vertices, mesh.faces, mesh.tets, 4, 3, mode, true, false), random(seed)
    {
    }
    static ModeMesh makeMesh(unsigned seed)
    {
        std::mt19937 random(seed);
        return randomTet(random, 0.2);
    }
    // A kind-0 direction with a point (filled as get_complex_boundary fills it), one whose weights
    // sum to less than 0 (its point lies beyond infinity), or one in the complex region.
    enum Sort { WithPoint, Beyond, Complex };
    // Rejection sampling: a normalised Gaussian vector is uniform on the sphere. It is classified
    // by whether real weights exist and by the sign of their sum, and redrawn until it matches the
    // wanted sort.
    ModeSurfaceVertex direction(Sort sort)
    {
        std::normal_distribution<double> gauss;
        for (;;) {
            ModeSurfaceVertex v;
            v.direction = Vector3(gauss(random), gauss(random), gauss(random)).normalized();
            Eigen::Vector4d w;
            // Weights for tetrahedron 0 at the tracer's own mode value.
            const bool real = tracer.weights_of_direction(0, v.direction, tracer.mode_value, w);
            if (sort != (!real ? Complex : w.sum() > 0.0 ? WithPoint : Beyond))
                continue;
            // valid records whether eval_param_point gave a point, as get_complex_boundary fills
            // kind-0 records.
            v.valid = tracer.eval_param_point(0, v.direction, tracer.mode_value, v.position);
            v.source_a = 0;
            return v;
        }
    }
    // Triangulates boundary + levels after `before` vertices of an earlier tetrahedron.
    void run(const std::vector<ModeSurfaceVertex>& boundary, const std::vector<ModeSurfaceVertex>& levels,
             int before = 0)
    {
        // region_verts holds `before` blank records, then boundary, then levels. With before = 7,
        // three levels get indices 7, 8 and 9.
        tracer.complexBoundary_verts = boundary;
        tracer.levelsets_verts = levels;
        tracer.region_verts.assign(before, ModeSurfaceVertex{});
        tracer.region_verts.insert(tracer.region_verts.end(), boundary.begin(), boundary.end());
        tracer.region_verts.insert(tracer.region_verts.end(), levels.begin(), levels.end());
        tracer.mode_triangles.clear();
        tracer.clipped_triangles.clear();
        tracer.far_verts.clear();
        tracer.triangulate_boundary_region(0, tracer.mode_triangles);
    }
    // The number of plane triangles for the current projected points; tests compare their kept
    // counts with it.
    size_t planeTriangles() const
    {
        const std::vector<QuonMath::Vector2> points = tracer.boundary_plane_points(0);
        return triangulate::triangulate_boundary(points.data(), int(points.size())).size();
    }
};

// Takes a copy, so the caller's record keeps its kind.
ModeSurfaceVertex asKind(ModeSurfaceVertex v, int kind)
{
    v.kind = kind;
    return v;
}

} // namespace

TEST(BoundaryTriangulation, CornersWithPointsDecideBetweenKeepingClippingAndDropping)
{
    HandFedTracer c(5, 0.9);
    // valid is how many of the three corners have a point; the rest lie beyond infinity.
    for (int valid = 0; valid <= 3; ++valid) {
        SCOPED_TRACE(valid);
        std::vector<ModeSurfaceVertex> corners;
        for (int i = 0; i < 3; ++i)
            corners.push_back(c.direction(i < valid ? HandFedTracer::WithPoint : HandFedTracer::Beyond));
        // Shuffling varies which corner positions hold the valid ones.
        std::shuffle(corners.begin(), corners.end(), c.random);
        c.run({}, corners, 7);
        // Three corners always give exactly one plane triangle, so the counts below describe that
        // one triangle.
        ASSERT_EQ(c.planeTriangles(), 1u);
        const ModeSurfaceTracer& t = c.tracer;
        // Three valid corners keep the triangle. Two give two clipped triangles and one far
        // vertex, one gives one clipped triangle and two far vertices, and none drops it.
        EXPECT_EQ(t.mode_triangles.size(), valid == 3 ? 1u : 0u);
        EXPECT_EQ(t.clipped_triangles.size(), valid == 1 ? 1u : valid == 2 ? 2u : 0u);
        EXPECT_EQ(t.far_verts.size(), valid == 1 ? 2u : valid == 2 ? 1u : 0u);
        if (valid == 3) {
            const ModeSurfaceTriangle& tri = t.mode_triangles[0];
            // Hand-fed triangles carry -1 for both tetrahedron fields.
            EXPECT_EQ(tri.tet, -1);
            EXPECT_EQ(tri.tet_id, -1);
            std::array<int, 3> sorted = tri.vertices;
            std::sort(sorted.begin(), sorted.end());
            EXPECT_EQ(sorted, (std::array<int, 3>{7, 8, 9})); // after the earlier tetrahedron's 7
        }
        for (const ModeSurfaceVertex& far : t.far_verts) {
            // Far vertices sit at FAR_DISTANCE from the origin, with a unit direction and no
            // partner or source.
            EXPECT_NEAR(far.position.length(), ModeSurfaceTracer::FAR_DISTANCE, 1e-9);
            EXPECT_NEAR(far.direction.length(), 1.0, 1e-12);
            EXPECT_EQ(far.kind, 0);
            EXPECT_EQ(far.valid, 0);
            EXPECT_EQ(far.partner, -1);
            EXPECT_EQ(far.source_a, -1);
        }
        // Finite corners of clipped triangles are the points of the corners that have one.
        for (const auto& tri : t.clipped_triangles)
            for (const ModeSurfaceVertex& v : tri) {
                EXPECT_NEAR(v.normal.length(), 1.0, 1e-12);
                // Far corners are recognised by their distance and skipped.
                if (std::abs(v.position.length() - ModeSurfaceTracer::FAR_DISTANCE) < 1e-6)
                    continue;
                // Corners are matched back to the input by direction, which clipping must copy
                // almost exactly.
                const auto same = std::find_if(corners.begin(), corners.end(), [&](const ModeSurfaceVertex& k) {
                    return (k.direction - v.direction).length() < 1e-14;
                });
                ASSERT_NE(same, corners.end());
                EXPECT_EQ(same->valid, 1);
                EXPECT_NEAR((same->position - v.position).length(), 0.0, 1e-12);
                // The normal is the surface normal at that direction, not a normal interpolated
                // across the triangle.
                EXPECT_NEAR((v.normal - t.surface_normal(0, v.direction)).length(), 0.0, 1e-15);
            }
    }
}

TEST(BoundaryTriangulation, ComplexBoundaryCornersPartnersAndComplexRegionCorners)
{
    HandFedTracer c(6, 0.9);
    std::vector<ModeSurfaceVertex> three = {c.direction(HandFedTracer::WithPoint),
                                            c.direction(HandFedTracer::WithPoint),
                                            c.direction(HandFedTracer::WithPoint)};
    std::vector<ModeSurfaceVertex> boundary;
    for (const ModeSurfaceVertex& v : three)
        boundary.push_back(asKind(v, ModeSurfaceVertex::ComplexBoundary));
    // Three complex-boundary corners: dropped although all three have points.
    c.run(boundary, {});
    EXPECT_TRUE(c.tracer.mode_triangles.empty());
    EXPECT_TRUE(c.tracer.clipped_triangles.empty());
    // Two of them with a direction: kept.
    c.run({boundary[0], boundary[1]}, {three[2]});
    EXPECT_EQ(c.tracer.mode_triangles.size(), 1u);

    // A corner in the complex region (kind 7) has no weights to clip with: the triangle goes.
    const ModeSurfaceVertex inside = c.direction(HandFedTracer::Complex);
    // The complex-region corner keeps the kind direction() leaves it, and it is clipped like a
    // corner without a point, giving two triangles.
    c.run({}, {three[0], three[1], inside});
    EXPECT_EQ(c.tracer.clipped_triangles.size(), 2u);
    // Marked LevelSetDirection, the same corner drops the triangle outright, with no far vertices.
    c.run({}, {three[0], three[1], asKind(inside, ModeSurfaceVertex::LevelSetDirection)});
    EXPECT_TRUE(c.tracer.clipped_triangles.empty());
    EXPECT_TRUE(c.tracer.far_verts.empty());

    // An antipodal copy stands for its partner: stored as the partner's index.
    ModeSurfaceVertex copy = boundary[0];
    copy.direction = -copy.direction;
    copy.partner = 0;
    copy.valid = 0;
    // With before = 3, boundary[0] is index 3 and the copy would be 4.
    c.run({boundary[0], copy}, {three[1], three[2]}, 3);
    // Every plane triangle is kept, so the copy's lack of a point does not cause clipping.
    EXPECT_EQ(c.tracer.mode_triangles.size(), c.planeTriangles());
    int partnerCorners = 0;
    for (const ModeSurfaceTriangle& tri : c.tracer.mode_triangles)
        for (int v : tri.vertices) {
            // No triangle refers to the copy itself; its corners become index 3.
            EXPECT_NE(v, 3 + 1);
            EXPECT_GE(v, 3);
            partnerCorners += v == 3;
        }
    // The real vertex and the renamed copy both contribute, so index 3 appears at least twice.
    EXPECT_GE(partnerCorners, 2);
}

TEST(BoundaryTriangulation, ModeZeroLeavesThePoleOutAndPutsItsAntipodeAtTheOrigin)
{
    for (unsigned seed = 1; seed <= 5; ++seed) {
        HandFedTracer c(seed, 0.0);
        // Fills the tracer's complex-boundary list, which boundary_plane_points projects.
        c.tracer.get_complex_boundary(0);
        const std::vector<QuonMath::Vector2> points = c.tracer.boundary_plane_points(0);
        // Mode value 0 gives four boundary directions, so four plane points.
        ASSERT_EQ(points.size(), 4u);
        // The first direction is left out as NaN and its antipodal partner lands at the origin;
        // the other two stay finite.
        EXPECT_TRUE(std::isnan(points[0].x) && std::isnan(points[0].y));
        EXPECT_NEAR(points[1].x, 0.0, 1e-15);
        EXPECT_NEAR(points[1].y, 0.0, 1e-15);
        for (int i = 2; i < 4; ++i)
            EXPECT_TRUE(std::isfinite(points[i].x) && std::isfinite(points[i].y));
    }
}

TEST(BoundaryTriangulation, AFailedTriangulationIsReportedAndListsTheTetrahedron)
{
    HandFedTracer c(8, 0.5);
    // A direction just off an axis-aligned pole, far out along the frame's first axis, projects
    // to an infinite plane point, which the triangulation refuses.
    c.tracer.tet_infos[0].section_dirs[0] = Eigen::Vector3d(0, 0, 1);
    ModeSurfaceVertex overflow = c.direction(HandFedTracer::WithPoint);
    // Only the direction is replaced; the rest of the record still comes from a direction that has
    // a point.
    overflow.direction = Vector3(0.0, 1e300, 1.0 - 1e-10);
    // The failure is printed on standard output, and it is captured here to compare the exact
    // text.
    testing::internal::CaptureStdout();
    c.run({}, {c.direction(HandFedTracer::WithPoint), c.direction(HandFedTracer::WithPoint), overflow});
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "Error while triangulating tetrahedron 0: triangulation fails, insert infinite point\n");
    // The failing tetrahedron is listed, and no triangles survive.
    EXPECT_EQ(c.tracer.problematic_tets, std::vector<int>{0});
    EXPECT_TRUE(c.tracer.mode_triangles.empty());
}
