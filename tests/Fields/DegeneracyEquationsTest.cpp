/*
 * Checks the degeneracy equations of symmetric 3×3 tensors against independent references built
 * here. The traceless discriminant is compared with the product of squared eigenvalue gaps of
 * randomly rotated diagonal matrices. The degeneracy functions and polynomials must vanish at a
 * repeated eigenvalue, and the Jacobian and discriminant Hessian must match central differences.
 * The Gauss–Newton search for a degenerate point on the plane C0 + s·Cu + t·Cv must give a zero
 * step from a degenerate start, converge on a plane with one degenerate point, and leave s and t
 * untouched when it fails. RKNewtonRhap::derivs must hand back the same step, or zero with a
 * console message.
 */
#include "Fields/DegeneracyEquations.h"
#include "Fields/RKNewtonRhap.h"
#include "support/ConsoleCapture.h"
#include "math/Quaternion.h"

#include <Eigen/Geometry>

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using QuonMath::Matrix33;
using QuonMath::Vector2;

namespace {
// A random rotation times diag(l0, l1, l2) times its transpose.
Matrix33 rotated(double l0, double l1, double l2, std::mt19937& rng)
{
    // Normalising a quaternion of four independent standard normal draws gives a uniformly
    // distributed rotation, so every call yields a fresh orientation with the same eigenvalues.
    std::normal_distribution<double> n(0.0, 1.0);
    Eigen::Quaterniond q(n(rng), n(rng), n(rng), n(rng));
    q.normalize();
    const Eigen::Matrix3d R = q.toRotationMatrix();
    // R·diag(l0, l1, l2)·Rᵀ is symmetric with exactly the eigenvalues l0, l1, l2, so the expected
    // gaps are known without an eigen-solver.
    const Eigen::Matrix3d M = R * Eigen::Vector3d(l0, l1, l2).asDiagonal() * R.transpose();
    // Copied row by row, in the argument order the Matrix33 constructor takes elsewhere in this
    // file, for example diag(1, 1, −2).
    return {M(0, 0), M(0, 1), M(0, 2), M(1, 0), M(1, 1), M(1, 2), M(2, 0), M(2, 1), M(2, 2)};
}

// k walks the upper triangle in the order (0,0), (0,1), (0,2), (1,1), (1,2), (2,2), matching
// symmetricComponentCount. For example, k = 1 with delta h adds h to both m01 and m10, so the
// perturbed matrix stays symmetric.
Matrix33 withComponent(Matrix33 M, int k, double delta)
{
    // Each off-diagonal component is one variable: both mirror entries move.
    static constexpr int rows[6] = {0, 0, 0, 1, 1, 2}, cols[6] = {0, 1, 2, 1, 2, 2};
    M.at(rows[k], cols[k]) += delta;
    if (rows[k] != cols[k])
        M.at(cols[k], rows[k]) += delta;
    return M;
}

// Coefficients of the characteristic cubic λ³ − I1·λ² + I2·λ − I3 feed the standard cubic
// discriminant, which equals the product of squared eigenvalue differences. It does not assume a
// zero trace, so it can serve as the reference for the Hessian on general symmetric matrices. I2
// uses squared off-diagonals, which is only valid for symmetric input.
double fullDiscriminant(const Matrix33& M)
{
    const double I1 = M.m00 + M.m11 + M.m22;
    const double I2 = M.m00 * M.m11 + M.m00 * M.m22 + M.m11 * M.m22 - M.m01 * M.m01 - M.m02 * M.m02 - M.m12 * M.m12;
    const double I3 = M.determinant();
    return 18 * I1 * I2 * I3 - 4 * I1 * I1 * I1 * I3 + I1 * I1 * I2 * I2 - 4 * I2 * I2 * I2 - 27 * I3 * I3;
}
} // namespace

// Eigenvalues a, b and −a − b keep the trace zero. Their gaps are a − b, 2a + b and a + 2b; for a
// = 1, b = 0 the product of squares is 1·4·1 = 4.
TEST(DegeneracyEquations, DiscriminantIsTheProductOfSquaredEigenvalueGaps)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(-2.0, 2.0);
    for (int i = 0; i < 200; ++i) {
        const double a = u(rng), b = u(rng);
        const Matrix33 T = rotated(a, b, -a - b, rng);
        const double gaps = (a - b) * (a - b) * (2 * a + b) * (2 * a + b) * (a + 2 * b) * (a + 2 * b);
        // The discriminant is of degree six in the eigenvalues, so the tolerance grows with the
        // sixth power of their size.
        EXPECT_NEAR(tracelessDiscriminant(T), gaps, 1e-11 * std::pow(std::fabs(a) + std::fabs(b) + 1.0, 6));
        // The discriminant of a real symmetric matrix is a product of squares and so is never
        // negative; only rounding may push it slightly below zero.
        EXPECT_GE(tracelessDiscriminant(T), -1e-12);
    }
}

TEST(DegeneracyEquations, RepeatedEigenvaluesZeroEveryFunctionAndTheDiscriminant)
{
    std::mt19937 rng(11);
    for (int i = 0; i < 50; ++i) {
        // (1, 1, 2) has trace 4, so the degeneracy functions are expected to vanish even on
        // tensors that are not traceless. The discriminant and polynomials are checked only on the
        // traceless case below.
        for (const Matrix33& M : {rotated(1, 1, 2, rng), rotated(-1.0 / 3, -1.0 / 3, 2.0 / 3, rng)}) {
            for (double F : degeneracyFunctions(M))
                EXPECT_NEAR(F, 0.0, 1e-13);
        }
        const Matrix33 T = rotated(-1.0 / 3, -1.0 / 3, 2.0 / 3, rng);
        EXPECT_NEAR(tracelessDiscriminant(T), 0.0, 1e-14);
        for (int g = 0; g < degeneracyFunctionCount; ++g)
            EXPECT_NEAR(degeneracyPolynomial(g, T), 0.0, 1e-13) << g;
    }
    // A tensor with three distinct eigenvalues leaves some function and some polynomial non-zero.
    const Matrix33 distinct = rotated(1.0, 0.2, -1.2, rng);
    double largestF = 0.0, largestP = 0.0;
    for (double F : degeneracyFunctions(distinct))
        largestF = std::max(largestF, std::fabs(F));
    for (int g = 0; g < degeneracyFunctionCount; ++g)
        largestP = std::max(largestP, std::fabs(degeneracyPolynomial(g, distinct)));
    EXPECT_GT(largestF, 1e-3);
    EXPECT_GT(largestP, 1e-3);
}

TEST(DegeneracyEquations, JacobianAndHessianMatchCentralDifferences)
{
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    // Central differences with h = 1e-5 carry a truncation error near h² ≈ 1e-10, well inside the
    // 1e-8 Jacobian tolerance.
    const double h = 1e-5;
    for (int trial = 0; trial < 20; ++trial) {
        Matrix33 M;
        // Only the upper triangle is drawn and mirrored, so M is symmetric like every input the
        // equations expect.
        for (int r = 0; r < 3; ++r)
            for (int c = r; c < 3; ++c)
                M.at(r, c) = M.at(c, r) = u(rng);
        const DegeneracyJacobian J = degeneracyJacobian(M);
        const DiscriminantHessian H = discriminantHessian(M);
        for (int k = 0; k < symmetricComponentCount; ++k) {
            const DegeneracyValues up = degeneracyFunctions(withComponent(M, k, h));
            const DegeneracyValues down = degeneracyFunctions(withComponent(M, k, -h));
            for (int i = 0; i < degeneracyFunctionCount; ++i)
                EXPECT_NEAR(J[i][k], (up[i] - down[i]) / (2 * h), 1e-8) << i << "," << k;
            for (int l = 0; l < symmetricComponentCount; ++l) {
                // The four-point mixed difference (f(+,+) − f(+,−) − f(−,+) + f(−,−)) / 4h²
                // approximates ∂²Δ/∂k∂l. When k = l, it becomes a second difference with step 2h.
                const double fd = (fullDiscriminant(withComponent(withComponent(M, k, h), l, h)) -
                                   fullDiscriminant(withComponent(withComponent(M, k, h), l, -h)) -
                                   fullDiscriminant(withComponent(withComponent(M, k, -h), l, h)) +
                                   fullDiscriminant(withComponent(withComponent(M, k, -h), l, -h))) /
                                  (4 * h * h);
                // Dividing by h² = 1e-10 amplifies rounding to about 1e-6, hence the looser
                // relative tolerance of 1e-4.
                EXPECT_NEAR(H[k][l], fd, 1e-4 * (1.0 + std::fabs(fd))) << k << "," << l;
                // Exact equality requires the Hessian to be filled symmetrically, not just to
                // agree within rounding.
                EXPECT_EQ(H[k][l], H[l][k]);
            }
        }
    }
}

TEST(GaussNewtonDegenerate, AnAlreadyDegenerateStartGivesAZeroStepAndSucceedsInPlace)
{
    std::mt19937 rng(5);
    // A repeated eigenvalue −1/3 makes the base tensor degenerate already, whatever Cu and Cv are.
    const Matrix33 C0 = rotated(-1.0 / 3, -1.0 / 3, 2.0 / 3, rng);
    const Matrix33 Cu = rotated(0.3, -0.1, -0.2, rng), Cv = rotated(-0.25, 0.05, 0.2, rng);
    Vector2 step(0.0, 0.0);
    gaussNewtonStep(C0, Cu, Cv, step);
    EXPECT_LT(std::hypot(step.x, step.y), 1e-14);
    double s = 0.0, t = 0.0;
    // The return value 0 marks success. The arguments after s and t are the tolerance and the
    // longest step allowed.
    EXPECT_EQ(gaussNewtonDegenerate(C0, Cu, Cv, s, t, 1.0, 0.1), 0);
    EXPECT_LT(std::hypot(s, t), 1e-14);
}

TEST(GaussNewtonDegenerate, FindsTheDegeneratePointOfAPlane)
{
    // [[1 + s, t, 0], [t, 1 − s, 0], [0, 0, −2]] is degenerate only at s = t = 0 (nearby).
    const Matrix33 C0(1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, -2.0);
    // On this plane the eigenvalues are 1 ± √(s² + t²) and −2. They coincide at s = t = 0, and
    // again only at radius 3, far from the start at radius 0.05.
    const Matrix33 Cu = Matrix33::diagonal(1.0, -1.0, 0.0);
    const Matrix33 Cv(0.0, 1.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 0.0);
    for (double tolerance : {1.0, 1e-8}) {
        double s = 0.04, t = -0.03;
        // Both a loose and a tight tolerance must converge to the same point.
        ASSERT_EQ(gaussNewtonDegenerate(C0, Cu, Cv, s, t, tolerance, 0.1), 0);
        EXPECT_LT(std::hypot(s, t), 1e-3);
        EXPECT_LT(tracelessDiscriminant(C0 + Cu * s + Cv * t), tolerance * 1e-4);
    }
    // The longest step is a limit: from 0.5 away, steps of 1e-4 reach it only after 5000 of
    // the 1200 steps allowed, so the solve fails and leaves the start.
    double s = 0.3, t = 0.4;
    // A return value of 1 marks failure, and s and t must come back exactly as given.
    EXPECT_EQ(gaussNewtonDegenerate(C0, Cu, Cv, s, t, 1e-8, 1e-4), 1);
    EXPECT_EQ(s, 0.3);
    EXPECT_EQ(t, 0.4);
}

TEST(GaussNewtonDegenerate, AStalledCorrectionIsAFailureEvenAtToleranceOne)
{
    // Normalised tensors have Δ ≤ 0.5, so "Δ ≤ tolerance" would accept any stall at
    // tolerance 1. Here the plane has no direction that lowers Δ at all.
    const Matrix33 C0 = Matrix33::diagonal(1.0, 0.0, -1.0) * (1.0 / std::sqrt(2.0));
    // A default Matrix33 is the zero matrix, so Δ does not change with s or t at all.
    const Matrix33 none;
    // The eigenvalues ±1/√2 and 0 give squared gaps 0.5, 2 and 0.5, so Δ = 0.5: below 1, yet no
    // step can lower it.
    ASSERT_LE(tracelessDiscriminant(C0), 1.0);
    double s = 0.25, t = -0.5;
    EXPECT_EQ(gaussNewtonDegenerate(C0, none, none, s, t, 1.0, 0.1), 1);
    EXPECT_EQ(s, 0.25);
    EXPECT_EQ(t, -0.5);
}

TEST(RKNewtonRhap, DerivativeIsTheGaussNewtonStepOrZeroWithAMessage)
{
    RKNewtonRhap stepper(nullptr);
    stepper.coeffBase = Matrix33(1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, -2.0);
    stepper.coeffU = Matrix33::diagonal(1.0, -1.0, 0.0);
    stepper.coeffV = Matrix33(0.0, 1.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 0.0);
    const double y[3] = {0.0, 0.05, -0.02};
    // dydt is filled with 9 so the test sees that derivs overwrites both entries. y[1] and y[2]
    // carry s and t.
    double dydt[3] = {0.0, 9.0, 9.0};
    Vector2 step;
    // The reference step is taken at the tensor for s = 0.05 and t = −0.02, the same point derivs
    // is given.
    ASSERT_TRUE(gaussNewtonStep(stepper.coeffBase + stepper.coeffU * 0.05 + stepper.coeffV * -0.02, stepper.coeffU,
                                stepper.coeffV, step));
    stepper.derivs(0.0, y, dydt);
    // Exact equality requires derivs to compute the step in the same way as gaussNewtonStep, not
    // just approximately.
    EXPECT_EQ(dydt[1], step.x);
    EXPECT_EQ(dydt[2], step.y);
    // Without directions the normal matrix is singular.
    stepper.coeffU = stepper.coeffV = Matrix33();
    ConsoleCapture console;
    stepper.derivs(0.0, y, dydt);
    EXPECT_TRUE(console.contains("Error in newton rhapson!!"));
    EXPECT_EQ(dydt[1], 0.0);
    EXPECT_EQ(dydt[2], 0.0);
}
