/*
 * Tests how the tracer samples the complex boundary and level sets of one random tetrahedron. It
 * covers the sampled conic arc and the eight mirrored arcs with antipodal partners built from it,
 * the four fixed directions at mode value 0, and how get_complex_boundary fills points and
 * normals. It also covers the direction grid, ComplexBoundarySampler's end points and error
 * messages, and level-set contours. levelResidual and levelOf evaluate the conic equation in the
 * tetrahedron's eigenframe, so the tests can check that a direction lies on a level without going
 * through the tracer's own sampling.
 */
#include "neutral_tracer/ComplexBoundarySampler.h"
#include "neutral_tracer/ModeMeshFixture.h"
#include "neutral_tracer/ModeSurfaceParams.h"
#include "neutral_tracer/ModeSurfaceTracer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <stdexcept>
#include <string>

using namespace mode_mesh;
using QuonMath::Vector3;

namespace {

// A tracer over one random tetrahedron that has not run the complex-boundary path.
struct RandomTracer {
    ModeMesh mesh;
    ModeSurfaceTracer tracer;
    // Variant 3 by default, which gives no level-set vertices from get_complex_boundary.
    RandomTracer(unsigned seed, double mode, unsigned sampling, int variant = 3)
        : mesh(makeMesh(seed)), tracer(mesh.vertices, mesh.faces, mesh.tets, sampling, variant, mode, true, false)
    {
    }
    static ModeMesh makeMesh(unsigned seed)
    {
        std::mt19937 random(seed);
        return randomTet(random, 0.2);
    }
};

// a²X + b²Y + c²Z − (L/4)·α² − S/2 of a direction in the tetrahedron's frame (squares X, Y, Z).
double levelResidual(const ModeSurfaceTracer& tracer, const Vector3& direction, double L)
{
    const ModeTetInfo& info = tracer.tet_infos[0];
    // Coordinates of the direction in the eigenframe: the frame's transpose times the direction.
    const Eigen::Vector3d p = info.normal_frame.transpose() * toEigen(direction);
    // squares holds X, Y and Z, l holds a, b and c, and alpha is a·X + b·Y + c·Z.
    const Eigen::Vector3d squares = p.cwiseProduct(p), l = info.normal_eigenvalues;
    const double alpha = l.dot(squares);
    return l.cwiseProduct(l).dot(squares) - L / 4.0 * alpha * alpha - l.squaredNorm() / 2.0;
}

// The level value of the conic a direction lies on.
double levelOf(const ModeSurfaceTracer& tracer, const Vector3& direction)
{
    // Only the −(L/4)·α² term depends on L, so the residual is linear in L. With r0 = r(0), r(1) =
    // r0 − α²/4, so the root is r0/(r0 − r(1)) = 4·r0/α².
    const double atZero = levelResidual(tracer, direction, 0.0);
    const double atOne = levelResidual(tracer, direction, 1.0);
    return atZero / (atZero - atOne);
}

double cos2Beta(const ModeSurfaceTracer& tracer)
{
    return std::pow(std::cos(tracer.beta), 2);
}

// Returns the logic_error message the sampler's constructor throws, or an empty string when
// construction succeeds.
std::string samplerError(const ModeSurfaceTracer& tracer, const ModeTetInfo& info)
{
    try {
        ComplexBoundarySampler sampler(tracer, info);
    } catch (const std::logic_error& error) {
        return error.what();
    }
    return "";
}

} // namespace

TEST(ComplexBoundary, ArcsAreMirroredCopiesOfOneCrowdedArcOnTheConic)
{
    for (unsigned sampling : {1u, 3u}) {
        for (unsigned seed = 1; seed <= 6; ++seed) {
            // Odd seeds use mode 0.5 and even seeds −0.7, so both signs are covered.
            RandomTracer c(seed, seed % 2 ? 0.5 : -0.7, sampling);
            ModeSurfaceTracer& tracer = c.tracer;
            std::vector<Eigen::Vector3d> samples;
            tracer.sample_complex_arc(0, samples);
            // One arc has 3·sampling + 1 samples: 4 for sampling 1, 10 for sampling 3.
            const int ns = 3 * int(sampling) + 1;
            ASSERT_EQ(samples.size(), size_t(ns));
            // Crowded to both ends: the steps in α grow towards the middle.
            const Eigen::Vector3d& l = tracer.tet_infos[0].normal_eigenvalues;
            std::vector<double> steps;
            for (int i = 0; i + 1 < ns; ++i)
                steps.push_back(l.dot(samples[i + 1].cwiseAbs2()) - l.dot(samples[i].cwiseAbs2()));
            // Steps grow up to the middle from both ends, so samples crowd at both ends of the
            // arc.
            for (int i = 0; i + 1 < ns / 2; ++i) {
                EXPECT_LT(steps[i], steps[i + 1]) << seed;
                EXPECT_LT(steps[ns - 2 - i], steps[ns - 3 - i]) << seed;
            }

            const std::vector<ModeSurfaceVertex> verts = tracer.sample_complex_boundary(0);
            // The first 12·sampling vertices are the arcs themselves and the second half are their
            // antipodes.
            const size_t bsize = 12 * sampling;
            ASSERT_EQ(verts.size(), 2 * bsize);
            ASSERT_EQ(tracer.complex_boundary_arcs.size(), 8u);
            // Odd arcs lack both end points, which they share with their neighbours. For sampling
            // 1: 4·4 + 4·2 = 24 = 2·12.
            const size_t even = ns, odd = ns - 2;
            size_t next = 0;
            for (int arc = 0; arc < 8; ++arc) {
                const std::vector<int>& positions = tracer.complex_boundary_arcs[arc];
                ASSERT_EQ(positions.size(), arc % 2 ? odd : even) << arc;
                // The arcs list consecutive positions with no gaps or overlaps.
                for (int p : positions)
                    EXPECT_EQ(p, int(next++));
            }
            for (size_t j = 0; j < verts.size(); ++j) {
                const ModeSurfaceVertex& v = verts[j];
                EXPECT_EQ(v.kind, ModeSurfaceVertex::ComplexBoundary);
                EXPECT_EQ(v.source_a, 0);
                // Every vertex lies on the conic whose level is cos²β.
                EXPECT_NEAR(levelResidual(tracer, v.direction, cos2Beta(tracer)), 0.0, 1e-12) << seed << " " << j;
                if (j < bsize) {
                    EXPECT_EQ(v.partner, -1);
                    // Vertex j + bsize is the negated copy of vertex j and names j as its partner.
                    EXPECT_EQ(verts[j + bsize].partner, int(j));
                    EXPECT_EQ(verts[j + bsize].direction, -v.direction);
                }
            }
            // Arcs 0 and 2 start at the arc's first sample, arc 2 with x and y mirrored.
            const Eigen::Matrix3d& E = tracer.tet_infos[0].normal_frame;
            // Arc 0 starts at the first sample mapped back out of the eigenframe.
            EXPECT_NEAR((toEigen(verts[0].direction) - E * samples[0]).norm(), 0.0, 1e-15);
            const Eigen::Vector3d mirrored(-samples[0].x(), -samples[0].y(), samples[0].z());
            // Arc 2 starts after the full arc 0 and the shortened arc 1.
            EXPECT_NEAR((toEigen(verts[even + odd].direction) - E * mirrored).norm(), 0.0, 1e-15);
        }
    }
}

TEST(ComplexBoundary, ModeZeroGivesTheFourModeZeroDirections)
{
    for (int variant : {3, 0, 1}) {
        RandomTracer c(11, 0.0, 4, variant);
        ModeSurfaceTracer& tracer = c.tracer;
        const std::vector<ModeSurfaceVertex> verts = tracer.get_complex_boundary(0);
        const std::array<Eigen::Vector3d, 2>& n = tracer.tet_infos[0].section_dirs;
        ASSERT_EQ(tracer.complexBoundary_verts.size(), 4u);
        // At mode value 0 the boundary is ±n0 and ±n1, each negative copy naming its positive as
        // partner.
        const Eigen::Vector3d expected[4] = {n[0], -n[0], n[1], -n[1]};
        const int partners[4] = {-1, 0, -1, 2};
        for (int i = 0; i < 4; ++i) {
            // Exact equality: these directions are copied, not computed.
            EXPECT_EQ(toEigen(verts[i].direction), expected[i]);
            EXPECT_EQ(verts[i].partner, partners[i]);
            EXPECT_EQ(verts[i].kind, ModeSurfaceVertex::ComplexBoundary);
        }
        EXPECT_TRUE(tracer.complex_boundary_arcs.empty());
        EXPECT_EQ(verts.size(), 4 + tracer.levelsets_verts.size());
        // Only variant 3 adds no level-set or grid vertices.
        EXPECT_EQ(tracer.levelsets_verts.empty(), variant == 3) << variant;
        if (variant == 0) {
            // The grid's poles are the same directions, kind 1, with no point. They lie on the
            // complex region's boundary, on which side rounding decides.
            int poles = 0;
            for (size_t i = 4; i < verts.size(); ++i)
                if (verts[i].kind == ModeSurfaceVertex::GridPole) {
                    ++poles;
                    EXPECT_EQ(verts[i].valid, 0);
                    EXPECT_EQ(verts[i].position, Vector3());
                    EXPECT_EQ(verts[i].normal, Vector3());
                    const Eigen::Vector3d d = toEigen(verts[i].direction);
                    // A pole lies along n0 or n1, so one of the dot products has magnitude 1.
                    EXPECT_NEAR(std::max(std::abs(d.dot(n[0])), std::abs(d.dot(n[1]))), 1.0, 1e-12);
                }
            EXPECT_GE(poles, 1);
            EXPECT_GE(verts.size() - 4, 5u * 8u - 4u);
        }
    }
}

TEST(ComplexBoundary, GetComplexBoundaryFillsPointsFromTheDirections)
{
    // Both counts are checked at the end to prove that both the mapped and the unmapped branches
    // ran.
    int kindZero = 0, unmapped = 0;
    for (unsigned seed = 21; seed <= 26; ++seed) {
        for (int variant : {0, 1, 3}) {
            RandomTracer c(seed, seed % 2 ? 0.6 : -0.4, 8, variant);
            ModeSurfaceTracer& tracer = c.tracer;
            const std::vector<ModeSurfaceVertex> verts = tracer.get_complex_boundary(0);
            const size_t nb = tracer.complexBoundary_verts.size();
            ASSERT_EQ(verts.size(), nb + tracer.levelsets_verts.size());
            if (variant == 3) {
                EXPECT_TRUE(tracer.levelsets_verts.empty());
            }
            for (size_t i = 0; i < verts.size(); ++i) {
                const ModeSurfaceVertex& v = verts[i];
                EXPECT_TRUE(toEigen(v.position).allFinite() && toEigen(v.normal).allFinite()) << i;
                // The first nb records are boundary directions. Their validity comes from
                // boundary_point_of_direction and their normal from complex_boundary_normal, not
                // from the surface.
                if (i < nb) {
                    // The complex-boundary list carries the same filled records.
                    const ModeSurfaceVertex& kept = tracer.complexBoundary_verts[i];
                    EXPECT_EQ(kept.position, v.position);
                    EXPECT_EQ(kept.valid, v.valid);
                    EXPECT_EQ(kept.normal, v.normal);
                    Vector3 point;
                    EXPECT_EQ(v.valid, tracer.boundary_point_of_direction(0, v.direction, point) ? 1 : 0);
                    EXPECT_EQ(v.normal, tracer.complex_boundary_normal(0, v.direction));
                    continue;
                }
                // The tracer's level-set list stays unfilled; only the returned copy gets points.
                const ModeSurfaceVertex& unfilled = tracer.levelsets_verts[i - nb];
                EXPECT_EQ(unfilled.valid, 0);
                EXPECT_EQ(unfilled.position, Vector3());
                // Only kind-0 directions receive a point; every other kind stays invalid.
                if (v.kind != ModeSurfaceVertex::GridDirection) {
                    EXPECT_EQ(v.valid, 0);
                    continue;
                }
                ++kindZero;
                Vector3 point;
                // A kind-0 direction without a parametric point keeps zero position and normal.
                if (!tracer.eval_param_point(0, v.direction, tracer.mode_value, point)) {
                    ++unmapped;
                    EXPECT_EQ(v.valid, 0);
                    EXPECT_EQ(v.position, Vector3());
                    EXPECT_EQ(v.normal, Vector3());
                } else {
                    EXPECT_EQ(v.valid, 1);
                    EXPECT_EQ(v.position, point);
                    EXPECT_EQ(v.normal, tracer.surface_normal(0, v.direction));
                }
            }
        }
    }
    EXPECT_GT(kindZero, 100);
    EXPECT_GT(unmapped, 0);
    EXPECT_LT(unmapped, kindZero);
}

TEST(ComplexBoundary, GridLeavesOutTheComplexRegion)
{
    RandomTracer c(31, 0.7, 6, 0);
    const std::vector<ModeSurfaceVertex> grid = c.tracer.sample_direction_grid(0);
    // Fewer than the full 7·12 directions, so some grid directions were left out as complex.
    EXPECT_LT(grid.size(), 7u * 12u);
    EXPECT_GT(grid.size(), 0u);
    for (const ModeSurfaceVertex& v : grid) {
        EXPECT_FALSE(c.tracer.in_complex_region(0, v.direction));
        EXPECT_NEAR(v.direction.length(), 1.0, 1e-12);
        EXPECT_EQ(v.source_a, 0);
    }
    // With the mode value 0 nothing is complex but the poles, on the boundary.
    RandomTracer zero(31, 0.0, 6, 0);
    // At mode value 0 at most the four poles can be missing from the grid.
    EXPECT_GE(zero.tracer.sample_direction_grid(0).size(), 7u * 12u - 4u);
}

TEST(ComplexBoundary, SamplerEndsAndFailures)
{
    RandomTracer c(41, 0.5, 4);
    const double k = cos2Beta(c.tracer);
    struct Case {
        Eigen::Vector3d eigenvalues;
        const char* error; // empty: the sampler is made
        bool endsOnFirstEdge;
    };
    const Case cases[] = {
        {{-0.64, -0.04, 0.7}, "", true},
        {{-0.29, 0.05, 0.55}, "", false},
        {{0.25, 0.48, 0.59}, "sampling complex boundary goes wrong, start vertex is not decided", false},
        {{-0.87, -0.4, 0.21}, "sampling complex boundary goes wrong, end vertex is not decided", false},
        {{-0.06, -0.51, 0.09}, "wrong start alpha and end alpha", false},
        {{-0.5, -0.5, 1.0}, "sampling complex boundary goes wrong, eigenvalues of the normal tensor coincide", false},
        {{-1.0, 0.5, 0.5}, "sampling complex boundary goes wrong, eigenvalues of the normal tensor coincide", false},
    };
    for (const Case& test : cases) {
        // A copy, so the tracer's own information stays untouched across cases.
        ModeTetInfo info = c.tracer.tet_infos[0];
        info.normal_eigenvalues = test.eigenvalues;
        SCOPED_TRACE(testing::Message() << test.eigenvalues.transpose());
        EXPECT_EQ(samplerError(c.tracer, info), test.error);
        // A non-empty message means construction threw, so there is no sampler to inspect.
        if (*test.error)
            continue;
        const ComplexBoundarySampler sampler(c.tracer, info);
        EXPECT_EQ(sampler.ends_on_first_edge, test.endsOnFirstEdge);
        EXPECT_LE(sampler.alpha_start, sampler.alpha_end);
        // Both ends must be unit points with the stated α that lie on the conic at level cos²β.
        for (double alpha : {sampler.alpha_start, sampler.alpha_end}) {
            const Eigen::Vector3d p = sampler.point_at(alpha);
            const Eigen::Vector3d X = p.cwiseProduct(p), l = test.eigenvalues;
            EXPECT_NEAR(X.sum(), 1.0, 1e-12);
            EXPECT_NEAR(l.dot(X), alpha, 1e-12);
            EXPECT_NEAR(l.cwiseProduct(l).dot(X), k / 4 * alpha * alpha + l.squaredNorm() / 2, 1e-12);
        }
        // The start is on the edge Y = 0, the end on X = 0 when the first edge has one root.
        EXPECT_NEAR(sampler.point_at(sampler.alpha_start).y(), 0.0, 1e-7);
        if (!test.endsOnFirstEdge) {
            EXPECT_NEAR(sampler.point_at(sampler.alpha_end).x(), 0.0, 1e-7);
        }
    }
}

TEST(ComplexBoundary, FailedSamplingLeavesTheListsEmpty)
{
    struct Case {
        double mode;
        int variant;
        Eigen::Vector3d eigenvalues;
        const char* error;
    };
    // The mode value 0 samples no arc, but its direction grid needs distinct eigenvalues too.
    const Case cases[] = {
        {0.5, 1, {-0.06, -0.51, 0.09}, "wrong start alpha and end alpha"},
        {0.0, 0, {-1.0, 0.5, 0.5}, "sampling complex boundary goes wrong, eigenvalues of the normal tensor coincide"},
    };
    for (const Case& test : cases) {
        RandomTracer c(42, test.mode, 2, test.variant);
        ModeSurfaceTracer& tracer = c.tracer;
        // A first, successful call fills all three lists, so their emptiness afterwards shows that
        // the failing call cleared them.
        tracer.get_complex_boundary(0);
        ASSERT_FALSE(tracer.complexBoundary_verts.empty());
        ASSERT_FALSE(tracer.levelsets_verts.empty());
        // New eigenvalues that make the sampler fail on the next call.
        tracer.tet_infos[0].normal_eigenvalues = test.eigenvalues;
        std::string error;
        try {
            tracer.get_complex_boundary(0);
        } catch (const std::logic_error& e) {
            error = e.what();
        }
        EXPECT_EQ(error, test.error);
        EXPECT_TRUE(tracer.complexBoundary_verts.empty());
        EXPECT_TRUE(tracer.levelsets_verts.empty());
        EXPECT_TRUE(tracer.complex_boundary_arcs.empty());
    }
}

TEST(LevelSets, DefaultLevelsGiveClosedContoursOnTheirConics)
{
    int contours = 0;
    for (unsigned seed = 51; seed <= 56; ++seed) {
        RandomTracer c(seed, seed % 2 ? 0.3 : -0.8, 9);
        // Empty levels select the defaults, with fill off.
        const std::vector<ModeSurfaceVertex> verts = c.tracer.trace_level_sets(0, {}, false);
        ASSERT_EQ(verts.size() % 16, 0u);
        // Default levels are 2 − 25/n² for n = 1 to 4: −23, −4.25, about −0.7778, and 0.4375.
        const double levels[4] = {2.0 - 25.0, 2.0 - 25.0 / 4, 2.0 - 25.0 / 9, 2.0 - 25.0 / 16};
        EXPECT_NEAR(levels[2], -0.7778, 1e-4);
        EXPECT_EQ(levels[3], 0.4375);
        // Contours come level by level, one or two per level.
        int level = 0;
        // With sampling 9, ⌊9/4⌋ + 1 = 3 samples per arc give 2·(3 + 1 + 3 + 1) = 16 directions
        // per contour.
        for (size_t first = 0; first < verts.size(); first += 16, ++contours) {
            // Levels only move forward, so contours must come in ascending level order.
            while (level < 4 && std::abs(levelOf(c.tracer, verts[first].direction) - levels[level]) > 1e-9)
                ++level;
            ASSERT_LT(level, 4) << seed;
            for (size_t i = first; i < first + 16; ++i) {
                const ModeSurfaceVertex& v = verts[i];
                EXPECT_NEAR(levelResidual(c.tracer, v.direction, levels[level]), 0.0, 1e-12);
                EXPECT_EQ(v.kind, verts[first].kind);
                EXPECT_EQ(v.partner, -1);
                EXPECT_EQ(v.source_a, -1);
                EXPECT_EQ(v.valid, 0); // not filled
                EXPECT_EQ(v.position, Vector3());
                EXPECT_NEAR(v.direction.length(), 1.0, 1e-15);
            }
            // The lower half repeats the upper with every sign reversed.
            for (size_t j = 0; j < 8; ++j)
                EXPECT_EQ(verts[first + 8 + j].direction, -verts[first + j].direction);
            // A contour's kind is that of its first direction.
            EXPECT_EQ(verts[first].kind == ModeSurfaceVertex::LevelSetDirection,
                      c.tracer.in_complex_region(0, verts[first].direction));
        }
    }
    // Over six seeds the defaults must yield at least 24 contours.
    EXPECT_GE(contours, 24);
}

TEST(LevelSets, TheLevelCos2BetaIsTheComplexBoundary)
{
    RandomTracer c(61, 0.6, 8);
    const double k = cos2Beta(c.tracer);
    const std::vector<ModeSurfaceVertex> verts = c.tracer.trace_level_sets(0, {k}, false);
    ASSERT_EQ(verts.size(), 2u * (3 + 1 + 3 + 1)); // ⌊8/4⌋ + 1 = 3 samples per arc
    for (const ModeSurfaceVertex& v : verts)
        EXPECT_NEAR(levelResidual(c.tracer, v.direction, k), 0.0, 1e-12);
    // Its ends are the complex boundary's.
    const ComplexBoundarySampler sampler(c.tracer, c.tracer.tet_infos[0]);
    const Eigen::Matrix3d& E = c.tracer.tet_infos[0].normal_frame;
    // The contour's first direction is the sampler's start point mapped out of the eigenframe.
    EXPECT_NEAR((toEigen(verts[0].direction) - E * sampler.point_at(sampler.alpha_start)).norm(), 0.0, 1e-12);
}

TEST(LevelSets, PairCountsFillingAndSmallSamplingCounts)
{
    RandomTracer c(71, 0.5, 4);
    ModeSurfaceTracer& tracer = c.tracer;
    const Eigen::Vector3d eigenvalues = tracer.tet_infos[0].normal_eigenvalues;
    // Levels whose conic passes through a corner of the octant triangle count it on two edges.
    struct Case {
        Eigen::Vector3d eigenvalues;
        double level;
        size_t alphas;
    };
    // Each case's level is chosen to pass through a corner of the octant triangle.
    for (const Case& test : {Case{{-2.0, -0.5, 1.5}, 0.75, 3}, Case{{-2.0, -1.0, 1.25}, -9.125, 5}}) {
        tracer.tet_infos[0].normal_eigenvalues = test.eigenvalues;
        const ComplexBoundarySampler sampler(tracer, tracer.tet_infos[0]);
        EXPECT_EQ(sampler.level_alphas(test.level).size(), test.alphas);
        // ⌊4/4⌋ + 1 = 2 samples per arc: 2·(2 + 0 + 2 + 0) vertices per contour.
        EXPECT_EQ(tracer.trace_level_sets(0, {test.level}, false).size(), test.alphas / 2 * 8);
    }
    // Restores the eigenvalues so the remaining checks use the real tetrahedron.
    tracer.tet_infos[0].normal_eigenvalues = eigenvalues;

    // A level that meets no edge is left out with one line on standard error.
    testing::internal::CaptureStderr();
    // Level 1e6 meets no edge, so it gives no vertices and one message.
    EXPECT_TRUE(tracer.trace_level_sets(0, {1e6}, true).empty());
    const std::string error = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 1) << error;

    // With fill every kind-0 direction that has a point gets it, and only those.
    const std::vector<ModeSurfaceVertex> filled = tracer.trace_level_sets(0, {}, true);
    const std::vector<ModeSurfaceVertex> bare = tracer.trace_level_sets(0, {}, false);
    ASSERT_EQ(filled.size(), bare.size());
    ASSERT_FALSE(filled.empty());
    int mapped = 0;
    for (size_t i = 0; i < filled.size(); ++i) {
        EXPECT_EQ(filled[i].direction, bare[i].direction);
        EXPECT_EQ(bare[i].valid, 0);
        Vector3 point;
        const bool has = filled[i].kind == ModeSurfaceVertex::GridDirection &&
                         tracer.eval_param_point(0, filled[i].direction, tracer.mode_value, point);
        EXPECT_EQ(filled[i].valid, has ? 1 : 0);
        EXPECT_EQ(filled[i].position, has ? point : Vector3());
        EXPECT_EQ(filled[i].normal, has ? tracer.surface_normal(0, filled[i].direction) : Vector3());
        mapped += has;
    }
    EXPECT_GT(mapped, 0);

    // Sampling counts below 2 have no default level; below 4 an explicit level still closes its
    // contours with one step per arc.
    for (unsigned sampling : {1u, 2u, 3u}) {
        RandomTracer small(71, 0.5, sampling);
        // Sampling 1 has no default level; sampling 2 and 3 do.
        EXPECT_EQ(small.tracer.trace_level_sets(0, {}, true).empty(), sampling < 2) << sampling;
        // Level −2 is given explicitly, so contours close even when there are no defaults.
        const std::vector<ModeSurfaceVertex> contour = small.tracer.trace_level_sets(0, {-2.0}, true);
        EXPECT_EQ(contour.size() % 8, 0u);
        EXPECT_FALSE(contour.empty());
        for (const ModeSurfaceVertex& v : contour)
            EXPECT_TRUE(toEigen(v.direction).allFinite() && toEigen(v.position).allFinite() &&
                        toEigen(v.normal).allFinite());
    }
}

TEST(LevelSets, AContourStartingInTheComplexRegionIsKindSevenThroughout)
{
    int complexContours = 0;
    // Stops at the first seed that yields a contour starting in the complex region.
    for (unsigned seed = 81; seed <= 90 && complexContours == 0; ++seed) {
        RandomTracer c(seed, 0.9, 16);
        const std::vector<ModeSurfaceVertex> verts = c.tracer.trace_level_sets(0, {}, true);
        // With sampling 16, ⌊16/4⌋ + 1 = 5 samples per full arc and 3 per shortened arc give 32
        // directions per contour.
        const size_t size = 2 * (2 * 5 + 2 * 3);
        for (size_t first = 0; first < verts.size(); first += size) {
            if (!c.tracer.in_complex_region(0, verts[first].direction))
                continue;
            ++complexContours;
            for (size_t i = first; i < first + size; ++i) {
                // Each direction of such a contour carries the first one's kind and no point, even
                // with fill on.
                EXPECT_EQ(verts[i].kind, ModeSurfaceVertex::LevelSetDirection);
                EXPECT_EQ(verts[i].valid, 0);
            }
        }
    }
    EXPECT_GT(complexContours, 0);
}
