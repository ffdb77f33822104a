#include "neutral_tracer/NeutralSurfaceParamTracer.h"

#include "math/Constants.h"
#include "neutral_tracer/ModeSurfaceChecks.h"
#include "neutral_tracer/NeutralMath.h"
#include "neutral_tracer/NeutralSurfaceTracer.h"
#include "neutral_tracer/NeutralTetFixture.h"
#include "support/ConsoleCapture.h"
#include "support/SurfaceChecker.h"
#include "support/ThreadCount.h"

#include <Eigen/LU>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <stdexcept>
#include <string>

using QuonMath::Vector3;
using QuonMath::Vector5d;

namespace {

// The mesh records of tetrahedra sharing vertices by index: each tetrahedron's four vertex indices;
// a face is made once for each distinct vertex triple.
struct ParamMesh {
    std::vector<MeshVertexRecord> vertices;
    std::vector<MeshFaceRecord> faces;
    std::vector<MeshTetRecord> tets;

    void addTet(const std::array<int, 4>& v)
    {
        MeshTetRecord tet;
        tet.vertices = v;
        for (int k = 0; k < 4; ++k) {
            std::array<int, 3> corners;
            for (int c = 0, i = 0; c < 4; ++c)
                if (c != k)
                    corners[i++] = v[c];
            std::array<int, 3> sorted = corners;
            std::sort(sorted.begin(), sorted.end());
            int found = -1;
            for (size_t f = 0; f < faces.size(); ++f) {
                std::array<int, 3> other = faces[f].vertices;
                std::sort(other.begin(), other.end());
                if (other == sorted)
                    found = static_cast<int>(f);
            }
            if (found < 0) {
                faces.push_back({corners});
                found = static_cast<int>(faces.size()) - 1;
            }
            tet.faces[k] = found;
        }
        tets.push_back(tet);
    }

    NeutralSurfaceParamTracer trace() const
    {
        return NeutralSurfaceParamTracer(vertices, faces, tets, 144, 36, 36, 0.1);
    }
};

ParamMesh randomTetMesh(std::mt19937& random)
{
    const NeutralTetInput in = neutral_fixture::randomTet(random);
    ParamMesh mesh;
    for (int k = 0; k < 4; ++k)
        mesh.vertices.push_back({in.points[k], in.coeffs[k]});
    mesh.addTet({0, 1, 2, 3});
    return mesh;
}

Eigen::Matrix3d tensorOf(const MeshVertexRecord& v)
{
    return QuonMath::tensor5_to_matrix(v.coeffs);
}

// What the surface checker reads of the tracer's surface.
surface_check::Surface surfaceOf(const NeutralSurfaceParamTracer& tracer)
{
    surface_check::Surface surface;
    for (const NeutralParamVertex& v : tracer.neutral_verts) {
        surface.positions.push_back(v.pos);
        surface.directions.push_back(v.dir);
        surface.normals.push_back(v.normal);
    }
    surface.triangles = tracer.neutral_triangles;
    return surface;
}

} // namespace

TEST(NeutralSurfaceParamTracer, OneTetrahedronGivesSixEdgesAndFourFaces)
{
    std::mt19937 random(1);
    const ParamMesh mesh = randomTetMesh(random);
    const NeutralSurfaceParamTracer tracer = mesh.trace();
    ASSERT_EQ(tracer.edges.size(), 6u);
    EXPECT_EQ(tracer.edges.begin()->first, NeutralSurfaceParamTracer::EdgeKey(0, 1));
    ASSERT_EQ(tracer.face_infos.size(), 4u);
    for (const NeutralSurfaceParamTracer::NeutralParamFaceInfo& face : tracer.face_infos) {
        EXPECT_EQ(face.num_tets, 1);
        EXPECT_EQ(face.tets[0], 0);
    }
    ASSERT_EQ(tracer.tet_infos.size(), 1u);
    const NeutralSurfaceParamTracer::NeutralParamTetInfo& info = tracer.tet_infos[0];
    EXPECT_NEAR(info.frame.determinant(), 1.0, 1e-12);
    // n+ and n− differ in the sign of their e0 part.
    const Eigen::Vector3d plus =
        info.frame.transpose() * Eigen::Vector3d(info.sing_dir[0].x, info.sing_dir[0].y, info.sing_dir[0].z);
    const Eigen::Vector3d minus =
        info.frame.transpose() * Eigen::Vector3d(info.sing_dir[1].x, info.sing_dir[1].y, info.sing_dir[1].z);
    EXPECT_NEAR(plus.x(), -minus.x(), 1e-12);
    EXPECT_NEAR(plus.z(), minus.z(), 1e-12);
    EXPECT_NEAR(plus.norm(), 1.0, 1e-12);
}

// Two tetrahedra on one face: the shared face knows both, shared edges are keyed once.
TEST(NeutralSurfaceParamTracer, SharedFaceAndEdges)
{
    std::mt19937 random(2);
    ParamMesh mesh = randomTetMesh(random);
    mesh.vertices.push_back({Vector3(1, 1, 1), Vector5d(0.3, -0.2, 0.5, 0.1, -0.4)});
    mesh.addTet({1, 2, 3, 4});
    const NeutralSurfaceParamTracer tracer = mesh.trace();
    EXPECT_EQ(tracer.edges.size(), 9u);
    ASSERT_EQ(tracer.face_infos.size(), 7u);
    const NeutralSurfaceParamTracer::NeutralParamFaceInfo& shared = tracer.face_infos[mesh.tets[1].faces[3]];
    EXPECT_EQ(shared.num_tets, 2);
    EXPECT_EQ(shared.tets[0], 0);
    EXPECT_EQ(shared.tets[1], 1);
}

TEST(NeutralSurfaceParamTracer, EdgeCrossings)
{
    struct Case {
        const char* name;
        Vector5d a, b;
        // The weights of the single crossing, or none.
        int count;
        double w1;
    };
    const Case cases[] = {
        {"zero tensors", Vector5d::Zero(), Vector5d::Constant(1e-13), 0, 0.0},
        // det(A − λB) = (−2 − λ)(−2λ² + λ − 3): a complex pair and the real root −2.
        {"complex pair", Vector5d(1, 2, 0, 1, 0), Vector5d(1, 0, 0, -2, 0), 1, 2.0 / 3.0},
        // B annihilates e0: the crossing is the end b itself.
        {"end b neutral", Vector5d(-1, 0, 0, 2, 0), Vector5d(0, 0, 0, 1, 0), 1, 1.0},
    };
    for (const Case& c : cases) {
        ParamMesh mesh;
        mesh.vertices = {{Vector3(0, 0, 0), c.a},
                         {Vector3(1, 0, 0), c.b},
                         {Vector3(0, 1, 0), Vector5d::Zero()},
                         {Vector3(0, 0, 1), Vector5d::Zero()}};
        mesh.addTet({0, 1, 2, 3});
        const NeutralSurfaceParamTracer tracer = mesh.trace();
        const NeutralParamEdgeInfo& edge = tracer.edges.at({0, 1});
        ASSERT_EQ(edge.count, c.count) << c.name;
        if (c.count == 1) {
            EXPECT_NEAR(edge.entries[0].w1, c.w1, 1e-12) << c.name;
            EXPECT_NEAR(edge.entries[0].w0, 1.0 - c.w1, 1e-12) << c.name;
        }
    }
}

// Every crossing of random tetrahedra: on its edge, annihilated by the interpolated tensor.
TEST(NeutralSurfaceParamTracer, CrossingsLieOnTheSurface)
{
    std::mt19937 random(3);
    int crossings = 0;
    for (int trial = 0; trial < 30; ++trial) {
        const ParamMesh mesh = randomTetMesh(random);
        const NeutralSurfaceParamTracer tracer = mesh.trace();
        for (const auto& [key, edge] : tracer.edges) {
            EXPECT_LE(edge.count, 3);
            for (int h = 0; h < edge.count; ++h) {
                const NeutralParamEdgeInfo::Entry& e = edge.entries[h];
                EXPECT_GE(e.w0, 0.0);
                EXPECT_GE(e.w1, 0.0);
                EXPECT_NEAR(e.w0 + e.w1, 1.0, 1e-12);
                ASSERT_LT(size_t(e.vertex), tracer.record_vertex_count());
                const NeutralParamVertex& v = tracer.record_vertex(e.vertex);
                EXPECT_EQ(v.kind, NeutralParamVertex::EdgeCrossing);
                EXPECT_EQ(v.ref0, key.first);
                EXPECT_EQ(v.ref1, key.second);
                const Vector3 pos =
                    mesh.vertices[key.first].position * e.w0 + mesh.vertices[key.second].position * e.w1;
                EXPECT_LT((v.pos - pos).length(), 1e-12);
                const Eigen::Matrix3d T =
                    e.w0 * tensorOf(mesh.vertices[key.first]) + e.w1 * tensorOf(mesh.vertices[key.second]);
                EXPECT_NEAR(v.dir.length(), 1.0, 1e-12);
                EXPECT_LT((T * Eigen::Vector3d(v.dir.x, v.dir.y, v.dir.z)).norm(), 1e-9 * std::max(1.0, T.norm()));
                ++crossings;
            }
        }
    }
    EXPECT_GT(crossings, 30);
}

TEST(NeutralSurfaceParamTracer, PassesAreTheSameOnOneAndFourThreads)
{
    // A strip of tetrahedra sharing faces, more edges and faces than a pass runs on one thread;
    // slowly turning tensors with some noise, so that few parts need redoing.
    std::mt19937 random(4);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    ParamMesh mesh;
    for (int i = 0; i < 600; ++i) {
        Vector5d tensor;
        for (int k = 0; k < 5; ++k)
            tensor(k) = std::sin(0.05 * i + 1.3 * k) + 0.3 * u(random);
        mesh.vertices.push_back({Vector3(i * 0.1, u(random), u(random)), tensor});
    }
    for (int i = 0; i + 3 < 600; ++i)
        mesh.addTet({i, i + 1, i + 2, i + 3});
    std::vector<NeutralParamVertex> verts[2];
    std::vector<int> curvePoints[2];
    for (int run = 0; run < 2; ++run) {
        const ThreadCount threads(run == 0 ? 1 : 4);
        const NeutralSurfaceParamTracer tracer = mesh.trace();
        verts[run] = tracer.neutral_verts;
        verts[run].insert(verts[run].end(), tracer.record_verts.begin(), tracer.record_verts.end());
        for (const NeutralSurfaceParamTracer::NeutralParamFaceInfo& face : tracer.face_infos)
            for (const NeutralSurfaceParamTracer::FaceCurve& curve : face.curves)
                for (const NeutralSurfaceParamTracer::CurvePoint& p : curve)
                    curvePoints[run].push_back(p.vertex);
    }
    ASSERT_GT(verts[0].size(), 300u);
    ASSERT_GT(curvePoints[0].size(), 300u);
    EXPECT_EQ(curvePoints[0], curvePoints[1]);
    ASSERT_EQ(verts[0].size(), verts[1].size());
    for (size_t i = 0; i < verts[0].size(); ++i) {
        const NeutralParamVertex& a = verts[0][i];
        const NeutralParamVertex& b = verts[1][i];
        EXPECT_TRUE(a.pos == b.pos && a.dir == b.dir && a.kind == b.kind && a.ref0 == b.ref0 && a.ref1 == b.ref1) << i;
    }
}

// The face curves of random tetrahedra: each runs between two special points (edge crossings or
// singular directions) through at least one sample, and every point lies on its face, on the surface.
TEST(NeutralSurfaceParamTracer, FaceCurvesLieOnTheirFacesAndOnTheSurface)
{
    std::mt19937 random(5);
    int curves = 0;
    int singular = 0;
    for (int trial = 0; trial < 30; ++trial) {
        const ParamMesh mesh = randomTetMesh(random);
        const NeutralSurfaceParamTracer tracer = mesh.trace();
        for (size_t f = 0; f < mesh.faces.size(); ++f) {
            const std::array<int, 3>& corners = mesh.faces[f].vertices;
            for (const NeutralSurfaceParamTracer::FaceCurve& curve : tracer.face_infos[f].curves) {
                ASSERT_GE(curve.size(), 3u);
                ++curves;
                for (size_t i = 0; i < curve.size(); ++i) {
                    const NeutralSurfaceParamTracer::CurvePoint& p = curve[i];
                    ASSERT_LT(size_t(p.vertex), tracer.record_vertex_count());
                    const NeutralParamVertex& v = tracer.record_vertex(p.vertex);
                    const bool end = i == 0 || i + 1 == curve.size();
                    if (end) {
                        EXPECT_TRUE(v.kind == NeutralParamVertex::EdgeCrossing ||
                                    v.kind == NeutralParamVertex::Singular || v.kind == NeutralParamVertex::FaceSample);
                    } else {
                        EXPECT_EQ(v.kind, NeutralParamVertex::FaceSample);
                    }
                    singular += v.kind == NeutralParamVertex::Singular;
                    Vector3 pos;
                    Eigen::Matrix3d T = Eigen::Matrix3d::Zero();
                    for (int k = 0; k < 3; ++k) {
                        EXPECT_GE(p.bary[k], -1e-9);
                        pos += mesh.vertices[corners[k]].position * p.bary[k];
                        T += p.bary[k] * tensorOf(mesh.vertices[corners[k]]);
                    }
                    EXPECT_NEAR(p.bary[0] + p.bary[1] + p.bary[2], 1.0, 1e-9);
                    EXPECT_LT((v.pos - pos).length(), 1e-9);
                    EXPECT_LT((T * Eigen::Vector3d(v.dir.x, v.dir.y, v.dir.z)).norm(), 1e-8 * std::max(1.0, T.norm()))
                        << "kind " << v.kind;
                }
            }
        }
    }
    EXPECT_GT(curves, 30);
    EXPECT_GT(singular, 0);
}

// Tensors near diag(1, 2, −3) everywhere: no neutral point, so no crossing, no curve.
TEST(NeutralSurfaceParamTracer, ASurfaceThatMissesTheTetrahedronGivesNothing)
{
    ParamMesh mesh;
    const Vector3 corners[4] = {Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1)};
    for (int k = 0; k < 4; ++k)
        mesh.vertices.push_back({corners[k], Vector5d(1.0 + 0.1 * k, 0.05 * k * k, -0.02 * k, 2.0, 0.01 * k * k * k)});
    mesh.addTet({0, 1, 2, 3});
    const NeutralSurfaceParamTracer tracer = mesh.trace();
    EXPECT_TRUE(tracer.neutral_verts.empty());
    EXPECT_TRUE(tracer.record_verts.empty());
    for (const NeutralSurfaceParamTracer::NeutralParamFaceInfo& face : tracer.face_infos)
        EXPECT_TRUE(face.curves.empty());
}

namespace {

using CurvePoint = NeutralSurfaceParamTracer::CurvePoint;

// A tetrahedron the surface misses, so its curves and vertices can be written by hand.
ParamMesh emptyTetMesh()
{
    ParamMesh mesh;
    const Vector3 corners[4] = {Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1)};
    for (int k = 0; k < 4; ++k)
        mesh.vertices.push_back({corners[k], Vector5d(1.0 + 0.1 * k, 0.05 * k * k, -0.02 * k, 2.0, 0.01 * k * k * k)});
    mesh.addTet({0, 1, 2, 3});
    return mesh;
}

bool sameBoundary(const std::vector<NeutralSurfaceParamTracer::BoundaryPoint>& a,
                  const std::vector<NeutralSurfaceParamTracer::BoundaryPoint>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].vertex != b[i].vertex || a[i].pair != b[i].pair || (a[i].pair != -1 && a[i].next != b[i].next) ||
            a[i].unused0 != -1 || a[i].unused1 != -1)
            return false;
    return true;
}

std::string describe(const std::vector<NeutralSurfaceParamTracer::BoundaryPoint>& points)
{
    std::string out;
    for (const NeutralSurfaceParamTracer::BoundaryPoint& p : points)
        out += "{" + std::to_string(p.vertex) + "," + std::to_string(p.pair) + "," + std::to_string(p.next) + "} ";
    return out;
}

} // namespace

// Loops chained from curves written by hand on the four faces of one tetrahedron. Vertices 0–3 are
// edge crossings, 4–6 face samples, 7 and 8 the two ends of the segment of n+ (side 0), 9 an end of
// n− (side 1); all share one direction, so the singular ends always agree in orientation.
TEST(NeutralSurfaceParamTracer, BoundaryLoopsFromCurves)
{
    const ParamMesh mesh = emptyTetMesh();
    NeutralSurfaceParamTracer tracer = mesh.trace();
    ASSERT_TRUE(tracer.neutral_verts.empty());
    const int kinds[10] = {2, 2, 2, 2, 3, 3, 3, 1, 1, 1};
    for (int kind : kinds) {
        NeutralParamVertex v;
        v.kind = kind;
        v.dir = Vector3(0.3, 0.5, 0.8).normalized();
        tracer.neutral_verts.push_back(v);
    }
    const auto curve = [](std::initializer_list<int> vertices) {
        NeutralSurfaceParamTracer::FaceCurve c;
        for (int v : vertices)
            c.push_back(CurvePoint{v, {}, v == 9 ? 1 : 0});
        return c;
    };
    using Curves = std::array<std::vector<NeutralSurfaceParamTracer::FaceCurve>, 4>;
    struct Case {
        const char* name;
        Curves curves;
        std::vector<NeutralSurfaceParamTracer::BoundaryPoint> points;
        std::vector<int> ends;
        bool fails;
    };
    const Case cases[] = {
        {"no curves", {}, {}, {}, false},
        {"one loop over three faces",
         {{{curve({0, 4, 1})}, {curve({1, 5, 2})}, {curve({2, 6, 0})}, {}}},
         {{0, -1}, {4, -1}, {1, -1}, {5, -1}, {2, -1}, {6, -1}},
         {6},
         false},
        // The second curve is walked backwards.
        {"a curve walked backwards",
         {{{curve({0, 4, 1})}, {curve({0, 5, 1})}, {}, {}}},
         {{0, -1}, {4, -1}, {1, -1}, {5, -1}},
         {4},
         false},
        {"two loops",
         {{{curve({0, 4, 1}), curve({2, 6, 3})}, {curve({1, 5, 0})}, {curve({3, 6, 2})}, {}}},
         {{0, -1}, {4, -1}, {1, -1}, {5, -1}, {2, -1}, {6, -1}, {3, -1}, {6, -1}},
         {4, 8},
         false},
        // The segment of n+ from 7 to 8 inside the loop: one pair pointing to its follower.
        {"a singular pair",
         {{{curve({0, 4, 7})}, {curve({8, 5, 0})}, {}, {}}},
         {{0, -1}, {4, -1}, {7, 8, 3}, {5, -1}},
         {4},
         false},
        // The loop starts right after the segment: its first entry becomes the pair.
        {"a loop starting after the segment",
         {{{curve({8, 5, 0})}, {curve({0, 4, 7})}, {}, {}}},
         {{7, 8, 1}, {5, -1}, {0, -1}, {4, -1}},
         {4},
         false},
        // The pair is the loop's last entry: it points back to the loop's start.
        {"a pair at the loop's end",
         {{{curve({0, 4, 7})}, {curve({8, 0})}, {}, {}}},
         {{0, -1}, {4, -1}, {7, 8, 0}},
         {3},
         false},
        // Ends of n+ and n− never connect.
        {"different side bits", {{{curve({0, 4, 7})}, {curve({9, 5, 0})}, {}, {}}}, {}, {}, true},
        {"an open chain", {{{curve({0, 4, 1})}, {curve({1, 5, 2})}, {}, {}}}, {}, {}, true},
    };
    for (const Case& c : cases) {
        for (int k = 0; k < 4; ++k)
            tracer.face_infos[mesh.tets[0].faces[k]].curves = c.curves[k];
        NeutralSurfaceParamTracer::NeutralParamTetInfo info = tracer.tet_infos[0];
        info.boundary_points.clear();
        info.boundary_ends.clear();
        if (c.fails) {
            try {
                tracer.get_intersection_neighborhood(0, mesh.tets[0], info);
                ADD_FAILURE() << c.name << ": no failure";
            } catch (const std::logic_error& e) {
                EXPECT_STREQ(e.what(), "get_intersection_neighborhood: Found edge twice") << c.name;
            }
            continue;
        }
        tracer.get_intersection_neighborhood(0, mesh.tets[0], info);
        EXPECT_TRUE(sameBoundary(info.boundary_points, c.points)) << c.name << ": " << describe(info.boundary_points);
        EXPECT_EQ(info.boundary_ends, c.ends) << c.name;
    }
}

namespace {

// The barycentric weights of a point in a tetrahedron of the mesh.
Eigen::Vector4d barycentricIn(const ParamMesh& mesh, const MeshTetRecord& tet, const Vector3& p)
{
    Eigen::Matrix4d corners = Eigen::Matrix4d::Ones();
    for (int k = 0; k < 4; ++k) {
        const Vector3& c = mesh.vertices[tet.vertices[k]].position;
        corners.block<3, 1>(0, k) << c.x, c.y, c.z;
    }
    return corners.inverse() * Eigen::Vector4d(p.x, p.y, p.z, 1.0);
}

Eigen::Matrix3d fieldIn(const ParamMesh& mesh, const MeshTetRecord& tet, const Eigen::Vector4d& bary)
{
    Eigen::Matrix3d T = Eigen::Matrix3d::Zero();
    for (int k = 0; k < 4; ++k)
        T += bary[k] * tensorOf(mesh.vertices[tet.vertices[k]]);
    return T;
}

} // namespace

// An open chain through the whole pass: the tetrahedron is listed once, with the message on
// standard output and its reason on the console, and its part of the surface is redone on a
// subdivision instead, triangle for triangle.
TEST(NeutralSurfaceParamTracer, AnOpenChainIsNamedAndRedoneOnASubdivision)
{
    std::mt19937 random(4);
    const ParamMesh mesh = randomTetMesh(random);
    NeutralSurfaceParamTracer tracer = mesh.trace();
    ASSERT_TRUE(tracer.problematic_tets.empty());
    // A curve cut short ends where no other curve starts.
    bool cut = false;
    for (int f : mesh.tets[0].faces)
        for (NeutralSurfaceParamTracer::FaceCurve& curve : tracer.face_infos[f].curves)
            if (!cut && curve.size() > 2) {
                curve.pop_back();
                cut = true;
            }
    ASSERT_TRUE(cut);
    tracer.neutral_triangles.clear();
    const size_t before = tracer.neutral_verts.size();
    ConsoleCapture console;
    testing::internal::CaptureStdout();
    tracer.triangulate_tets();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Error while triangulating tetrahedron 0: get_intersection_neighborhood: Found edge twice\n");
    ASSERT_EQ(tracer.problematic_tets.size(), 1u);
    EXPECT_EQ(tracer.problematic_tets[0].tet, 0);
    EXPECT_STREQ(tracer.problematic_tets[0].reason, neutral_problem::openLoop);
    EXPECT_EQ(tracer.subdivided_tets, std::vector<int>{0});

    const SubdividedPatch redone = tracer.level_function(mesh.tets[0]).finest_needed_patch();
    EXPECT_EQ(tracer.neutral_triangles.size(), redone.triangles.size());
    for (const std::array<int, 3>& tri : tracer.neutral_triangles)
        for (int i : tri) {
            ASSERT_GE(i, static_cast<int>(before));
            const NeutralParamVertex& v = tracer.neutral_verts[i];
            const Eigen::Vector4d bary = barycentricIn(mesh, mesh.tets[0], v.pos);
            const Eigen::Matrix3d T = fieldIn(mesh, mesh.tets[0], bary);
            EXPECT_LT((T * Eigen::Vector3d(v.dir.x, v.dir.y, v.dir.z)).norm(), 1e-9 * std::max(1.0, T.norm()));
            EXPECT_GE(bary.minCoeff(), -1e-9);
        }
}

// A field constant along a direction (T0 + x·TX + y·TY, turned about the x axis) makes the vertex
// tensors linearly dependent: the surface inside comes from marching tetrahedra on a subdivision,
// the tetrahedron is named so in one console line, and every vertex is on the surface.
TEST(NeutralSurfaceParamTracer, DependentTensorsAreDoneOnASubdivision)
{
    ParamMesh mesh;
    const Vector3 corners[4] = {Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1)};
    const double c = std::cos(0.7), s = std::sin(0.7);
    for (const Vector3& p : corners) {
        const double u = c * p.y + s * p.z;
        mesh.vertices.push_back({p, Vector5d(0.3 + u, 0.5, -0.2 + p.x, -0.7, 0.4 - u)});
    }
    mesh.addTet({0, 1, 2, 3});
    ConsoleCapture console;
    const NeutralSurfaceParamTracer tracer = mesh.trace();
    // Redone right on a subdivision: nothing named.
    EXPECT_TRUE(console.lines().empty());
    EXPECT_EQ(tracer.subdivided_tets, std::vector<int>{0});
    EXPECT_TRUE(tracer.problematic_tets.empty());
    ASSERT_FALSE(tracer.neutral_triangles.empty());
    // The edge crossings are made before the tetrahedron pass; the triangles' corners are its own.
    for (const std::array<int, 3>& triangle : tracer.neutral_triangles)
        for (int i : triangle) {
            const NeutralParamVertex& v = tracer.neutral_verts[i];
            EXPECT_EQ(v.kind, NeutralParamVertex::Interior);
            const Eigen::Vector4d bary = barycentricIn(mesh, mesh.tets[0], v.pos);
            EXPECT_GE(bary.minCoeff(), -1e-9) << v.pos;
            const Eigen::Matrix3d T = fieldIn(mesh, mesh.tets[0], bary);
            EXPECT_LT((T * Eigen::Vector3d(v.dir.x, v.dir.y, v.dir.z)).norm(), 1e-8 * T.norm()) << v.pos;
            EXPECT_NEAR(v.normal.length(), 1.0, 1e-9);
        }
}

// A dependent tetrahedron beside a traced one whose surface crosses their common face: the two
// parts end in the same edges there (a subdivision's rim points are not the face curve's, and left
// open edges all along the seam), and the line names the subdivided tetrahedron alone.
TEST(NeutralSurfaceParamTracer, ASubdividedTetIsJoinedToItsTracedNeighbour)
{
    ParamMesh mesh;
    const double c = std::cos(0.7), s = std::sin(0.7);
    for (const Vector3& p : {Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1)}) {
        const double u = c * p.y + s * p.z;
        mesh.vertices.push_back({p, Vector5d(0.3 + u, 0.5, -0.2 + p.x, -0.7, 0.4 - u)});
    }
    // Below the face z = 0, which the surface crosses.
    mesh.vertices.push_back({Vector3(0.4, 0.3, -1), Vector5d(1.1, -0.4, 0.6, 0.2, -0.9)});
    mesh.addTet({0, 1, 2, 3});
    mesh.addTet({0, 1, 2, 4});
    ConsoleCapture console;
    testing::internal::CaptureStdout();
    const NeutralSurfaceParamTracer tracer = mesh.trace();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(tracer.subdivided_tets, std::vector<int>{0});
    ASSERT_FALSE(tracer.face_infos[mesh.tets[0].faces[3]].curves.empty());
    EXPECT_TRUE(console.lines().empty());
    const surface_check::Report report = surface_check::checkSurface(
        mode_mesh::fieldMeshOf(mesh), {surface_check::Condition::Neutral, 0.0}, surfaceOf(tracer));
    EXPECT_EQ(report.count(surface_check::Fault::InteriorBoundaryEdge), 0) << report.summary();
    EXPECT_TRUE(report.passed()) << report.summary();
}

// At the parameterised display's coarsest sampling (4 grid steps per π, as on the benchmark's
// ball) a region triangulated from its loops alone cuts across the surface. Where the directions
// at the middles of the straying triangles make it follow, the traced part is kept (the part
// without them fails the judge): seed 1, and seed 2, whose face curves came within the judge's
// reach only with chords of half of it. Where it still strays (seed 283), the tetrahedron is
// redone on a subdivision. Either way the surface passes the checker and nothing is named. Which
// seed takes which way follows the last bits of the rounding: each one's does not change between
// our gcc and clang builds (seed 5 strayed in one and was refined in the other).
TEST(NeutralSurfaceParamTracer, AStrayingRegionIsRefinedOrElseRedone)
{
    struct Case {
        unsigned seed;
        bool kept;
    };
    for (const Case& c : {Case{1, true}, Case{2, true}, Case{283, false}}) {
        std::mt19937 random(c.seed);
        const ParamMesh mesh = randomTetMesh(random);
        ConsoleCapture console;
        testing::internal::CaptureStdout();
        NeutralSurfaceParamTracer tracer(mesh.vertices, mesh.faces, mesh.tets, 16, 4, 4, QuonMath::pi / 4);
        testing::internal::GetCapturedStdout();
        EXPECT_TRUE(console.lines().empty()) << c.seed;
        const surface_check::Report report = surface_check::checkSurface(
            mode_mesh::fieldMeshOf(mesh), {surface_check::Condition::Neutral, 0.0}, surfaceOf(tracer));
        EXPECT_TRUE(report.passed()) << c.seed << report.summary();
        if (!c.kept) {
            EXPECT_EQ(tracer.subdivided_tets, std::vector<int>{0});
            ASSERT_EQ(tracer.problematic_tets.size(), 1u);
            EXPECT_STREQ(tracer.problematic_tets[0].reason, neutral_problem::unsound);
            continue;
        }
        EXPECT_TRUE(tracer.subdivided_tets.empty());
        EXPECT_TRUE(tracer.problematic_tets.empty());
        // The loops' own triangulation again, without the added directions.
        NeutralSurfaceParamTracer::NeutralParamTetInfo& info = tracer.tet_infos[0];
        info.boundary_ends.clear();
        tracer.get_intersection_neighborhood(0, mesh.tets[0], info);
        NeutralSurfaceParamTracer::TetOutput coarse;
        const int first = static_cast<int>(tracer.record_vertex_count());
        tracer.triangulate_tet(0, mesh.tets[0], info, coarse, first);
        ASSERT_EQ(coarse.problem, nullptr);
        EXPECT_LT(coarse.triangles.size(), tracer.neutral_triangles.size());
        EXPECT_FALSE(tracer.sound_part(mesh.tets[0], coarse, first, tracer.level_function(mesh.tets[0])));
    }
}

// Random linear tetrahedra end to end: interior points on the surface and inside (those at a
// singular direction are points of its segment, where the field annihilates it too), every index a
// vertex, normals of unit length or zero.
TEST(NeutralSurfaceParamTracer, RandomTetrahedraEndToEnd)
{
    std::mt19937 random(6);
    int interior = 0;
    int triangles = 0;
    int problematic = 0;
    for (int trial = 0; trial < 40; ++trial) {
        const ParamMesh mesh = randomTetMesh(random);
        testing::internal::CaptureStdout();
        const NeutralSurfaceParamTracer tracer = mesh.trace();
        testing::internal::GetCapturedStdout();
        problematic += static_cast<int>(tracer.problematic_tets.size());
        triangles += static_cast<int>(tracer.neutral_triangles.size());
        for (const std::array<int, 3>& t : tracer.neutral_triangles)
            for (int i : t) {
                ASSERT_GE(i, 0);
                ASSERT_LT(i, static_cast<int>(tracer.neutral_verts.size()));
            }
        for (const NeutralParamVertex& v : tracer.neutral_verts) {
            const double n = v.normal.length();
            EXPECT_TRUE(n == 0.0 || std::abs(n - 1.0) < 1e-12) << n;
            if (v.kind != NeutralParamVertex::Interior)
                continue;
            ++interior;
            EXPECT_EQ(v.ref0, 0);
            const Eigen::Vector4d bary = barycentricIn(mesh, mesh.tets[0], v.pos);
            EXPECT_GE(bary.minCoeff(), -1e-9);
            const Eigen::Matrix3d T = fieldIn(mesh, mesh.tets[0], bary);
            EXPECT_LT((T * Eigen::Vector3d(v.dir.x, v.dir.y, v.dir.z)).norm(), 1e-8 * std::max(1.0, T.norm()));
        }
    }
    EXPECT_GT(interior, 100);
    EXPECT_GT(triangles, 100);
    // Most random tetrahedra triangulate.
    EXPECT_LT(problematic, 10);
}

// Where the region of directions reaches a singular direction, its triangles span the singular
// segment: on random tetrahedra and on fields of simple coefficients, every triangle the tracer
// lays out itself faces increasing det (against the sum of det's unit gradients at its corners,
// by central differences), and the points it puts on segments are there.
TEST(NeutralSurfaceParamTracer, TrianglesAtSingularSegmentsFaceIncreasingDet)
{
    std::mt19937 random(6);
    std::uniform_int_distribution<int> pick(0, 4);
    const double simple[] = {0.0, 0.5, -0.5, 1.0, -1.0};
    int segmentPoints = 0;
    int checked = 0;
    for (int trial = 0; trial < 80; ++trial) {
        ParamMesh mesh = randomTetMesh(random);
        // Every other tetrahedron with coefficients from {0, ±0.5, ±1}.
        if (trial % 2)
            for (MeshVertexRecord& v : mesh.vertices)
                for (int i = 0; i < 5; ++i)
                    v.coeffs[i] = simple[pick(random)];
        testing::internal::CaptureStdout();
        const NeutralSurfaceParamTracer tracer = mesh.trace();
        testing::internal::GetCapturedStdout();
        if (!tracer.problematic_tets.empty() || !tracer.subdivided_tets.empty())
            continue;
        const MeshTetRecord& tet = mesh.tets[0];
        const NeutralSurfaceParamTracer::NeutralParamTetInfo& info = tracer.tet_infos[0];
        const auto det = [&](const Vector3& p) {
            return fieldIn(mesh, tet, barycentricIn(mesh, tet, p)).determinant();
        };
        const auto unitGradient = [&](const Vector3& p) {
            constexpr double h = 1e-6;
            const Vector3 g((det(p + Vector3(h, 0, 0)) - det(p - Vector3(h, 0, 0))) / (2 * h),
                            (det(p + Vector3(0, h, 0)) - det(p - Vector3(0, h, 0))) / (2 * h),
                            (det(p + Vector3(0, 0, h)) - det(p - Vector3(0, 0, h))) / (2 * h));
            return g.lengthSquared() > 0.0 ? g / g.length() : g;
        };
        for (const NeutralParamVertex& v : tracer.neutral_verts)
            for (const Vector3& s : info.sing_dir)
                segmentPoints +=
                    v.kind == NeutralParamVertex::Interior && std::abs(Vector3::dot(v.dir, s)) > 1.0 - 1e-12;
        for (const std::array<int, 3>& t : tracer.neutral_triangles) {
            const Vector3 &a = tracer.neutral_verts[t[0]].pos, &b = tracer.neutral_verts[t[1]].pos,
                          &c = tracer.neutral_verts[t[2]].pos;
            const Vector3 winding = Vector3::cross(b - a, c - a);
            if (!(winding.length() > 1e-12))
                continue;
            ++checked;
            EXPECT_GE(Vector3::dot(winding, unitGradient(a) + unitGradient(b) + unitGradient(c)), 0.0)
                << "trial " << trial << " at " << a.x << " " << a.y << " " << a.z;
        }
    }
    EXPECT_GT(checked, 1000);
    EXPECT_GT(segmentPoints, 0);
}

// Each tetrahedron contributes one normal to a vertex it meets; a vertex on the face between two
// tetrahedra gets exactly two.
TEST(NeutralSurfaceParamTracer, ASharedVertexGetsOneNormalFromEachTetrahedron)
{
    std::mt19937 random(7);
    int checked = 0;
    for (int trial = 0; trial < 40 && checked == 0; ++trial) {
        ParamMesh mesh = randomTetMesh(random);
        std::uniform_real_distribution<double> u(-1.0, 1.0);
        mesh.vertices.push_back({Vector3(1, 1, 1), Vector5d(u(random), u(random), u(random), u(random), u(random))});
        mesh.addTet({1, 2, 3, 4});
        testing::internal::CaptureStdout();
        const NeutralSurfaceParamTracer tracer = mesh.trace();
        testing::internal::GetCapturedStdout();
        const int shared = mesh.tets[1].faces[3];
        if (!tracer.problematic_tets.empty() || tracer.face_infos[shared].curves.empty())
            continue;
        std::map<int, int> contributions;
        for (int t = 0; t < 2; ++t) {
            NeutralSurfaceParamTracer::NeutralParamTetInfo info = tracer.tet_infos[t];
            info.boundary_points.clear();
            info.boundary_ends.clear();
            tracer.get_intersection_neighborhood(t, mesh.tets[t], info);
            NeutralSurfaceParamTracer::TetOutput out;
            tracer.triangulate_tet(t, mesh.tets[t], info, out, static_cast<int>(tracer.neutral_verts.size()));
            ASSERT_EQ(out.problem, nullptr);
            for (const auto& [vertex, normal] : out.normals)
                ++contributions[vertex];
        }
        for (const NeutralSurfaceParamTracer::FaceCurve& curve : tracer.face_infos[shared].curves)
            for (const CurvePoint& p : curve) {
                EXPECT_EQ(contributions[p.vertex], 2) << p.vertex;
                ++checked;
            }
        for (const auto& [vertex, count] : contributions)
            EXPECT_LE(count, 2);
    }
    EXPECT_GT(checked, 0);
}

// A loop whose ordinary directions change orientation: the tetrahedron is listed, nothing is
// printed, no triangle made and no normal given to the loop's vertices.
TEST(NeutralSurfaceParamTracer, ALoopWithASignChangeListsTheTetrahedronQuietly)
{
    std::mt19937 random(8);
    const ParamMesh mesh = randomTetMesh(random);
    NeutralSurfaceParamTracer tracer = mesh.trace();
    const NeutralSurfaceParamTracer::NeutralParamTetInfo& traced = tracer.tet_infos[0];
    std::array<Eigen::Matrix3d, 4> T;
    for (int k = 0; k < 4; ++k)
        T[k] = tensorOf(mesh.vertices[k]);
    const auto weightSum = [&](const Vector3& d) {
        DirProducts V;
        for (int k = 0; k < 4; ++k) {
            const Eigen::Vector3d p = T[k] * Eigen::Vector3d(d.x, d.y, d.z);
            V[k] = Vector3(p.x(), p.y(), p.z());
        }
        return kernel_minors(V).sum();
    };
    // Two nearby directions on either side of the curve where the weights' sum changes sign.
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    Vector3 a, b;
    bool found = false;
    while (!found) {
        a = Vector3(u(random), u(random), u(random)).normalized();
        b = (a + Vector3(u(random), u(random), u(random)) * 0.2).normalized();
        found = weightSum(a) > 0.0 && weightSum(b) < 0.0;
    }
    const int first = static_cast<int>(tracer.neutral_verts.size());
    for (const Vector3& d : {a, b, a}) {
        NeutralParamVertex v;
        v.kind = NeutralParamVertex::FaceSample;
        v.dir = d;
        tracer.neutral_verts.push_back(v);
    }
    NeutralSurfaceParamTracer::NeutralParamTetInfo info = traced;
    info.boundary_points = {{first, -1, -1, -1, -1}, {first + 1, -1, -1, -1, -1}, {first + 2, -1, -1, -1, -1}};
    info.boundary_ends = {3};
    NeutralSurfaceParamTracer::TetOutput out;
    testing::internal::CaptureStdout();
    tracer.triangulate_tet(0, mesh.tets[0], info, out, static_cast<int>(tracer.neutral_verts.size()));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_STREQ(out.problem, neutral_problem::negativeSide);
    EXPECT_TRUE(out.triangles.empty());
    EXPECT_TRUE(out.verts.empty());
    EXPECT_TRUE(out.normals.empty());
}

// A strip of more tetrahedra than a pass runs on one thread: the same vertices (normals included),
// triangles, redone parts and problematic list on one thread and on four.
TEST(NeutralSurfaceParamTracer, TetrahedronPassIsTheSameOnOneAndFourThreads)
{
    std::mt19937 random(9);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    ParamMesh mesh;
    // Slowly turning tensors with some noise: most tetrahedra are traced, some redone.
    for (int i = 0; i < 1100; ++i) {
        Vector5d tensor;
        for (int k = 0; k < 5; ++k)
            tensor(k) = std::sin(0.05 * i + 1.3 * k) + 0.6 * u(random);
        mesh.vertices.push_back({Vector3(i * 0.1, u(random), u(random)), tensor});
    }
    for (int i = 0; i + 3 < 1100; ++i)
        mesh.addTet({i, i + 1, i + 2, i + 3});
    std::vector<NeutralParamVertex> verts[2];
    std::vector<std::array<int, 3>> triangles[2];
    std::vector<NeutralTetProblem> problematic[2];
    std::vector<int> subdivided[2];
    for (int run = 0; run < 2; ++run) {
        const ThreadCount threads(run == 0 ? 1 : 4);
        testing::internal::CaptureStdout();
        const NeutralSurfaceParamTracer tracer(mesh.vertices, mesh.faces, mesh.tets, 16, 4, 4, 0.5);
        testing::internal::GetCapturedStdout();
        subdivided[run] = tracer.subdivided_tets;
        verts[run] = tracer.neutral_verts;
        triangles[run] = tracer.neutral_triangles;
        problematic[run] = tracer.problematic_tets;
    }
    ASSERT_GT(triangles[0].size(), 1000u);
    // Some parts redone, and joined to their traced neighbours, on all threads alike.
    EXPECT_GT(subdivided[0].size(), 10u);
    EXPECT_EQ(subdivided[0], subdivided[1]);
    EXPECT_EQ(triangles[0], triangles[1]);
    EXPECT_EQ(problematic[0], problematic[1]);
    ASSERT_EQ(verts[0].size(), verts[1].size());
    for (size_t i = 0; i < verts[0].size(); ++i) {
        const NeutralParamVertex& a = verts[0][i];
        const NeutralParamVertex& b = verts[1][i];
        EXPECT_TRUE(a.pos == b.pos && a.dir == b.dir && a.normal == b.normal && a.kind == b.kind) << i;
    }
}

// Two tetrahedra of a smooth random field where a face curve runs far in space over a small range
// of its angle: sampled evenly in angle, its chords cut up to a quarter of the surface's area off.
// Bisected where it bends, the part matches the checker's reference.
TEST(NeutralSurfaceParamTracer, FaceCurvesFollowTheSurfaceWhereTheyRunFastInAngle)
{
    struct Corner {
        Vector3 at;
        std::array<double, 5> tensor;
    };
    const std::array<Corner, 4> tets[] = {
        {{{{-0.25, 0.75, 0.75},
           {0.65879538897281864, 0.30251882262665031, -0.10065460810492, 1.3554643022070227, 0.19400377627005927}},
          {{-0.25, 1, 0.75},
           {0.25600804048444348, 0.61260937462364629, -0.083664800420251428, 1.5051747344325321, 0.35468971169287561}},
          {{-0.25, 1, 1},
           {0.24703267630399647, 0.7909999499297089, -0.30359896254815899, 1.3719806394535672, 0.61769300357575774}},
          {{0, 1, 1},
           {0.5301978375569667, 0.88474465505052291, 0.22070030614373098, 1.7464971556523761, 0.52854186689495231}}}},
        {{{{-0.5, -1, -1},
           {0.24721539827342789, 0.94364554031319758, 0.37244514329629202, -1.6864012031931339, 0.1376444826531926}},
          {{-0.25, -1, -1},
           {-0.094547884449159125, 0.81630968708591389, 0.64968933583977384, -1.7154992120156645,
            -0.037362314883196773}},
          {{-0.25, -0.75, -1},
           {0.36752096345889473, 0.52202971350620719, 0.95430846615032872, -1.6203276904828154, 0.015574123415562108}},
          {{-0.25, -0.75, -0.75},
           {0.32843945416189457, 0.26086795598931473, 0.62209510176719973, -1.7009661364412196,
            0.0075342382715380962}}}},
    };
    for (const std::array<Corner, 4>& corners : tets) {
        ParamMesh mesh;
        surface_check::FieldMesh field;
        for (const Corner& c : corners) {
            const Vector5d tensor(c.tensor[0], c.tensor[1], c.tensor[2], c.tensor[3], c.tensor[4]);
            mesh.vertices.push_back({c.at, tensor});
            field.positions.push_back(c.at);
            field.tensors.push_back(tensor);
        }
        mesh.addTet({0, 1, 2, 3});
        field.tets = {{0, 1, 2, 3}};
        ConsoleCapture console;
        const NeutralSurfaceParamTracer tracer = mesh.trace();
        EXPECT_TRUE(console.lines().empty());
        surface_check::Surface surface;
        for (const NeutralParamVertex& v : tracer.neutral_verts) {
            surface.positions.push_back(v.pos);
            surface.directions.push_back(v.dir);
        }
        surface.triangles = tracer.neutral_triangles;
        const surface_check::Report report =
            surface_check::checkSurface(field, {surface_check::Condition::Neutral, 0.0}, surface);
        EXPECT_TRUE(report.passed()) << report.summary();
    }
}
