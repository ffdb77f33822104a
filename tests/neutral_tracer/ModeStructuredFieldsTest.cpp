// The traced mode surface on the fields people type, design or load: dependent vertex tensors,
// degenerate points on mesh edges, tubes around degenerate curves, non-generic fields at the mode
// value 0. Each case either traces right or names its tetrahedra.
#include "neutral_tracer/ModeSurfaceParams.h"
#include "neutral_tracer/ModeSurfaceTracer.h"
#include "neutral_tracer/NeutralMath.h"

#include "neutral_tracer/ModeMeshFixture.h"
#include "neutral_tracer/ModeSurfaceChecks.h"

#include <gtest/gtest.h>

#include <Eigen/Geometry>
#include <Eigen/LU>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <random>
#include <string>

using namespace mode_mesh;
using QuonMath::Vector3;
using QuonMath::Vector5d;

namespace {

// T0 + x'·TX + y'·TY for random T0, TX, TY and (x', y', z') the point turned by a fixed rotation:
// TZ = 0 in the turned frame, so the field is constant along one direction and any four of its
// values are linearly dependent, though no coefficient is zero.
TensorAt turnedPlanarField(unsigned seed)
{
    std::mt19937 random(seed);
    const Vector5d t0 = randomTensor(random), tx = randomTensor(random), ty = randomTensor(random);
    const Eigen::Matrix3d R = Eigen::AngleAxisd(0.7, Eigen::Vector3d(1, 2, 3).normalized()).toRotationMatrix();
    return [=](const Vector3& p) {
        const Eigen::Vector3d q = R * Eigen::Vector3d(p.x, p.y, p.z);
        return Vector5d(t0 + q.x() * tx + q.y() * ty);
    };
}

// x·TX + y·TY + z·TZ: zero at the origin, so any four values are dependent too.
TensorAt fieldVanishingAtOrigin(unsigned seed)
{
    std::mt19937 random(seed);
    const Vector5d tx = randomTensor(random), ty = randomTensor(random), tz = randomTensor(random);
    return [=](const Vector3& p) { return Vector5d(p.x * tx + p.y * ty + p.z * tz); };
}

Eigen::Matrix<double, 5, 4> coefficientsOf(const ModeMesh& mesh)
{
    Eigen::Matrix<double, 5, 4> C;
    for (int k = 0; k < 4; ++k)
        C.col(k) = mesh.vertices[mesh.tets[0].vertices[k]].coeffs;
    return C;
}

// A tetrahedron whose field vanishes at the origin (dependent tensors), and a generic one beside it.
ModeMesh dependentBesideGeneric()
{
    std::mt19937 random(9);
    const Vector5d apex = randomTensor(random);
    const Vector3 shift(0.3, 0.2, 0.4);
    const std::vector<Vector3> positions = {shift, shift + Vector3(1, 0, 0), shift + Vector3(0, 1, 0),
                                            shift + Vector3(0, 0, 1), shift + Vector3(0.8, 0.7, 0.9)};
    ModeMesh mesh = fromTets(positions, {{0, 1, 2, 3}, {4, 1, 2, 3}}, fieldVanishingAtOrigin(4));
    mesh.vertices[4].coeffs = apex;
    return mesh;
}

std::unique_ptr<ModeSurfaceTracer> traceQuietly(const ModeMesh& mesh, double m, bool trace, std::string& out)
{
    testing::internal::CaptureStdout();
    auto tracer = std::make_unique<ModeSurfaceTracer>(mesh.vertices, mesh.faces, mesh.tets, 8, 3, m, trace, false);
    out = testing::internal::GetCapturedStdout();
    return tracer;
}

} // namespace

TEST(ModeDependentTensors, TheRankTestSeparatesDependentFromGenericTetrahedra)
{
    struct Case {
        const char* name;
        ModeMesh mesh;
        bool dependent;
    };
    Eigen::Matrix<double, 5, 4> nearlyDependent = coefficientsOf(referenceTetOf(turnedPlanarField(3)));
    nearlyDependent(2, 1) += 1e-5;
    ModeMesh lifted = referenceTetOf(turnedPlanarField(3));
    lifted.vertices[1].coeffs = nearlyDependent.col(1);
    const Case cases[] = {
        {"random tensors", randomTet(5u), false},
        {"generic linear field", referenceTetOf(randomLinearField(7)), false},
        {"one tensor lifted off the dependent three by 1e-5", lifted, false},
        {"TZ = 0, turned", referenceTetOf(turnedPlanarField(3)), true},
        {"vanishing at the origin", referenceTetOf(fieldVanishingAtOrigin(4)), true},
        {"all zero",
         singleTet(unitTetCorners(), {Vector5d::Zero(), Vector5d::Zero(), Vector5d::Zero(), Vector5d::Zero()}), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const double ratio = vertex_tensor_rank_ratio(coefficientsOf(c.mesh));
        EXPECT_GE(ratio, 0.0);
        EXPECT_LE(ratio, 1.0);
        EXPECT_EQ(vertex_tensors_dependent(ratio), c.dependent) << ratio;
    }
}

// The dual tensor of a dependent tetrahedron is noise in a plane of candidates: the traced path
// makes its patch on a subdivision, points on the surface and triangles facing increasing mode, and
// names it in one console line; the complex-boundary path, which shows directions, reports it and
// draws nothing.
TEST(ModeDependentTensors, ADependentTetrahedronIsDoneOnASubdivisionOrReported)
{
    for (const TensorAt& field : {turnedPlanarField(3), fieldVanishingAtOrigin(4)}) {
        const ModeMesh mesh = referenceTetOf(field);
        for (double m : {-0.5, 0.0, 0.5}) {
            for (bool trace : {true, false}) {
                SCOPED_TRACE(testing::Message() << "m " << m << (trace ? " traced" : " complex boundary"));
                std::string out;
                const auto traced = traceQuietly(mesh, m, trace, out);
                const ModeSurfaceTracer& tracer = *traced;
                EXPECT_TRUE(tracer.tet_infos[0].dependent);
                if (!trace) {
                    ASSERT_EQ(tracer.problematic_tets, std::vector<int>{0});
                    EXPECT_NE(out.find("[Error] tet 0(100): its vertex tensors are linearly dependent"),
                              std::string::npos)
                        << out;
                    EXPECT_TRUE(tracer.mode_triangles.empty());
                    continue;
                }
                EXPECT_TRUE(tracer.problematic_tets.empty()) << out;
                EXPECT_EQ(tracer.subdivided_tets, std::vector<int>{0});
                ASSERT_FALSE(tracer.mode_triangles.empty());
                int against = 0;
                for (const ModeSurfaceTriangle& t : tracer.mode_triangles) {
                    Vector3 p[3], gradient(0, 0, 0);
                    for (int k = 0; k < 3; ++k) {
                        const ModeSurfaceVertex& v = tracer.mode_tets_verts[t.vertices[k]];
                        p[k] = v.position;
                        gradient += v.normal;
                        const Eigen::Matrix3d T = QuonMath::tensor5_to_matrix(field(v.position));
                        if (T.norm() > 1e-9) {
                            EXPECT_NEAR(mode_of_tensor(T), m, 1e-9);
                        }
                    }
                    against += Vector3::dot(Vector3::cross(p[1] - p[0], p[2] - p[0]), gradient) < 0.0;
                }
                // Only where the surface folds within one cell of the subdivision (a thinned patch
                // may hold a handful of triangles, none of them turned).
                EXPECT_LE(against, int(tracer.mode_triangles.size()) / 10);
            }
        }
    }
}

TEST(ModeDependentTensors, TheNeighbourOfADependentTetrahedronStillTraces)
{
    const ModeMesh mesh = dependentBesideGeneric();
    int both = 0;
    for (double m : {-0.9, -0.6, -0.3, 0.0, 0.3, 0.6, 0.9}) {
        SCOPED_TRACE(testing::Message() << "m " << m);
        std::string out;
        const auto traced = traceQuietly(mesh, m, true, out);
        const ModeSurfaceTracer& tracer = *traced;
        EXPECT_TRUE(tracer.tet_infos[0].dependent);
        EXPECT_FALSE(tracer.tet_infos[1].dependent);
        bool crossed = false;
        for (int f : mesh.tets[0].faces)
            crossed = crossed || !tracer.face_infos[f].curves.empty();
        EXPECT_TRUE(tracer.problematic_tets.empty()) << out;
        int tracedTriangles = 0, subdivided = 0;
        for (const ModeSurfaceTriangle& t : tracer.mode_triangles)
            ++(t.tet == 1 ? tracedTriangles : subdivided);
        // The neighbour is done on a subdivision too only where its traced patch fails its check
        // (then the console names it); the dependent one always is, where the surface meets it.
        const bool neighbourSubdivided =
            std::count(tracer.subdivided_tets.begin(), tracer.subdivided_tets.end(), 1) > 0;
        EXPECT_EQ(std::count(tracer.subdivided_tets.begin(), tracer.subdivided_tets.end(), 0) > 0, subdivided > 0);
        EXPECT_TRUE(!neighbourSubdivided || out.find("tet 1(") != std::string::npos) << out;
        both += crossed && tracedTriangles > 0 && subdivided > 0 && !neighbourSubdivided;
    }
    EXPECT_GT(both, 0);
}

namespace {

// The traced triangles over vertices welded by position, so that the copies of one point made by
// neighbouring tetrahedra count as one.
struct WeldedSurface {
    std::vector<int> id;
    std::vector<Vector3> positions; // per welded vertex
    // Per undirected edge: how many triangles use it.
    std::map<std::pair<int, int>, int> edges;
};

WeldedSurface weld(const ModeSurfaceTracer& tracer)
{
    WeldedSurface out;
    std::map<std::array<long long, 3>, int> welded;
    out.id.resize(tracer.mode_tets_verts.size());
    for (size_t v = 0; v < out.id.size(); ++v) {
        const Vector3& p = tracer.mode_tets_verts[v].position;
        const std::array<long long, 3> key{std::llround(p.x * 1e8), std::llround(p.y * 1e8), std::llround(p.z * 1e8)};
        const auto [at, added] = welded.emplace(key, static_cast<int>(welded.size()));
        if (added)
            out.positions.push_back(p);
        out.id[v] = at->second;
    }
    for (const ModeSurfaceTriangle& t : tracer.mode_triangles)
        for (int k = 0; k < 3; ++k) {
            const int a = out.id[t.vertices[k]], b = out.id[t.vertices[(k + 1) % 3]];
            ++out.edges[{std::min(a, b), std::max(a, b)}];
        }
    return out;
}

// mode(T) at a point, T interpolated linearly from the vertex tensors of tetrahedron t.
double modeInTet(const ModeMesh& mesh, int t, const Eigen::Vector3d& p)
{
    const std::array<int, 4>& v = mesh.tets[t].vertices;
    Eigen::Matrix4d A;
    for (int k = 0; k < 4; ++k) {
        const Vector3& q = mesh.vertices[v[k]].position;
        A.col(k) << q.x, q.y, q.z, 1.0;
    }
    const Eigen::Vector4d w = A.inverse() * Eigen::Vector4d(p.x(), p.y(), p.z(), 1.0);
    Vector5d tensor = Vector5d::Zero();
    for (int k = 0; k < 4; ++k)
        tensor += w(k) * mesh.vertices[v[k]].coeffs;
    return mode_of_tensor(QuonMath::tensor5_to_matrix(tensor));
}

} // namespace

// Every patch faces increasing mode, so the patches of neighbouring tetrahedra wind alike where
// they meet; the antipodal samples of the mode value 0 leave no triangle with coinciding corners,
// the joins of singular vertices keep every edge to two triangles, and a tetrahedron with boundary
// pieces either has triangles or is reported.
TEST(ModeTracedSurface, PatchesAreWoundTowardsIncreasingModeAndStayManifold)
{
    // A field whose tetrahedra have normal tensors of their own: a globally linear one gives every
    // tetrahedron the same pole and refinement directions, whose points can fall on shared faces.
    for (double shift : {0.0, 0.37, 0.71}) {
        const TensorAt field = [shift](const Vector3& p) { return wavyTensor(p + Vector3(shift, 0.5 * shift, 0.0)); };
        const ModeMesh mesh = kuhnGrid(2, field);
        for (double m : {-0.5, 0.0, 0.5}) {
            SCOPED_TRACE(testing::Message() << "shift " << shift << " m " << m);
            std::string out;
            const auto traced = traceQuietly(mesh, m, true, out);
            const ModeSurfaceTracer& tracer = *traced;
            ASSERT_FALSE(tracer.mode_triangles.empty());
            int degenerate = 0;
            std::map<int, double> facing, area; // per tetrahedron
            for (const ModeSurfaceTriangle& t : tracer.mode_triangles) {
                std::array<Eigen::Vector3d, 3> p;
                for (int k = 0; k < 3; ++k)
                    p[k] = toEigen(tracer.mode_tets_verts[t.vertices[k]].position);
                const Eigen::Vector3d n = (p[1] - p[0]).cross(p[2] - p[0]);
                // Marching tetrahedra on a subdivision, where a traced patch failed its check, can
                // leave slivers; the traced patches have none.
                degenerate += n.norm() <= 1e-12 &&
                              !std::binary_search(tracer.subdivided_tets.begin(), tracer.subdivided_tets.end(), t.tet);
                const Eigen::Vector3d c = (p[0] + p[1] + p[2]) / 3.0;
                const double h = 1e-6;
                Eigen::Vector3d gradient;
                for (int i = 0; i < 3; ++i)
                    gradient(i) = modeInTet(mesh, t.tet, c + h * Eigen::Vector3d::Unit(i)) -
                                  modeInTet(mesh, t.tet, c - h * Eigen::Vector3d::Unit(i));
                facing[t.tet] += n.dot(gradient.normalized());
                area[t.tet] += n.norm();
            }
            EXPECT_EQ(degenerate, 0);
            for (const auto& [tet, along] : facing)
                EXPECT_GT(along, 0.0) << "tet " << tet << " of area " << area[tet];
            const WeldedSurface surface = weld(tracer);
            int nonManifold = 0;
            for (const auto& [edge, use] : surface.edges)
                nonManifold += use > 2;
            EXPECT_EQ(nonManifold, 0);
            // Where the patches of two tetrahedra meet, their shared edge runs once each way.
            std::map<std::pair<int, int>, std::vector<int>> runs; // directed welded edge → tetrahedra
            for (const ModeSurfaceTriangle& t : tracer.mode_triangles)
                for (int k = 0; k < 3; ++k)
                    runs[{surface.id[t.vertices[k]], surface.id[t.vertices[(k + 1) % 3]]}].push_back(t.tet);
            int against = 0;
            for (const auto& [edge, tetsOfRun] : runs)
                for (size_t i = 0; i < tetsOfRun.size(); ++i)
                    for (size_t j = i + 1; j < tetsOfRun.size(); ++j)
                        against += tetsOfRun[i] != tetsOfRun[j];
            EXPECT_EQ(against, 0);
            std::vector<bool> hasTriangles(mesh.tets.size(), false);
            for (const ModeSurfaceTriangle& t : tracer.mode_triangles)
                hasTriangles[t.tet] = true;
            for (size_t t = 0; t < mesh.tets.size(); ++t) {
                const bool reported =
                    std::count(tracer.problematic_tets.begin(), tracer.problematic_tets.end(), static_cast<int>(t)) > 0;
                EXPECT_TRUE(tracer.tet_infos[t].tet_boundaries.empty() || hasTriangles[t] || reported) << "tet " << t;
            }
        }
    }
}

namespace {

// The edges only one triangle uses whose midpoint lies inside the single tetrahedron of the mesh:
// holes in the surface (its rim lies on the faces).
int interiorBoundaryEdges(const ModeSurfaceTracer& tracer)
{
    const WeldedSurface surface = weld(tracer);
    const Eigen::Vector3d origin = tracer.get_tet_points(tracer.tets[0]).row(0).transpose();
    int holes = 0;
    for (const auto& [edge, use] : surface.edges) {
        if (use != 1)
            continue;
        const Eigen::Vector3d mid =
            0.5 * (toEigen(surface.positions[edge.first]) + toEigen(surface.positions[edge.second]));
        const Eigen::Vector3d l = tracer.tet_infos[0].inverse_edge_matrix * (mid - origin);
        holes += std::min({1.0 - l.sum(), l(0), l(1), l(2)}) > 1e-7;
    }
    return holes;
}

// T = D + (x − M)·TX + y·TY + z·TZ on the unit tetrahedron, D = diag(2, −1, −1) at the midpoint M
// of its edge (0, 1): a degenerate point of mode +1 on that edge, around which the level curves
// on the edge's two faces are half circles from the edge back to it.
ModeMesh degeneratePointOnEdge(unsigned seed)
{
    std::mt19937 random(seed);
    const Vector5d tx = 0.8 * randomTensor(random), ty = 0.8 * randomTensor(random), tz = 0.8 * randomTensor(random);
    const Vector5d D = diagonal(2.0, -1.0);
    const TensorAt field = [=](const Vector3& p) { return Vector5d(D + (p.x - 0.5) * tx + p.y * ty + p.z * tz); };
    const std::array<Vector3, 4> corners = unitTetCorners();
    return singleTet(corners, {field(corners[0]), field(corners[1]), field(corners[2]), field(corners[3])});
}

} // namespace

TEST(ModeEdgeDegeneratePoint, HalfCircleLevelCurvesAroundAPointOnAnEdgeTrace)
{
    int crossed = 0;
    for (unsigned seed : {1u, 2u, 3u, 4u}) {
        const ModeMesh mesh = degeneratePointOnEdge(seed);
        for (double m : {0.5, 0.9}) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << " m " << m);
            std::string out;
            const auto traced = traceQuietly(mesh, m, true, out);
            const ModeSurfaceTracer& tracer = *traced;
            EXPECT_TRUE(tracer.problematic_tets.empty()) << out;
            // The mode is 1 on the edge: the surface is there when a corner's mode is below m.
            bool below = false;
            for (const ModeVertexInvariants& v : tracer.vertex_invariants)
                below = below || v.mode < m;
            EXPECT_EQ(tracer.mode_triangles.empty(), !below);
            crossed += below;
            EXPECT_EQ(interiorBoundaryEdges(tracer), 0);
        }
    }
    EXPECT_GE(crossed, 4);
}

namespace {

// The surface checker's report on the tracer's surface at mode m, traced with dense sampling and
// the direction grid; out receives what the tracer printed.
surface_check::Report checkTraced(const ModeMesh& mesh, double m, std::vector<int>& problematic, std::string& out)
{
    testing::internal::CaptureStdout();
    const ModeSurfaceTracer tracer(mesh.vertices, mesh.faces, mesh.tets, 36, 0, m, true, false);
    out = testing::internal::GetCapturedStdout();
    problematic = tracer.problematic_tets;
    return surface_check::checkSurface(fieldMeshOf(mesh), {surface_check::Condition::Mode, m}, tracedSurface(tracer),
                                       {});
}

} // namespace

// T = −diag(2, −1, −1) + x·TX + y·TY + z·TZ on the reference tetrahedron: a degenerate curve of
// mode −1 through its inside, around which the surfaces of modes near −1 are tubes. Beyond the
// complex boundary the projected patch folds over; the piece there must still face increasing
// mode, and the face curves must follow the tube closely enough that no triangle folds.
TEST(ModeDegenerateCurveTube, TheTubeAroundAModeMinusOneCurvePassesTheChecker)
{
    Vector5d t0, tx, ty, tz;
    t0 << -2, 0, 0, 1, 0;
    tx << 0, 1, 0, 0, 0.5;
    ty << 0.5, 0, 1, 0, 0;
    tz << 0, 0, 0.5, 0.5, 1;
    const ModeMesh mesh =
        referenceTetOf([=](const Vector3& p) { return Vector5d(t0 + p.x * tx + p.y * ty + p.z * tz); });
    for (double m : {-0.9, -0.5}) {
        SCOPED_TRACE(testing::Message() << "m " << m);
        std::vector<int> problematic;
        std::string out;
        const surface_check::Report report = checkTraced(mesh, m, problematic, out);
        EXPECT_TRUE(problematic.empty()) << out;
        EXPECT_TRUE(report.offences.empty()) << report.summary();
        EXPECT_GT(report.area, 0.0);
    }
}

// det T = −(8x²z + 2y²z + yz² − 6yz + y − 3z³ + z² + 3z − 1)/8 vanishes exactly at corners of these
// tetrahedra (on the line y = 1, z = 0 and at (0.5, 1, 1)); the surface of the mode value 0 goes on
// inside from there, without a face curve or without reaching the corner. Such a tetrahedron
// passes the checker or is named.
TEST(ModeCornerOnTheSurface, ATetrahedronTheSurfaceEntersAtACornerPassesOrIsNamed)
{
    const TensorAt field = [](const Vector3& p) {
        Vector5d t;
        t << p.z, 0, 0.5 - 0.5 * p.z, -0.5 + 0.5 * p.y - 0.5 * p.z, p.x;
        return t;
    };
    const std::array<std::array<Vector3, 4>, 2> cases = {
        {{Vector3(0, 0.5, 0.5), Vector3(0, 1, 0.5), Vector3(0, 1, 1), Vector3(0.5, 1, 1)},
         {Vector3(-1, 0.5, -0.5), Vector3(-0.5, 0.5, -0.5), Vector3(-0.5, 1, -0.5), Vector3(-0.5, 1, 0)}}};
    for (const std::array<Vector3, 4>& corners : cases) {
        SCOPED_TRACE(testing::Message() << "corner " << corners[3].x << ", " << corners[3].y << ", " << corners[3].z);
        const ModeMesh mesh =
            singleTet(corners, {field(corners[0]), field(corners[1]), field(corners[2]), field(corners[3])});
        std::vector<int> problematic;
        std::string out;
        const surface_check::Report report = checkTraced(mesh, 0.0, problematic, out);
        EXPECT_TRUE(report.offences.empty() || problematic == std::vector<int>{0}) << report.summary();
    }
}

// The patch of the dependent tetrahedron, made on a subdivision, and its traced neighbour's end in
// the same edges on their common face: the subdivision's rim points there are not the face curve's,
// and left open edges all along the seam. No open edge inside the mesh, at any mode value.
TEST(ModeDependentTensors, ADependentTetrahedronIsJoinedToItsTracedNeighbour)
{
    const ModeMesh mesh = dependentBesideGeneric();
    int seams = 0;
    for (double m : {-0.9, -0.6, -0.3, 0.0, 0.3, 0.6, 0.9}) {
        SCOPED_TRACE(testing::Message() << "m " << m);
        testing::internal::CaptureStdout();
        const ModeSurfaceTracer tracer(mesh.vertices, mesh.faces, mesh.tets, 36, 0, m, true, false);
        testing::internal::GetCapturedStdout();
        const surface_check::Report report =
            surface_check::checkSurface(fieldMeshOf(mesh), {surface_check::Condition::Mode, m}, tracedSurface(tracer));
        EXPECT_EQ(report.count(surface_check::Fault::InteriorBoundaryEdge), 0) << report.summary();
        EXPECT_TRUE(tracer.unjoined_tets.empty());
        // Where the surface crosses the common face, both patches end there.
        const int shared = mesh.tets[0].faces[0];
        if (tracer.face_infos[shared].curves.empty())
            continue;
        int ends[2] = {0, 0};
        for (const ModeSurfaceTriangle& t : tracer.mode_triangles)
            ++ends[t.tet];
        seams += ends[0] > 0 && ends[1] > 0;
    }
    EXPECT_GT(seams, 2);
}
