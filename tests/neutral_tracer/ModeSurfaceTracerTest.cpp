/*
 * Tests the tracer's setup and its bookkeeping: the normal tensor and frame of each tetrahedron, β
 * from the mode value, sampling parameters, deduplicated edge and face records, per-vertex
 * invariants, the refusal of meshes it cannot work on, and results that do not depend on the
 * thread count. traceMesh builds tracers with debug level 0 and single-thread debug off, and
 * passes the sampling count through.
 */
#include "neutral_tracer/ModeSurfaceTracer.h"

#include "math/ParallelPass.h"
#include "neutral_tracer/ModeMeshFixture.h"
#include "neutral_tracer/ModeSurfaceParams.h"
#include "support/ThreadCount.h"

#include <gtest/gtest.h>

#include <Eigen/Eigenvalues>

#include <cmath>
#include <random>

using namespace mode_mesh;
using QuonMath::Vector3;
using QuonMath::Vector5d;

namespace {

ModeSurfaceTracer traceMesh(const ModeMesh& mesh, double mode, unsigned int sampling = 4)
{
    return ModeSurfaceTracer(mesh.vertices, mesh.faces, mesh.tets, sampling, 0, mode, true, false);
}

} // namespace

TEST(ModeSurfaceTracer, EmptyMeshGivesEmptyResults)
{
    const ModeMesh mesh;
    const ModeSurfaceTracer tracer = traceMesh(mesh, 0.3);
    EXPECT_TRUE(tracer.mode_tets_verts.empty());
    EXPECT_TRUE(tracer.mode_triangles.empty());
    EXPECT_TRUE(tracer.edge_infos.empty());
    EXPECT_TRUE(tracer.problematic_tets.empty());
}

// N must be a sizeable traceless tensor with a non-negative determinant, orthogonal to every
// vertex tensor; its frame must diagonalise it, and each section direction must leave it isotropic
// in the plane perpendicular to that direction.
TEST(ModeSurfaceTracer, NormalTensorIsOrthogonalToTheVertexTensorsWithItsSectionPlanes)
{
    for (unsigned seed = 1; seed <= 20; ++seed) {
        const ModeMesh mesh = randomTet(seed);
        const ModeSurfaceTracer tracer = traceMesh(mesh, 0.4);
        const ModeTetInfo& info = tracer.tet_infos[0];
        const Eigen::Matrix3d& N = info.normal_tensor;
        EXPECT_GT(N.norm(), 0.1);
        EXPECT_NEAR(N.trace(), 0.0, 1e-14);
        EXPECT_GE(N.determinant(), 0.0);
        for (const MeshVertexRecord& v : mesh.vertices)
            EXPECT_NEAR(N.cwiseProduct(QuonMath::tensor5_to_matrix(v.coeffs)).sum(), 0.0, 1e-12) << seed;
        // The frame diagonalises N, ascending and right-handed.
        const Eigen::Matrix3d& E = info.normal_frame;
        EXPECT_NEAR(E.determinant(), 1.0, 1e-12);
        EXPECT_TRUE((E.transpose() * N * E).isApprox(Eigen::Matrix3d(info.normal_eigenvalues.asDiagonal()), 1e-12));
        EXPECT_LE(info.normal_eigenvalues(0), info.normal_eigenvalues(1));
        // N restricted to the plane perpendicular to a section direction is l1·I.
        for (const Eigen::Vector3d& s : info.section_dirs) {
            EXPECT_NEAR(s.norm(), 1.0, 1e-12);
            const PlaneRestriction plane = plane_restriction(s, N);
            // The absolute test covers a middle eigenvalue near zero, where a relative isApprox
            // would fail on a tiny matrix.
            EXPECT_TRUE(plane.M.isApprox(info.normal_eigenvalues(1) * Eigen::Matrix2d::Identity(), 1e-9) ||
                        (plane.M - info.normal_eigenvalues(1) * Eigen::Matrix2d::Identity()).norm() < 1e-12)
                << seed << "\n"
                << plane.M;
        }
        // The inverse edge matrix maps each vertex to its barycentric unit vector.
        const Eigen::Matrix<double, 4, 3> P = tracer.get_tet_points(mesh.tets[0]);
        for (int k = 1; k < 4; ++k)
            EXPECT_TRUE((info.inverse_edge_matrix * (P.row(k) - P.row(0)).transpose())
                            .isApprox(Eigen::Vector3d::Unit(k - 1), 1e-12));
    }
}

// β is odd in the mode; with a mode of 0.9999 it is already 1.4233, close to π/2.
TEST(ModeSurfaceTracer, BetaOfTheModeValue)
{
    const struct {
        double mode, beta;
    } cases[] = {{0.0, 0.0}, {0.5, 0.3103661}, {-0.5, -0.3103661}, {0.9999, 1.4233043}};
    for (const auto& c : cases) {
        const ModeMesh mesh;
        EXPECT_NEAR(traceMesh(mesh, c.mode).beta, c.beta, 5e-8) << c.mode;
    }
    // asin loses half the digits next to ±1.
    EXPECT_NEAR(mode_angle(1.0), M_PI / 2.0, 3e-8);
    EXPECT_NEAR(mode_angle(-1.0), -M_PI / 2.0, 3e-8);
}

// Sampling 4 gives a 4 × 4 grid, 12 = 3 × 4 boundary steps and an angle step of π/4; sampling 0 is
// raised to 1, giving 3 steps and π; a debug level of 2 turns on dump_boundaries.
TEST(ModeSurfaceTracer, SamplingCountSetsTheGridAndAtLeastOneIsUsed)
{
    const ModeMesh mesh;
    const ModeSurfaceTracer four = traceMesh(mesh, 0.2, 4);
    EXPECT_EQ(four.grid_samples_u, 4);
    EXPECT_EQ(four.grid_samples_v, 4);
    EXPECT_EQ(four.complex_boundary_steps, 12);
    EXPECT_DOUBLE_EQ(four.angle_step, M_PI / 4);
    const ModeSurfaceTracer zero = traceMesh(mesh, 0.2, 0);
    EXPECT_EQ(zero.grid_samples_u, 1);
    EXPECT_EQ(zero.complex_boundary_steps, 3);
    EXPECT_DOUBLE_EQ(zero.angle_step, M_PI);
    const ModeSurfaceTracer dump(mesh.vertices, mesh.faces, mesh.tets, 4, 2, 0.2, true, false);
    EXPECT_TRUE(dump.dump_boundaries);
    EXPECT_FALSE(four.dump_boundaries);
}

// The parallelism limit is read after construction, so the one-thread limit set by the tracer must
// outlast its constructor even inside a scope of 4 threads.
TEST(ModeSurfaceTracer, SingleThreadDebugLimitsLaterLoopsToOneThread)
{
    const ThreadCount scope(4);
    const ModeMesh mesh = randomTet(8);
    const ModeSurfaceTracer tracer(mesh.vertices, mesh.faces, mesh.tets, 4, 0, 0.2, true, true);
    EXPECT_TRUE(tracer.single_thread_debug);
    EXPECT_EQ(tbb::global_control::active_value(tbb::global_control::max_allowed_parallelism), 1u);
}

TEST(ModeSurfaceTracer, SharedEdgesAndFacesHaveOneRecord)
{
    // Two tetrahedra on the face (1, 2, 3).
    const ModeMesh mesh =
        fromTets({Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1), Vector3(1, 1, 1)},
                 {{0, 1, 2, 3}, {4, 1, 2, 3}}, wavyTensor);
    const ModeSurfaceTracer tracer = traceMesh(mesh, 0.3);
    // Two tetrahedra sharing a face have 6 + 6 − 3 = 9 edges and 4 + 4 − 1 = 7 faces.
    ASSERT_EQ(tracer.edge_infos.size(), 9u);
    EXPECT_TRUE(std::is_sorted(tracer.edge_infos.begin(), tracer.edge_infos.end(),
                               [](const auto& a, const auto& b) { return a.first < b.first; }));
    // The lookup does not depend on vertex order, and vertices 0 and 4 share no edge.
    EXPECT_EQ(tracer.find_edge_info(3, 1), tracer.find_edge_info(1, 3));
    EXPECT_EQ(tracer.find_edge_info(0, 4), nullptr);
    ASSERT_EQ(tracer.face_infos.size(), 7u);
    int shared = 0;
    for (const ModeFaceInfo& fi : tracer.face_infos) {
        EXPECT_GE(fi.num_tets, 1);
        if (fi.num_tets == 2) {
            ++shared;
            EXPECT_EQ(fi.tets[0], 0);
            EXPECT_EQ(fi.tets[1], 1);
        }
    }
    EXPECT_EQ(shared, 1);
    for (size_t v = 0; v < mesh.vertices.size(); ++v)
        EXPECT_NEAR(tracer.vertex_invariants[v].mode,
                    mode_of_tensor(QuonMath::tensor5_to_matrix(mesh.vertices[v].coeffs)), 1e-14);
}

TEST(ModeSurfaceTracer, ZeroVertexTensorHasNoMode)
{
    ModeMesh mesh = randomTet(3);
    mesh.vertices[2].coeffs.setZero();
    const ModeSurfaceTracer tracer = traceMesh(mesh, 0.3);
    // A zero tensor has norm 0 and an undefined mode, stored as NaN.
    EXPECT_EQ(tracer.vertex_invariants[2].norm, 0.0);
    EXPECT_TRUE(std::isnan(tracer.vertex_invariants[2].mode));
}

// A face shared by three tetrahedra, a vertex index of 9 in a four-vertex mesh, and a face index
// of −1 must each print exactly one line starting "[Error] " and leave every list empty.
TEST(ModeSurfaceTracer, MeshesItCannotWorkOnAreRefusedWithOneLine)
{
    ModeMesh threeOnAFace = fromTets(
        {Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1), Vector3(1, 1, 1), Vector3(-1, -1, -1)},
        {{0, 1, 2, 3}, {4, 1, 2, 3}, {5, 1, 2, 3}}, wavyTensor);
    ModeMesh badVertex = randomTet(4);
    badVertex.tets[0].vertices[3] = 9;
    ModeMesh badFace = randomTet(5);
    badFace.tets[0].faces[1] = -1;
    for (const ModeMesh* mesh : {&threeOnAFace, &badVertex, &badFace}) {
        testing::internal::CaptureStdout();
        const ModeSurfaceTracer tracer = traceMesh(*mesh, 0.3);
        const std::string out = testing::internal::GetCapturedStdout();
        // rfind from position 0 matches only a prefix.
        EXPECT_EQ(out.rfind("[Error] ", 0), 0u) << out;
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
        EXPECT_TRUE(tracer.mode_tets_verts.empty());
        EXPECT_TRUE(tracer.edge_infos.empty());
        EXPECT_TRUE(tracer.tet_infos.empty());
        EXPECT_TRUE(tracer.face_infos.empty());
    }
}

TEST(ModeSurfaceTracer, ResultsAreTheSameForOneAndManyThreads)
{
    // The grid is large enough for the edge count to exceed parallelPassMinimum, so the threaded
    // pass really runs.
    const ModeMesh mesh = kuhnGrid(6, wavyTensor);
    // ThreadCount lasts only for the lambda, which covers the tracer's construction.
    auto run = [&](int threads) {
        const ThreadCount count(threads);
        return traceMesh(mesh, 0.35);
    };
    const ModeSurfaceTracer one = run(1), many = run(4);
    ASSERT_GT(one.edge_infos.size(), size_t(QuonMath::parallelPassMinimum));
    ASSERT_GT(one.mode_tets_verts.size(), 10u);
    // Member pointers run the same comparison over both vertex lists.
    for (const auto list : {&ModeSurfaceTracer::mode_tets_verts, &ModeSurfaceTracer::record_verts}) {
        ASSERT_EQ((one.*list).size(), (many.*list).size());
        for (size_t i = 0; i < (one.*list).size(); ++i) {
            EXPECT_EQ((one.*list)[i].position, (many.*list)[i].position);
            EXPECT_EQ((one.*list)[i].direction, (many.*list)[i].direction);
        }
    }
    ASSERT_EQ(one.mode_triangles.size(), many.mode_triangles.size());
    for (size_t i = 0; i < one.mode_triangles.size(); ++i)
        EXPECT_EQ(one.mode_triangles[i].vertices, many.mode_triangles[i].vertices);
    // Every hit names a crossing of its edge; the crossings come first in the surface's list and in
    // the records' own, each in edge order.
    const int surface = static_cast<int>(one.mode_tets_verts.size());
    std::array<int, 2> next{0, surface};
    for (size_t e = 0; e < one.edge_infos.size(); ++e) {
        const auto& [key, info] = one.edge_infos[e];
        for (int h = 0; h < info.num_hits; ++h) {
            EXPECT_EQ(info.hits[h].vertex, next[info.hits[h].vertex < surface ? 0 : 1]++);
            const ModeSurfaceVertex& v = one.record_vertex(info.hits[h].vertex);
            EXPECT_EQ(v.source_a, key.first);
            EXPECT_EQ(v.source_b, key.second);
            EXPECT_EQ(v.kind, ModeSurfaceVertex::EdgeCrossing);
            EXPECT_EQ(many.edge_infos[e].second.hits[h].vertex, info.hits[h].vertex);
        }
    }
    // Once the crossings end, no later vertex in either list may be an edge crossing.
    for (int i = next[0]; i < surface; ++i)
        EXPECT_NE(one.mode_tets_verts[i].kind, ModeSurfaceVertex::EdgeCrossing) << i;
    for (size_t i = next[1] - surface; i < one.record_verts.size(); ++i)
        EXPECT_NE(one.record_verts[i].kind, ModeSurfaceVertex::EdgeCrossing) << i;
}
