/*
 * Tests, on single random tetrahedra, how the tracer turns a direction and a mode value into
 * barycentric weights, surface points, normals and complex-region decisions. RandomTetCase draws
 * its mesh from a seeded generator and then keeps drawing directions and modes from that same
 * generator, so each test's samples depend on its seeds and on the order of its calls. The helpers
 * rebuild the field tensor from weights or from a point and measure how well a direction matches a
 * tensor's middle eigenvector; the tests compare the tracer's answers with these independent
 * rebuilds.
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
using QuonMath::Vector5d;

namespace {

// One random tetrahedron and the generator that made it; direction() and mode() advance that
// generator, so reordering calls changes every later sample.
struct RandomTetCase {
    ModeMesh mesh;
    std::mt19937 random;

    explicit RandomTetCase(unsigned seed) : random(seed) { mesh = randomTet(random, 0.2); }
    // Sampling 4 and debug level 0; the final false keeps single-thread debug off.
    ModeSurfaceTracer tracer(double mode) const
    {
        return ModeSurfaceTracer(mesh.vertices, mesh.faces, mesh.tets, 4, 0, mode, true, false);
    }
    Vector3 direction()
    {
        std::normal_distribution<double> gauss;
        // Normalising three independent Gaussians gives a direction uniform on the sphere.
        return Vector3(gauss(random), gauss(random), gauss(random)).normalized();
    }
    // Modes stay inside ±0.95, away from ±1 where the mode angle loses precision.
    double mode() { return std::uniform_real_distribution<double>(-0.95, 0.95)(random); }
};

// Weights the four vertex coefficient rows of tetrahedron 0 by w and converts the sum to a matrix;
// w need not sum to one, so the tensor is not renormalised.
Eigen::Matrix3d tensorOfWeights(const ModeSurfaceTracer& tracer, const Eigen::Vector4d& w)
{
    return QuonMath::tensor5_to_matrix(Vector5d(tracer.get_tet_coeffs(tracer.tets[0]).transpose() * w));
}

// The field's tensor at a point, from its barycentric coordinates.
Eigen::Matrix3d tensorAt(const ModeSurfaceTracer& tracer, const Eigen::Vector3d& p)
{
    const Eigen::Matrix<double, 4, 3> P = tracer.get_tet_points(tracer.tets[0]);
    // l holds the barycentric coordinates of vertices 1 to 3, and vertex 0 gets the rest; for p at
    // vertex 2, l = (0, 1, 0) and the weights are (0, 0, 1, 0).
    const Eigen::Vector3d l = tracer.tet_infos[0].inverse_edge_matrix * (p - P.row(0).transpose());
    return tensorOfWeights(tracer, Eigen::Vector4d(1.0 - l.sum(), l(0), l(1), l(2)));
}

// |cos| of the angle between d and T's middle eigenvector.
double middleAlignment(const Eigen::Matrix3d& T, const Vector3& d)
{
    // The solver sorts eigenvalues ascending, so column 1 is the middle eigenvector; the abs
    // ignores its arbitrary sign.
    const Eigen::SelfAdjointEigenSolver<Eigen::Matrix3d> eigen(T);
    return std::abs(eigen.eigenvectors().col(1).dot(toEigen(d).normalized()));
}

} // namespace

// For each solvable direction and sign, the weights must give a unit tensor orthogonal to N, of
// mode m, with the direction as its middle eigenvector; when there is no solution, the weights
// must be zero.
TEST(ModeSurfaceDirections, DirectionMapsToAUnitTensorOfTheModeWithItAsMiddleEigenvector)
{
    int solved = 0;
    for (unsigned seed = 1; seed <= 12; ++seed) {
        RandomTetCase c(seed);
        const ModeSurfaceTracer tracer = c.tracer(0.2);
        const Eigen::Matrix3d& N = tracer.tet_infos[0].normal_tensor;
        for (int k = 0; k < 40; ++k) {
            const Vector3 d = c.direction();
            // The first draw of each seed pins the mode to 0, so the zero-mode case is covered on
            // every tetrahedron.
            const double m = k == 0 ? 0.0 : c.mode();
            // d and −d are the two sheets of the surface, solved separately.
            for (const Vector3& sheet : {d, -d}) {
                Eigen::Vector4d w;
                if (!tracer.weights_of_direction(0, sheet, m, w)) {
                    EXPECT_EQ(w, Eigen::Vector4d::Zero());
                    continue;
                }
                ++solved;
                const Eigen::Matrix3d T = tensorOfWeights(tracer, w);
                // A zero Frobenius product with N means T lies in the tensor subspace orthogonal
                // to N.
                EXPECT_NEAR(T.cwiseProduct(N).sum(), 0.0, 1e-12);
                EXPECT_NEAR(T.norm(), 1.0, 1e-9);
                EXPECT_NEAR(mode_of_tensor(T), m, 1e-9);
                EXPECT_NEAR(middleAlignment(T, sheet), 1.0, 1e-9);
                // Its eigenvalues are those of the unit tensor of mode m (for m = 0: (1, 0, −1)/√2).
                const Eigen::Vector3d l = Eigen::SelfAdjointEigenSolver<Eigen::Matrix3d>(T).eigenvalues();
                // The solver gives eigenvalues ascending while unit_mode_eigenvalues lists them
                // descending, hence the reverse.
                EXPECT_TRUE(l.reverse().isApprox(unit_mode_eigenvalues(m), 1e-9));
            }
            // The two sheets are different points.
            Vector3 p, q;
            if (tracer.eval_param_point(0, d, m, p) && tracer.eval_param_point(0, -d, m, q)) {
                EXPECT_GT((p - q).length(), 1e-9);
            }
        }
    }
    // 12 seeds × 40 draws × 2 sheets is 960 attempts, and more than 200 must solve.
    EXPECT_GT(solved, 200);
    EXPECT_TRUE(unit_mode_eigenvalues(0.0).isApprox(Eigen::Vector3d(1.0, 0.0, -1.0) / std::sqrt(2.0), 1e-15));
}

// A point computed from (d, m) must lie on the mode-m level set of the interpolated field, and
// eval_param_tensor must map it back to ±d.
TEST(ModeSurfaceDirections, PointMapsBackToItsDirection)
{
    int checked = 0;
    for (unsigned seed = 21; seed <= 30; ++seed) {
        RandomTetCase c(seed);
        const ModeSurfaceTracer tracer = c.tracer(0.5);
        for (int k = 0; k < 30; ++k) {
            const Vector3 d = c.direction();
            const double m = c.mode();
            Vector3 p;
            if (!tracer.eval_param_point(0, d, m, p))
                continue;
            ++checked;
            EXPECT_NEAR(mode_of_tensor(tensorAt(tracer, toEigen(p))), m, 1e-9);
            const Vector3 back = tracer.eval_param_tensor(0, p, m);
            EXPECT_NEAR(std::abs(Vector3::dot(back, d)), 1.0, 1e-9);
        }
    }
    // 300 draws over 10 seeds, of which more than 50 must give a point.
    EXPECT_GT(checked, 50);
}

// plane_frame takes its auxiliary axis from x, up to and including x = 0.9, and from y beyond
// that; a zero input gives a zero frame rather than NaNs.
TEST(ModeSurfaceDirections, AuxiliaryAxisSwitchesAboveNineTenthsAndZeroStaysZero)
{
    // r is chosen so that (0.9, r, r) is a unit vector: 0.81 + 2 × 0.095 = 1.
    const double r = std::sqrt(1.0 - 0.81) / std::sqrt(2.0);
    const PlaneFrame at = plane_frame(Eigen::Vector3d(0.9, r, r));
    EXPECT_EQ(at.u.x(), 0.0); // d × (1, 0, 0)
    const PlaneFrame above = plane_frame(Eigen::Vector3d(0.9000001, r, r));
    EXPECT_EQ(above.u.y(), 0.0); // d × (0, 1, 0)
    const PlaneFrame zero = plane_frame(Eigen::Vector3d::Zero());
    EXPECT_EQ(zero.u, Eigen::Vector3d::Zero());
    EXPECT_EQ(zero.w, Eigen::Vector3d::Zero());

    RandomTetCase c(5);
    const ModeSurfaceTracer tracer = c.tracer(0.3);
    Eigen::Vector4d w;
    // The return value is ignored; the check only requires that a zero direction produce finite
    // weights.
    tracer.weights_of_direction(0, Vector3(), 0.3, w);
    EXPECT_TRUE(w.allFinite());
}

// The normal must be the normalised gradient of the mode field at the point, estimated here by
// central differences with h = 1e-6.
TEST(ModeSurfaceDirections, NormalFollowsTheModeGradient)
{
    int checked = 0;
    for (unsigned seed = 31; seed <= 40; ++seed) {
        RandomTetCase c(seed);
        const double m = c.mode();
        // The tracer is built for the same mode m that is queried, because surface_normal takes no
        // mode argument.
        const ModeSurfaceTracer tracer = c.tracer(m);
        for (int k = 0; k < 20; ++k) {
            const Vector3 d = c.direction();
            Vector3 p;
            if (!tracer.eval_param_point(0, d, m, p))
                continue;
            ++checked;
            Eigen::Vector3d gradient;
            const double h = 1e-6;
            for (int i = 0; i < 3; ++i) {
                const Eigen::Vector3d step = h * Eigen::Vector3d::Unit(i);
                gradient(i) = (mode_of_tensor(tensorAt(tracer, toEigen(p) + step)) -
                               mode_of_tensor(tensorAt(tracer, toEigen(p) - step))) /
                              (2 * h);
            }
            const Vector3 n = tracer.surface_normal(0, d);
            EXPECT_NEAR(n.length(), 1.0, 1e-12);
            EXPECT_NEAR(Vector3::dot(n, fromEigen(gradient.normalized())), 1.0, 1e-6);
            // Scaling d by 3.5 must leave the normal unchanged, so only its direction matters.
            const Vector3 longer = tracer.surface_normal(0, d * 3.5);
            EXPECT_NEAR((longer - n).length(), 0.0, 1e-12);
            Eigen::Vector4d w;
            // eval_param_point already succeeded for (d, m), so the weights for the same pair are
            // required to exist.
            ASSERT_TRUE(tracer.weights_of_direction(0, d, m, w));
            EXPECT_NEAR((tracer.normal_at_weights(0, w) - n).length(), 0.0, 1e-9);
        }
    }
    EXPECT_GT(checked, 30);
}

// Pairs of directions with x = 0.9 ± 1e-12 straddle the axis switch; r² = 0.19 keeps them unit
// length, and φ walks the circle in steps of 0.1 rad.
TEST(ModeSurfaceDirections, NormalAndPointAreContinuousAcrossTheAxisSwitch)
{
    RandomTetCase c(41);
    const ModeSurfaceTracer tracer = c.tracer(-0.3);
    int checked = 0;
    // The loop stops after 10 usable pairs, and at least 4 of its 60 angles must give points on
    // both sides.
    for (int k = 0; k < 60 && checked < 10; ++k) {
        const double phi = 0.1 * k;
        const double r = std::sqrt(1.0 - 0.81);
        const Vector3 below(0.9 - 1e-12, r * std::cos(phi), r * std::sin(phi));
        const Vector3 above(0.9 + 1e-12, r * std::cos(phi), r * std::sin(phi));
        Vector3 p, q;
        if (!tracer.eval_param_point(0, below, -0.3, p) || !tracer.eval_param_point(0, above, -0.3, q))
            continue;
        ++checked;
        EXPECT_NEAR((p - q).length(), 0.0, 1e-9);
        EXPECT_NEAR((tracer.surface_normal(0, below) - tracer.surface_normal(0, above)).length(), 0.0, 1e-9);
    }
    EXPECT_GT(checked, 3);
}

// Spreads face-barycentric b onto the tetrahedron's four slots by finding each face vertex in
// tet.vertices, leaving zero at the opposite vertex; a face on tet vertices 1, 2, 3 gives w = (0,
// 0.2, 0.5, 0.3).
TEST(ModeSurfaceDirections, FacePointNormalIsTheNormalOfItsTetrahedronWeights)
{
    RandomTetCase c(42);
    const ModeSurfaceTracer tracer = c.tracer(0.3);
    const MeshTetRecord& tet = c.mesh.tets[0];
    for (int k = 0; k < 4; ++k) {
        const int face = tet.faces[k];
        const Eigen::Vector3d b(0.2, 0.5, 0.3);
        Eigen::Vector4d w = Eigen::Vector4d::Zero();
        for (int j = 0; j < 3; ++j) {
            const int v = c.mesh.faces[face].vertices[j];
            w(std::find(tet.vertices.begin(), tet.vertices.end(), v) - tet.vertices.begin()) = b(j);
        }
        EXPECT_NEAR((tracer.normal_at_face_point(0, face, b) - tracer.normal_at_weights(0, w)).length(), 0.0, 1e-12);
    }
}

// A direction is in the complex region exactly when the restriction of N, rotated by β, has a
// negative discriminant tr² − 4 det.
TEST(ModeSurfaceDirections, ComplexRegionIsWhereTheRotatedRestrictionHasComplexEigenvalues)
{
    // cos² of the mode angle is the same for m and −m.
    for (double m : {0.5, -0.5})
        EXPECT_NEAR(std::pow(std::cos(mode_angle(m)), 2), 0.906726, 1e-6);
    int inside = 0, outside = 0;
    for (unsigned seed = 51; seed <= 55; ++seed) {
        RandomTetCase c(seed);
        const double m = c.mode();
        const ModeSurfaceTracer tracer = c.tracer(m);
        for (int k = 0; k < 400; ++k) {
            const Vector3 d = c.direction();
            const Eigen::Matrix2d H =
                rotation2(tracer.beta) * plane_restriction(toEigen(d), tracer.tet_infos[0].normal_tensor).M;
            const double disc = H.trace() * H.trace() - 4.0 * H.determinant();
            // Near-zero discriminants are skipped, because rounding could put them on either side.
            if (std::abs(disc) < 1e-12)
                continue;
            // The direction is doubled to check that the region test depends only on the
            // direction.
            EXPECT_EQ(tracer.in_complex_region(0, d * 2.0), disc < 0.0);
            ++(disc < 0.0 ? inside : outside);
        }
    }
    EXPECT_GT(inside, 30);
    EXPECT_GT(outside, 100);
}

// Bisects between a complex and a real direction to reach the boundary, then checks the boundary
// conic, the boundary weights and point, that the two sheets join there, and the boundary normal.
TEST(ModeSurfaceDirections, BoundaryWeightsGiveThePointWhereTheSheetsMeet)
{
    int checked = 0;
    for (unsigned seed = 61; seed <= 70; ++seed) {
        RandomTetCase c(seed);
        // Large modes have large complex regions.
        const double m = (seed % 2 ? 1.0 : -1.0) * (0.6 + 0.035 * (seed % 10));
        const ModeSurfaceTracer tracer = c.tracer(m);
        const Eigen::Matrix3d& N = tracer.tet_infos[0].normal_tensor;
        // The cap rises by 4 per seed, so each seed adds at most 4 checked boundary points.
        for (int k = 0; k < 400 && checked < 4 * int(seed - 60); ++k) {
            Vector3 in = c.direction(), out = c.direction();
            // Only pairs with in complex and out real are used.
            if (!tracer.in_complex_region(0, in) || tracer.in_complex_region(0, out))
                continue;
            // To about 1e-12 rad, still on the real side.
            for (int i = 0; i < 40; ++i) {
                const Vector3 mid = (in + out).normalized();
                (tracer.in_complex_region(0, mid) ? in : out) = mid;
            }
            ++checked;
            // The complex boundary is the conic pᵀN²p = (cos²β/4)(pᵀNp)² + ‖N‖²/2.
            const Eigen::Vector3d p = toEigen(out);
            const double cos2 = std::pow(std::cos(tracer.beta), 2);
            // The tolerance is relative to ‖N‖², so it scales with the tensor's size.
            EXPECT_NEAR(p.dot(N * N * p), cos2 / 4.0 * std::pow(p.dot(N * p), 2) + N.squaredNorm() / 2.0,
                        1e-9 * N.squaredNorm());
            const Eigen::Vector4d w = tracer.boundary_weights_of_direction(0, out);
            const Eigen::Matrix3d T = tensorOfWeights(tracer, w);
            EXPECT_NEAR(mode_of_tensor(T), m, 1e-9);
            EXPECT_NEAR(middleAlignment(T, out), 1.0, 1e-9);
            // Both sheets of the real side end there.
            for (const Vector3& sheet : {out, -out}) {
                Eigen::Vector4d ws;
                ASSERT_TRUE(tracer.weights_of_direction(0, sheet, m, ws));
                // The tolerance is loose because out is only near the boundary, not on it.
                EXPECT_NEAR((ws - w).norm(), 0.0, 1e-4 * w.norm());
            }
            Vector3 point;
            // The point is reported only when the weight sum is positive.
            EXPECT_EQ(tracer.boundary_point_of_direction(0, out, point), w.sum() > 0.0);
            // The boundary point is the tetrahedron's corners combined with w rescaled to sum to
            // one.
            EXPECT_NEAR((point - fromEigen(tracer.get_tet_points(tracer.tets[0]).transpose() * (w / w.sum()))).length(),
                        0.0, 1e-12);
            const Vector3 n = tracer.complex_boundary_normal(0, out);
            EXPECT_NEAR((n - tracer.normal_at_weights(0, w)).length(), 0.0, 1e-9);
        }
    }
    EXPECT_GT(checked, 20);
}

TEST(ModeSurfaceParams, WeightNormalisation)
{
    // Each weight is divided by the sum: 1 and 3 over 4 give 0.25 and 0.75.
    EXPECT_EQ(normalize_weights2(1, 3), Eigen::Vector2d(0.25, 0.75));
    EXPECT_EQ(normalize_weights3(1, 1, 2), Eigen::Vector3d(0.25, 0.25, 0.5));
    // The weights sum to zero, so the division gives non-finite entries.
    EXPECT_FALSE(normalize_weights2(1, -1).allFinite());
}

// At a corner the weights are a unit vector, so the parametrised direction must equal the oriented
// middle eigenvector of that vertex's own tensor exactly.
TEST(ModeSurfaceParams, TensorAtAVertexIsThatVertexTensor)
{
    std::mt19937 random(7);
    const ModeMesh mesh = singleTet(
        unitTetCorners(), {randomTensor(random), randomTensor(random), randomTensor(random), randomTensor(random)});
    const ModeSurfaceTracer tracer(mesh.vertices, mesh.faces, mesh.tets, 4, 0, 0.4, true, false);
    for (int k = 0; k < 4; ++k) {
        const Vector3 expected =
            oriented_medium_eigenvector(mesh.vertices[k].coeffs, 0.4, tracer.tet_infos[0].normal_tensor);
        EXPECT_EQ(tracer.eval_param_tensor(0, mesh.vertices[k].position, 0.4), expected);
        EXPECT_NEAR(middleAlignment(QuonMath::tensor5_to_matrix(mesh.vertices[k].coeffs), expected), 1.0, 1e-12);
    }
}
