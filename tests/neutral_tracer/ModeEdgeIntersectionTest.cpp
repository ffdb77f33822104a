#include "neutral_tracer/ModeSurfaceTracer.h"

#include "neutral_tracer/ModeMeshFixture.h"
#include "neutral_tracer/ModeSurfaceParams.h"

#include <gtest/gtest.h>

#include <Eigen/Eigenvalues>

#include <cmath>
#include <stdexcept>
#include <string>

using namespace mode_mesh;
using QuonMath::Vector3;
using QuonMath::Vector5d;

namespace {

struct Hit {
    Eigen::Vector2d weights;
    Vector3 direction;
};

// The crossings of the segment from (0, 0, 0) with tensor a to (1, 0, 0) with tensor b.
std::vector<Hit> segmentHits(const Vector5d& a, const Vector5d& b, double mode)
{
    static const ModeMesh empty;
    const ModeSurfaceTracer tracer(empty.vertices, empty.faces, empty.tets, 4, 0, mode, true, false);
    Eigen::Matrix<double, 2, 3> points;
    points << 0, 0, 0, 1, 0, 0;
    Eigen::Matrix<double, 2, 5> coeffs;
    coeffs.row(0) = a.transpose();
    coeffs.row(1) = b.transpose();
    ModeEdgeInfo info;
    std::vector<ModeSurfaceVertex> buffer;
    tracer.intersect_segment(points, coeffs, info, buffer, ModeSurfaceVertex::EdgeCrossing, {3, 8});
    EXPECT_EQ(size_t(info.num_hits), buffer.size());
    std::vector<Hit> hits;
    for (int h = 0; h < info.num_hits; ++h) {
        EXPECT_EQ(info.hits[h].vertex, h);
        const ModeSurfaceVertex& v = buffer[h];
        EXPECT_EQ(v.kind, ModeSurfaceVertex::EdgeCrossing);
        EXPECT_EQ(v.source_a, 3);
        EXPECT_EQ(v.source_b, 8);
        EXPECT_DOUBLE_EQ(v.position.x, info.hits[h].weights(1));
        hits.push_back({info.hits[h].weights, v.direction});
    }
    return hits;
}

// Direction parallel to the expected axis, either sign.
void expectAxis(const Vector3& d, const Vector3& axis)
{
    EXPECT_NEAR(std::abs(Vector3::dot(d, axis)), 1.0, 1e-12) << d.x << " " << d.y << " " << d.z;
}

// The blend of an edge's end tensors at the given weights.
Eigen::Matrix3d blend(const ModeMesh& mesh, const ModeEdgeKey& key, const Eigen::Vector2d& w)
{
    return QuonMath::tensor5_to_matrix(
        Vector5d(w(0) * mesh.vertices[key.first].coeffs + w(1) * mesh.vertices[key.second].coeffs));
}

} // namespace

TEST(ModeEdgeIntersection, CrossingsBetweenTwoAxialTensors)
{
    const double s = 1.0 / std::sqrt(6.0);
    const Vector5d A = diagonal(2 * s, -s), B = diagonal(s, s);
    const std::vector<Hit> zero = segmentHits(A, B, 0.0);
    ASSERT_EQ(zero.size(), 1u);
    EXPECT_NEAR(zero[0].weights(1), 0.5, 1e-12);
    expectAxis(zero[0].direction, Vector3(0, 1, 0));
    const struct {
        double mode, w1;
    } table[] = {{0.5, 0.3472963553}, {-0.5, 0.6527036447}};
    for (const auto& row : table) {
        const std::vector<Hit> hits = segmentHits(A, B, row.mode);
        ASSERT_EQ(hits.size(), 1u) << row.mode;
        EXPECT_NEAR(hits[0].weights(1), row.w1, 1e-10);
        EXPECT_NEAR(hits[0].weights.sum(), 1.0, 1e-15);
        // The direction is the middle eigenvector, the y axis all along this segment.
        expectAxis(hits[0].direction, Vector3(0, 1, 0));
    }
}

TEST(ModeEdgeIntersection, InteriorMinimumOfTheModeIsFoundWhenTheEndsAgree)
{
    // Both ends have mode 1; the mode falls to −1 halfway, so m = 0 is crossed twice.
    const Vector5d A = diagonal(2, -1), B = diagonal(-1, 2);
    const std::vector<Hit> hits = segmentHits(A, B, 0.0);
    ASSERT_EQ(hits.size(), 2u);
    for (const Hit& hit : hits) {
        if (hit.weights(0) > 0.5) {
            EXPECT_NEAR(hit.weights(0), 2.0 / 3.0, 1e-12);
            expectAxis(hit.direction, Vector3(0, 1, 0));
        } else {
            EXPECT_NEAR(hit.weights(0), 1.0 / 3.0, 1e-12);
            expectAxis(hit.direction, Vector3(1, 0, 0));
        }
    }
    // The pre-test must see past the equal end modes, where the leading coefficient of its cubic
    // vanishes; every mode value between −1 and 1 is crossed twice.
    const ModeMesh mesh = singleTet(unitTetCorners(), {A, B, diagonal(0.3, 0.5), diagonal(-0.2, 0.9)});
    for (double m : {0.0, -0.5, 0.7}) {
        const ModeSurfaceTracer tracer(mesh.vertices, mesh.faces, mesh.tets, 4, 0, m, true, false);
        EXPECT_TRUE(tracer.edge_brackets_mode(0, 1)) << m;
        EXPECT_EQ(tracer.find_edge_info(0, 1)->num_hits, 2) << m;
    }
}

TEST(ModeEdgeIntersection, ZeroEndTensor)
{
    const Vector5d A = diagonal(2, -1), zero = Vector5d::Zero();
    try {
        segmentHits(zero, A, 0.4);
        ADD_FAILURE() << "no exception";
    } catch (const std::logic_error& error) {
        EXPECT_STREQ(error.what(), "wrong coefficients for edge intersections");
    }
    // At the second end the zero tensor is a crossing of determinant 0, which only a negative
    // mode value keeps.
    const std::vector<Hit> negative = segmentHits(A, zero, -0.4);
    ASSERT_GE(negative.size(), 1u);
    for (const Hit& hit : negative)
        EXPECT_NEAR((hit.weights - Eigen::Vector2d(0, 1)).norm(), 0.0, 1e-15);
    EXPECT_TRUE(segmentHits(A, zero, 0.4).empty());

    // In the edge pass the failing edge is reported and the others go on. The zero end leaves the
    // other end's mode as the edge's range, which holds the mode value exactly.
    const Vector5d C = diagonal(0.3, 0.5);
    const double m = mode_of_tensor(QuonMath::tensor5_to_matrix(C));
    const ModeMesh mesh = singleTet(unitTetCorners(), {zero, C, diagonal(-1, 2), diagonal(0.3, -0.1)});
    testing::internal::CaptureStdout();
    const ModeSurfaceTracer tracer(mesh.vertices, mesh.faces, mesh.tets, 4, 0, m, true, false);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("[Error] edge 0, 1 while finding edge intersections: wrong coefficients for edge "
                       "intersections\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(tracer.find_edge_info(0, 1)->num_hits, 0);
    EXPECT_GT(tracer.record_vertex_count(), 0u);
}

TEST(ModeEdgeIntersection, SingularPencilGivesNoCrossing)
{
    // Every blend of a singular tensor with itself is singular: no isolated crossing.
    const Vector5d A = diagonal(1, 0);
    EXPECT_TRUE(segmentHits(A, A, 0.0).empty());
}

TEST(ModeEdgeIntersection, EveryCrossingLiesOnTheSurfaceAndNoneIsMissed)
{
    const ModeMesh mesh = kuhnGrid(5, wavyTensor);
    for (double m : {0.0, 0.35, -0.6, 0.9}) {
        const ModeSurfaceTracer tracer(mesh.vertices, mesh.faces, mesh.tets, 4, 0, m, true, false);
        int crossings = 0;
        for (const auto& [key, info] : tracer.edge_infos) {
            EXPECT_LE(info.num_hits, m == 0.0 ? 3 : 6);
            for (int h = 0; h < info.num_hits; ++h) {
                const ModeSurfaceVertex& v = tracer.record_vertex(info.hits[h].vertex);
                const Eigen::Matrix3d T = blend(mesh, key, info.hits[h].weights);
                if (m != 0.0)
                    EXPECT_NEAR(mode_of_tensor(T), m, 1e-9);
                else
                    EXPECT_NEAR(T.determinant() / std::pow(T.norm(), 3), 0.0, 1e-12);
                const Eigen::SelfAdjointEigenSolver<Eigen::Matrix3d> eigen(T);
                EXPECT_NEAR(std::abs(eigen.eigenvectors().col(1).dot(toEigen(v.direction))), 1.0, 1e-9);
            }
            // Sign changes of mode − m along the edge, sampled densely, are all found.
            const int samples = 200;
            int changes = 0;
            double previous = 0.0;
            for (int i = 0; i <= samples; ++i) {
                const double t = double(i) / samples;
                const double f = mode_of_tensor(blend(mesh, key, Eigen::Vector2d(1 - t, t))) - m;
                if (i > 0 && (f > 0) != (previous > 0))
                    ++changes;
                previous = f;
            }
            EXPECT_GE(info.num_hits, changes) << key.first << "-" << key.second;
            crossings += changes;
        }
        EXPECT_GT(crossings, 5) << m;
    }
}
