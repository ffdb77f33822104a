#include "neutral_tracer/ConicPencils.h"

#include "neutral_tracer/RotatedEigenframe.h"

#include <gtest/gtest.h>

#include <Eigen/Eigenvalues>

#include <cmath>
#include <complex>
#include <limits>
#include <string>

namespace {

using Complex = std::complex<double>;

bool isReal(const Eigen::Vector3cd& p)
{
    return p(0).imag() == 0.0 && p(1).imag() == 0.0 && p(2).imag() == 0.0;
}

// Both forms vanish at every point, relative to the point's length and the matrices' scale.
void expectCommonZeros(const Eigen::Matrix3d& A, const Eigen::Matrix3d& B, const ComplexPoints4& points)
{
    for (const Eigen::Vector3cd& p : points) {
        ASSERT_GT(p.norm(), 0.0);
        const Eigen::Vector3cd u = p / p.norm();
        EXPECT_LT(std::abs(Complex(u.transpose() * A.cast<Complex>() * u)), 1e-12 * A.norm());
        EXPECT_LT(std::abs(Complex(u.transpose() * B.cast<Complex>() * u)), 1e-12 * B.norm());
    }
}

} // namespace

TEST(ConicPencil, FourRealPointsComeOutExactlyReal)
{
    const Eigen::Matrix3d A = Eigen::Vector3d(1, -1, 0).asDiagonal(), B = Eigen::Vector3d(1, 1, -2).asDiagonal();
    ComplexPoints4 points;
    ASSERT_TRUE(qz_pencil_eigen(A, B, points));
    expectCommonZeros(A, B, points);
    int signs = 0;
    for (const Eigen::Vector3cd& p : points) {
        ASSERT_TRUE(isReal(p));
        const Eigen::Vector3d r = p.real() / p(2).real();
        EXPECT_NEAR(std::abs(r(0)), 1.0, 1e-14);
        EXPECT_NEAR(std::abs(r(1)), 1.0, 1e-14);
        signs |= 1 << ((r(0) > 0) + 2 * (r(1) > 0));
    }
    EXPECT_EQ(signs, 15) << "all four sign pairs (±1, ±1, 1)";
    // S(1, 0) = 0 here, so the first pair (1, 1) gives D = A − B = diag(0, −2, 2): the lines y = ±z
    // through (1, 0, 0), each holding one pair of outputs.
    const auto slope = [&](int i) { return points[i](1).real() / points[i](2).real(); };
    EXPECT_DOUBLE_EQ(slope(0), slope(1));
    EXPECT_DOUBLE_EQ(slope(2), slope(3));
    EXPECT_DOUBLE_EQ(slope(0), -slope(2));
}

TEST(ConicPencil, RandomTracelessPencilsGiveCommonZeros)
{
    srand(5);
    for (int n = 0; n < 50; ++n) {
        Eigen::Matrix3d A = Eigen::Matrix3d::Random(), B = Eigen::Matrix3d::Random();
        A = (A + A.transpose()).eval();
        B = (B + B.transpose()).eval();
        A -= Eigen::Matrix3d::Identity() * A.trace() / 3.0;
        B -= Eigen::Matrix3d::Identity() * B.trace() / 3.0;
        ComplexPoints4 points;
        ASSERT_TRUE(qz_pencil_eigen(A, B, points));
        expectCommonZeros(A, B, points);
        // A traceless pencil's singular member is two real orthogonal lines; at least one of them
        // meets the other conic in real points.
        EXPECT_TRUE((isReal(points[0]) && isReal(points[1])) || (isReal(points[2]) && isReal(points[3]))) << n;
    }
}

TEST(ConicPencil, ConicsWithoutRealCommonPointGiveConjugatePairs)
{
    // Two concentric circles, x² + y² = z² and x² + y² = 4z².
    const Eigen::Matrix3d A = Eigen::Vector3d(1, 1, -1).asDiagonal(), B = Eigen::Vector3d(1, 1, -4).asDiagonal();
    ComplexPoints4 points;
    ASSERT_TRUE(qz_pencil_eigen(A, B, points));
    expectCommonZeros(A, B, points);
    for (int pair = 0; pair < 2; ++pair) {
        const Eigen::Vector3cd& p = points[2 * pair];
        const Eigen::Vector3cd& q = points[2 * pair + 1];
        EXPECT_FALSE(isReal(p));
        EXPECT_FALSE(isReal(q));
        // q = c · conj(p) for one complex c.
        int at = 0;
        for (int i = 1; i < 3; ++i)
            if (std::abs(p(i)) > std::abs(p(at)))
                at = i;
        const Complex c = q(at) / std::conj(p(at));
        EXPECT_LT((q - c * p.conjugate()).norm(), 1e-12 * q.norm());
    }
}

TEST(ConicPencil, SingularMembersOfTheOtherPivotsGiveCommonZeros)
{
    Eigen::Matrix3d A, B;
    // A complex pair of generalized eigenvalues (the 2×2 block of S comes first, S(1, 0) ≠ 0), the
    // real one at infinity: the last pair, D = B.
    A << 2, 0, 0, 0, -1, 0, 0, 0, -1;
    B << 0, 1, 0, 1, 0, 0, 0, 0, 0;
    ComplexPoints4 points;
    ASSERT_TRUE(qz_pencil_eigen(A, B, points));
    expectCommonZeros(A, B, points);
    // T(0,0) = S(0,0) = 0: (d, e) = (1, 0), the member is A itself (y = ±z); both forms vanish only
    // on (1, 0, 0).
    A = Eigen::Vector3d(0, 1, -1).asDiagonal();
    B = Eigen::Vector3d(0, 1, 1).asDiagonal();
    ASSERT_TRUE(qz_pencil_eigen(A, B, points));
    for (const Eigen::Vector3cd& p : points) {
        ASSERT_TRUE(isReal(p));
        EXPECT_GT(std::abs(p(0).real()), 0.0);
        EXPECT_EQ(p(1).real(), 0.0);
        EXPECT_EQ(p(2).real(), 0.0);
    }
}

TEST(ConicPencil, FailedDecompositionIsReportedAndGivesNoPoints)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    ComplexPoints4 points;
    points.fill(Eigen::Vector3cd::Constant(Complex(7.0, 7.0)));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(qz_pencil_eigen(Eigen::Matrix3d::Constant(nan), Eigen::Matrix3d::Identity(), points));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Could not preform QZ decomposition.\n");
    // The program goes on, and the next pencil is solved.
    EXPECT_TRUE(qz_pencil_eigen(Eigen::Vector3d(1, -1, 0).asDiagonal(), Eigen::Vector3d(1, 1, -2).asDiagonal(), points));
}

TEST(HalfTurnFrame, ResultIsOneOrTwoAndTiesGiveOne)
{
    srand(11);
    int seen[3] = {0, 0, 0};
    for (int n = 0; n < 40; ++n) {
        const int turns = sample_frame_half_turn(Eigen::Matrix<double, 5, 3>::Random());
        ASSERT_TRUE(turns == 1 || turns == 2) << n;
        ++seen[turns];
    }
    EXPECT_GT(seen[1], 0);
    EXPECT_GT(seen[2], 0);
    // The span of the first three axes: the complement starts at the dual of e3, diag(−1, 2, −1)/3,
    // whose two lower eigenvalues are equal, so both branches start on one vector and end on one
    // pair ±c: the straight and swapped pairings are equally close, and the tie gives 1.
    EXPECT_EQ(sample_frame_half_turn(Eigen::Matrix<double, 5, 3>::Identity()), 1);
}

TEST(RotatedEigenframe, BranchesAreUnitAndContinuous)
{
    Eigen::Matrix<double, 5, 2> N;
    N << 1, 0, 0, 1, 0, 0, 0.3, 0, 0, 0.5;
    Eigen::Quaterniond running = Eigen::Quaterniond::Identity();
    auto previous = eval_rotated_eigenframe(N, 0.0, running);
    for (int i = 1; i <= 200; ++i) {
        const auto frame = eval_rotated_eigenframe(N, i * 0.01, running);
        EXPECT_NEAR(frame.first.norm(), 1.0, 1e-12);
        EXPECT_NEAR(frame.second.norm(), 1.0, 1e-12);
        EXPECT_NEAR(running.norm(), 1.0, 1e-12);
        EXPECT_LT((frame.first - previous.first).norm(), 0.1) << i;
        EXPECT_LT((frame.second - previous.second).norm(), 0.1) << i;
        // The branches are the normals of the planes on which the traceless tensor restricts to its
        // middle eigenvalue times the identity, so f·S·f = tr S − 2μ1 = −2μ1.
        const QuonMath::Vector5d x = std::cos(i * 0.01) * N.col(0) + std::sin(i * 0.01) * N.col(1);
        const Eigen::Matrix3d S = dual_tensor_matrix(x);
        const double mu1 = Eigen::SelfAdjointEigenSolver<Eigen::Matrix3d>(S).eigenvalues()(1);
        EXPECT_NEAR(frame.first.dot(S * frame.first), -2.0 * mu1, 1e-12);
        EXPECT_NEAR(frame.second.dot(S * frame.second), -2.0 * mu1, 1e-12);
        previous = frame;
    }
}
