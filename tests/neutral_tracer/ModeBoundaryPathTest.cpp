/*
 * Checks the boundary path that ModeSurfaceTracer's constructor takes, on random and grid meshes.
 * The vertices it keeps must be an ordered subsequence of what get_complex_boundary returns, and
 * every kept vertex must be used by a triangle. Tracing several tetrahedra together must equal
 * tracing each alone, with every later tetrahedron's indices shifted by the vertices kept before
 * it. The filled vertices must also be bit-identical whether one thread or all available threads
 * do the work.
 */
#include "neutral_tracer/ModeBoundaryPathChecks.h"
#include "neutral_tracer/ModeMeshFixture.h"
#include "support/ThreadCount.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using namespace mode_mesh;

TEST(ModeBoundaryPath, EveryValidVertexOfAGenericFieldLiesOnTheSurface)
{
    // A fixed seed keeps the random tetrahedron the same on every run.
    std::mt19937 random(2024);
    const ModeMesh mesh = randomTet(random, 0.2);
    // Variant 3 is expected to give no triangles and a zero path count; variants 0 and 1 must give
    // both.
    for (int variant : {0, 1, 3})
        for (double m : {-0.9, -0.5, 0.5, 0.9}) {
            SCOPED_TRACE(testing::Message() << "variant " << variant << ", mode " << m);
            const ModeSurfaceTracer tracer(mesh.vertices, mesh.faces, mesh.tets, 12, variant, m, false, false);
            EXPECT_TRUE(tracer.problematic_tets.empty());
            // Triangles need a corner off the complex boundary; the path keeps their vertices only.
            EXPECT_EQ(mode_path::checkBoundaryPath(tracer) > 0, variant != 3);
            EXPECT_EQ(tracer.mode_triangles.empty(), variant == 3);
            // The constructor kept of what get_complex_boundary gives, in order, exactly the vertices
            // the triangles use.
            ModeSurfaceTracer again(mesh.vertices, mesh.faces, mesh.tets, 12, variant, m, true, false);
            // A second tracer is needed because the first one's constructor has already consumed
            // the boundary path.
            const std::vector<ModeSurfaceVertex> verts = again.get_complex_boundary(0);
            size_t next = 0;
            // Subsequence check: the search for each kept vertex resumes after the previous match,
            // so kept vertices that are out of order or missing make the assert fail.
            for (const ModeSurfaceVertex& kept : tracer.region_verts) {
                while (next < verts.size() &&
                       !(verts[next].position == kept.position && verts[next].direction == kept.direction))
                    ++next;
                ASSERT_LT(next++, verts.size());
            }
            // Marks every index a triangle refers to; any zero left over is a kept vertex that no
            // triangle uses.
            std::vector<char> used(tracer.region_verts.size(), 0);
            for (const ModeSurfaceTriangle& t : tracer.mode_triangles)
                for (int i : t.vertices)
                    used[i] = 1;
            EXPECT_EQ(std::count(used.begin(), used.end(), 0), 0);
        }
}

// Several tetrahedra: each keeps the triangles it has alone, numbered into its own range.
TEST(ModeBoundaryPath, EachTetrahedronKeepsItsTrianglesInItsOwnRange)
{
    const ModeMesh mesh = kuhnGrid(1, wavyTensor);
    const double m = 0.5;
    const ModeSurfaceTracer all(mesh.vertices, mesh.faces, mesh.tets, 8, 1, m, false, false);
    size_t offset = 0, triangle = 0, clipped = 0;
    for (const MeshTetRecord& tet : mesh.tets) {
        // Only the tetrahedron list is narrowed. Vertices and faces stay whole, so the
        // single-tetrahedron tracer reads the same input data.
        ModeMesh one = mesh;
        one.tets = {tet};
        const ModeSurfaceTracer alone(one.vertices, one.faces, one.tets, 8, 1, m, false, false);
        // The vertices a tetrahedron keeps alone must sit, unchanged, at the running offset in the
        // combined list.
        ASSERT_LE(offset + alone.region_verts.size(), all.region_verts.size());
        for (size_t i = 0; i < alone.region_verts.size(); ++i)
            EXPECT_EQ(all.region_verts[offset + i].position, alone.region_verts[i].position);
        for (const ModeSurfaceTriangle& t : alone.mode_triangles) {
            ASSERT_LT(triangle, all.mode_triangles.size());
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(all.mode_triangles[triangle].vertices[k], t.vertices[k] + int(offset));
            ++triangle;
        }
        clipped += alone.clipped_triangles.size();
        offset += alone.region_verts.size();
    }
    // Equal totals mean the combined run adds nothing beyond the per-tetrahedron pieces.
    EXPECT_EQ(offset, all.region_verts.size());
    EXPECT_EQ(triangle, all.mode_triangles.size());
    EXPECT_EQ(clipped, all.clipped_triangles.size());
    // Guards against a mesh so tame that the comparison above checks almost nothing.
    EXPECT_GT(triangle, 6u);
}

TEST(ModeBoundaryPath, OneThreadAndAllThreadsFillTheSameVertices)
{
    std::mt19937 random(77);
    const ModeMesh mesh = randomTet(random, 0.2);
    std::vector<ModeSurfaceVertex> verts[2];
    for (int run = 0; run < 2; ++run) {
        // The first run uses one thread and the second all available threads. The object lives
        // while the tracer is constructed.
        const ThreadCount count(run == 0 ? 1 : availableThreads());
        const ModeSurfaceTracer tracer(mesh.vertices, mesh.faces, mesh.tets, 36, 1, 0.6, false, false);
        verts[run] = tracer.region_verts;
    }
    ASSERT_EQ(verts[0].size(), verts[1].size());
    // Sampling 36 gives enough vertices for a parallel split to do real work.
    ASSERT_GT(verts[0].size(), 1000u);
    for (size_t i = 0; i < verts[0].size(); ++i) {
        // Exact equality: results must not depend on the order in which threads finish.
        EXPECT_EQ(verts[0][i].position, verts[1][i].position);
        EXPECT_EQ(verts[0][i].normal, verts[1][i].normal);
        EXPECT_EQ(verts[0][i].valid, verts[1][i].valid);
    }
}
