/*
 * Tests how each tetrahedron is sampled into quads of unit directions on the sphere, ring by ring,
 * and how same-frame points are solved for a query direction. The quads carry only directions and
 * leave every other vertex field at its default. collect_tet_quads gathers the quads over the
 * mesh, and its flag chooses whether quads touching the complex region are kept.
 */
#include "neutral_tracer/ModeSurfaceTracer.h"

#include "neutral_tracer/ModeMeshFixture.h"
#include "neutral_tracer/ModeSurfaceParams.h"

#include <gtest/gtest.h>

#include <Eigen/Eigenvalues>

#include <cmath>
#include <random>

using namespace mode_mesh;
using QuonMath::Vector3;

namespace {

// Compares every field except direction with a default-built vertex.
bool isDefaultApartFromDirection(const ModeSurfaceVertex& v)
{
    const ModeSurfaceVertex d;
    return v.position == d.position && v.normal == d.normal && v.kind == d.kind && v.partner == d.partner &&
           v.valid == d.valid && v.source_a == d.source_a && v.source_b == d.source_b;
}

} // namespace

// Sampling 3 gives 3 rings of 2 × 3 quads, 18 in all.
TEST(ModeSurfaceQuads, EveryRingGivesTwiceTheHalfTurnSamplesOfQuadsWithDirectionsOnly)
{
    const ModeMesh mesh = randomTet(1);
    const ModeSurfaceTracer tracer(mesh.vertices, mesh.faces, mesh.tets, 3, 0, 0.7, true, false);
    std::vector<TetQuad> quads;
    tracer.sample_tet_quads(0, quads);
    ASSERT_EQ(quads.size(), 3u * 2 * 3);
    for (const TetQuad& q : quads)
        for (const ModeSurfaceVertex& v : q.verts) {
            EXPECT_NEAR(v.direction.length(), 1.0, 1e-12);
            EXPECT_TRUE(isDefaultApartFromDirection(v));
        }
    // Neighbouring quads of a ring share their side, and the next ring starts where one ends.
    EXPECT_EQ(quads[1].verts[1].direction, quads[0].verts[0].direction);
    // Ring 1 starts at index 6, that is 2 × 3 quads after ring 0.
    EXPECT_EQ(quads[6].verts[0].direction, quads[0].verts[3].direction);

    std::vector<TetQuad> all, real;
    // true keeps every sampled quad, while false keeps only those whose corners all lie outside
    // the complex region.
    tracer.collect_tet_quads(all, true);
    tracer.collect_tet_quads(real, false);
    ASSERT_EQ(all.size(), quads.size());
    EXPECT_LT(real.size(), all.size());
    EXPECT_GT(real.size(), 0u);
    for (const TetQuad& q : real)
        for (const ModeSurfaceVertex& v : q.verts) {
            EXPECT_FALSE(tracer.in_complex_region(0, v.direction));
            EXPECT_TRUE(isDefaultApartFromDirection(v));
        }
}

// Overrides only the eigenvalues, with two equal lower ones and a trace of zero, so the first and
// last rings each collapse to a single pole direction.
TEST(ModeSurfaceQuads, EqualLowerEigenvaluesShrinkTheEndRingsToPoles)
{
    const ModeMesh mesh = randomTet(2);
    ModeSurfaceTracer tracer(mesh.vertices, mesh.faces, mesh.tets, 4, 0, 0.3, true, false);
    tracer.tet_infos[0].normal_eigenvalues = Eigen::Vector3d(-1.0, -1.0, 2.0) / std::sqrt(6.0);
    std::vector<TetQuad> quads;
    tracer.sample_tet_quads(0, quads);
    const int A = 4, L = 4;
    // 4 rings × 2 × 4 quads; quads[(L − 1) × 2A + j] is quad j of the last ring.
    ASSERT_EQ(quads.size(), size_t(L * 2 * A));
    for (int j = 0; j < 2 * A; ++j) {
        const TetQuad& first = quads[j];
        EXPECT_EQ(first.verts[0].direction, first.verts[1].direction);
        EXPECT_EQ(first.verts[0].direction, quads[0].verts[0].direction);
        const TetQuad& last = quads[(L - 1) * 2 * A + j];
        EXPECT_EQ(last.verts[2].direction, last.verts[3].direction);
        EXPECT_EQ(last.verts[2].direction, quads[(L - 1) * 2 * A].verts[2].direction);
    }
    // The pole of ring 0 is the last eigenvector of the normal frame.
    EXPECT_NEAR((toEigen(quads[0].verts[0].direction) - tracer.tet_infos[0].normal_frame.col(2)).norm(), 0.0, 1e-15);
}

// On success the solver appends two opposite unit directions perpendicular to d, each with its
// point when eval_param_point succeeds; on failure it leaves the output unchanged, which the
// preloaded single element shows.
TEST(ModeSurfaceQuads, SameFramePointsComeInPairsOrNotAtAll)
{
    std::mt19937 random(3);
    std::normal_distribution<double> gauss;
    int pairs = 0;
    for (unsigned seed = 10; seed < 16; ++seed) {
        const ModeMesh mesh = randomTet(seed);
        const double m = seed % 2 ? 0.8 : -0.6;
        const ModeSurfaceTracer tracer(mesh.vertices, mesh.faces, mesh.tets, 4, 0, m, true, false);
        for (int k = 0; k < 40; ++k) {
            // d is left unnormalised on purpose.
            const Vector3 d(gauss(random), gauss(random), gauss(random));
            std::vector<SameFramePoint> out(1);
            if (!solve_same_frame_points(out, d, tracer, m)) {
                EXPECT_EQ(out.size(), 1u);
                continue;
            }
            ++pairs;
            ASSERT_EQ(out.size(), 3u);
            EXPECT_EQ(out[1].direction, -out[2].direction);
            EXPECT_NEAR(out[1].direction.length(), 1.0, 1e-12);
            EXPECT_NEAR(Vector3::dot(out[1].direction, d), 0.0, 1e-12);
            for (int s = 1; s <= 2; ++s) {
                EXPECT_EQ(out[s].mode_value, m);
                EXPECT_EQ(out[s].query_direction, d);
                Vector3 p;
                EXPECT_EQ(out[s].valid, tracer.eval_param_point(0, out[s].direction, m, p));
                if (out[s].valid) {
                    EXPECT_EQ(out[s].point, p);
                }
            }
        }
    }
    EXPECT_GT(pairs, 20);

    const ModeMesh mesh = randomTet(20);
    const ModeSurfaceTracer tracer(mesh.vertices, mesh.faces, mesh.tets, 4, 0, 0.5, true, false);
    // A zero query direction, or a tracer built on an empty mesh, must fail without appending
    // anything.
    std::vector<SameFramePoint> out;
    EXPECT_FALSE(solve_same_frame_points(out, Vector3(), tracer, 0.5));
    EXPECT_TRUE(out.empty());
    const ModeMesh empty;
    const ModeSurfaceTracer none_(empty.vertices, empty.faces, empty.tets, 4, 0, 0.5, true, false);
    EXPECT_FALSE(solve_same_frame_points(out, Vector3(1, 0, 0), none_, 0.5));
    EXPECT_TRUE(out.empty());
}
