// The traced mode surface on the fields people type, design or load: dependent vertex tensors,
// degenerate points on mesh edges, tubes around degenerate curves, non-generic fields at the mode
// value 0. Each case either traces right or names its tetrahedra.
#include "neutral_tracer/ModeSurfaceTracer.h"
#include "neutral_tracer/NeutralMath.h"

#include "neutral_tracer/ModeMeshFixture.h"

#include <gtest/gtest.h>

#include <Eigen/Geometry>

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

// The dual tensor of a dependent tetrahedron is noise in a plane of candidates: its patch is
// reported with one line and left empty, on both paths, for every mode value.
TEST(ModeDependentTensors, ADependentTetrahedronIsReportedAndDrawsNothing)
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
                ASSERT_EQ(tracer.problematic_tets, std::vector<int>{0});
                EXPECT_NE(out.find("[Error] tet 0(100): its vertex tensors are linearly dependent"), std::string::npos)
                    << out;
                EXPECT_TRUE(tracer.mode_triangles.empty());
            }
        }
    }
}

// A dependent tetrahedron beside a generic one: the curves on their shared face follow the generic
// one's orientation alone, and its patch is traced as if its neighbour were not there. The
// dependent one is reported where the surface crosses it, and only there.
TEST(ModeDependentTensors, TheNeighbourOfADependentTetrahedronStillTraces)
{
    const TensorAt dependent = fieldVanishingAtOrigin(4);
    std::mt19937 random(9);
    const Vector5d apex = randomTensor(random);
    const Vector3 shift(0.3, 0.2, 0.4);
    const std::vector<Vector3> positions = {shift, shift + Vector3(1, 0, 0), shift + Vector3(0, 1, 0),
                                            shift + Vector3(0, 0, 1), shift + Vector3(0.8, 0.7, 0.9)};
    ModeMesh mesh = fromTets(positions, {{0, 1, 2, 3}, {4, 1, 2, 3}}, dependent);
    mesh.vertices[4].coeffs = apex;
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
        EXPECT_EQ(tracer.problematic_tets, crossed ? std::vector<int>{0} : std::vector<int>{}) << out;
        for (const ModeSurfaceTriangle& t : tracer.mode_triangles)
            EXPECT_EQ(t.tet, 1);
        both += crossed && !tracer.mode_triangles.empty();
    }
    EXPECT_GT(both, 0);
}
