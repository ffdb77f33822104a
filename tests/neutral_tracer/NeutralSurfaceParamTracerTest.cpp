#include "neutral_tracer/NeutralSurfaceParamTracer.h"

#include "neutral_tracer/NeutralTetFixture.h"
#include "support/ThreadCount.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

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

} // namespace

TEST(NeutralSurfaceParamTracer, OneTetrahedronGivesSixEdgesAndFourFaces)
{
    std::mt19937 random(1);
    const ParamMesh mesh = randomTetMesh(random);
    const NeutralSurfaceParamTracer tracer = mesh.trace();
    ASSERT_EQ(tracer.edges.size(), 6u);
    EXPECT_EQ(tracer.edges.begin()->first, NeutralSurfaceParamTracer::EdgeKey(0, 1));
    ASSERT_EQ(tracer.face_infos.size(), 4u);
    for (const NeutralSurfaceParamTracer::FaceInfo& face : tracer.face_infos) {
        EXPECT_EQ(face.num_tets, 1);
        EXPECT_EQ(face.tets[0], 0);
    }
    ASSERT_EQ(tracer.tet_infos.size(), 1u);
    const NeutralSurfaceParamTracer::TetInfo& info = tracer.tet_infos[0];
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
    const NeutralSurfaceParamTracer::FaceInfo& shared = tracer.face_infos[mesh.tets[1].faces[3]];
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
                ASSERT_LT(e.vertex, static_cast<int>(tracer.neutral_verts.size()));
                const NeutralParamVertex& v = tracer.neutral_verts[e.vertex];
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
    // A strip of tetrahedra sharing faces, more edges and faces than a pass runs on one thread.
    std::mt19937 random(4);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    ParamMesh mesh;
    for (int i = 0; i < 600; ++i)
        mesh.vertices.push_back(
            {Vector3(i * 0.1, u(random), u(random)), Vector5d(u(random), u(random), u(random), u(random), u(random))});
    for (int i = 0; i + 3 < 600; ++i)
        mesh.addTet({i, i + 1, i + 2, i + 3});
    std::vector<NeutralParamVertex> verts[2];
    std::vector<int> curvePoints[2];
    for (int run = 0; run < 2; ++run) {
        const ThreadCount threads(run == 0 ? 1 : 4);
        const NeutralSurfaceParamTracer tracer = mesh.trace();
        verts[run] = tracer.neutral_verts;
        for (const NeutralSurfaceParamTracer::FaceInfo& face : tracer.face_infos)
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
                    ASSERT_LT(p.vertex, static_cast<int>(tracer.neutral_verts.size()));
                    const NeutralParamVertex& v = tracer.neutral_verts[p.vertex];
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
        mesh.vertices.push_back({corners[k], Vector5d(1.0 + 0.1 * k, 0.05 * k, -0.02 * k, 2.0, 0.03 * k)});
    mesh.addTet({0, 1, 2, 3});
    const NeutralSurfaceParamTracer tracer = mesh.trace();
    EXPECT_TRUE(tracer.neutral_verts.empty());
    for (const NeutralSurfaceParamTracer::FaceInfo& face : tracer.face_infos)
        EXPECT_TRUE(face.curves.empty());
}
