// Matrix33::symmetricEigen against an iterative solver in extended precision, on the inputs where
// a closed form loses digits: repeated and near-repeated eigenvalues, wide spreads, extreme scales.

#include "math/Matrix33.h"

#include <Eigen/Eigenvalues>
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <random>
#include <string>
#include <vector>

using QuonMath::Matrix33;
using QuonMath::Vector3;

namespace {

using Matrix3l = Eigen::Matrix<long double, 3, 3>;
using Vector3l = Eigen::Matrix<long double, 3, 1>;

// The standard backward-error bound of a symmetric eigen-solver, 30·n ulps of the norm (n = 3),
// for eigenvalues, residuals and orthogonality; eigenvectors within that over the gap.
constexpr long double boundFactor = 30.0L * 3.0L * DBL_EPSILON;

Matrix3l toLong(const Matrix33& m)
{
    Matrix3l r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r(i, j) = m.at(i, j);
    return r;
}

// Checks every bound of the decomposition of `tensor` against the extended-precision reference.
testing::AssertionResult withinStandardBounds(const Matrix33& tensor)
{
    Vector3 values;
    Matrix33 vectors;
    tensor.symmetricEigen(values, vectors);

    const Matrix3l a = toLong(tensor);
    const Eigen::SelfAdjointEigenSolver<Matrix3l> reference(a);
    const long double norm = a.norm();
    const long double valueBound = boundFactor * norm;
    for (int i = 0; i < 3; ++i) {
        const Vector3l v(vectors.at(0, i), vectors.at(1, i), vectors.at(2, i));
        const long double expected = reference.eigenvalues()(i);
        if (!(std::fabs(values[i] - expected) <= valueBound))
            return testing::AssertionFailure() << "eigenvalue " << i << " is " << values[i] << ", reference "
                                               << static_cast<double>(expected);
        const long double residual = (a * v - values[i] * v).norm();
        if (!(residual <= valueBound))
            return testing::AssertionFailure() << "residual " << static_cast<double>(residual) << " of pair " << i;
        for (int j = 0; j <= i; ++j) {
            const Vector3l u(vectors.at(0, j), vectors.at(1, j), vectors.at(2, j));
            const long double departure = std::fabs(u.dot(v) - (i == j ? 1.0L : 0.0L));
            if (!(departure <= boundFactor))
                return testing::AssertionFailure() << "vectors " << j << ", " << i << " depart from orthonormal by "
                                                   << static_cast<double>(departure);
        }
        long double gap = INFINITY;
        for (int j = 0; j < 3; ++j)
            if (j != i)
                gap = std::min(gap, std::fabs(reference.eigenvalues()(j) - expected));
        if (gap > 0) {
            const Vector3l r = reference.eigenvectors().col(i);
            const long double sine = (v - v.dot(r) * r).norm();
            if (!(sine <= valueBound / gap))
                return testing::AssertionFailure() << "eigenvector " << i << " is off by "
                                                   << static_cast<double>(sine) << " at gap "
                                                   << static_cast<double>(gap);
        }
    }
    return testing::AssertionSuccess();
}

// Q·diag(l0, l1, l2)·Qᵀ for the rotation Q of a random unit quaternion.
Matrix33 rotatedDiagonal(double l0, double l1, double l2, std::mt19937& rng)
{
    std::normal_distribution<double> normal;
    Eigen::Quaterniond q(normal(rng), normal(rng), normal(rng), normal(rng));
    q.normalize();
    const Eigen::Matrix3d Q = q.toRotationMatrix();
    const Eigen::Matrix3d t = Q * Eigen::Vector3d(l0, l1, l2).asDiagonal() * Q.transpose();
    // Symmetric to the last bit: the upper triangle is what the solver reads.
    return {t(0, 0), t(0, 1), t(0, 2), t(0, 1), t(1, 1), t(1, 2), t(0, 2), t(1, 2), t(2, 2)};
}

struct HardCase {
    std::string name;
    Matrix33 tensor;
};

std::vector<HardCase> hardCases()
{
    std::mt19937 rng(12);
    std::uniform_real_distribution<double> entry(-1.0, 1.0);
    const Matrix33 random(0.3, -0.7, 0.2, -0.7, 0.9, 0.4, 0.2, 0.4, -0.5);
    return {
        {"DoubleZero", Matrix33::diagonal(0, 0, 1)},
        {"WideSpread", rotatedDiagonal(1e8, 1, 1e-8, rng)},
        {"NearRepeated1e-3", rotatedDiagonal(1, 1 + 1e-3, 2, rng)},
        {"NearRepeated1e-8", rotatedDiagonal(-1, -1 - 1e-8, 1, rng)},
        {"NearRepeated1e-15", rotatedDiagonal(1, 1 + 1e-15, -3, rng)},
        {"Repeated", rotatedDiagonal(2, 2, -1, rng)},
        {"RepeatedSmallPair", rotatedDiagonal(1e-9, 1e-9, 1, rng)},
        {"NearTriple", Matrix33::identity() + random * 1e-10},
        {"TripleRotated", rotatedDiagonal(5, 5, 5, rng)},
        {"Traceless", rotatedDiagonal(1, 1, -2, rng)},
        // Evenly spaced: the traceless part has determinant 0, the end of the cubic's range.
        {"EvenlySpaced", rotatedDiagonal(-1, 0.5, 2, rng)},
        {"Random", random},
        {"Zero", Matrix33()},
    };
}

} // namespace

TEST(SymmetricEigenAccuracy, HardCasesAtEveryScaleMeetTheStandardBounds)
{
    for (const HardCase& c : hardCases())
        for (const double scale : {1.0, 1e150, 1e-150})
            EXPECT_TRUE(withinStandardBounds(c.tensor * scale)) << c.name << " scaled by " << scale;
}

// Two eigenvalues 1e-16 to 1e-2 apart (relative), random frames and scales 1e-200 to 1e200.
TEST(SymmetricEigenAccuracy, RandomNearRepeatedTensorsMeetTheStandardBounds)
{
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::uniform_real_distribution<double> gapExponent(-16.0, -2.0);
    std::uniform_real_distribution<double> scaleExponent(-200.0, 200.0);
    for (int trial = 0; trial < 3000; ++trial) {
        const double l = unit(rng);
        const double scale = std::pow(10.0, scaleExponent(rng));
        const Matrix33 tensor =
            rotatedDiagonal(l * scale, (l + std::pow(10.0, gapExponent(rng))) * scale, unit(rng) * scale, rng);
        ASSERT_TRUE(withinStandardBounds(tensor)) << "trial " << trial;
    }
}

// Exactly representable tensors with repeated eigenvalues come back exact, with exact axes.
TEST(SymmetricEigenAccuracy, RepeatedEigenvaluesOfDiagonalTensorsAreExact)
{
    const Matrix33 tensors[] = {Matrix33::diagonal(0, 0, 1), Matrix33::diagonal(0.1, 0.1, 0.1),
                                Matrix33::diagonal(-3, 7, -3), Matrix33::diagonal(1e-310, 2e-310, 1e-310)};
    for (const Matrix33& t : tensors) {
        double sorted[3] = {t.m00, t.m11, t.m22};
        std::sort(sorted, sorted + 3);
        Vector3 values;
        Matrix33 vectors;
        t.symmetricEigen(values, vectors);
        for (int j = 0; j < 3; ++j) {
            EXPECT_EQ(values[j], sorted[j]) << t.m00 << " " << t.m11 << " " << t.m22;
            const Vector3 column(vectors.at(0, j), vectors.at(1, j), vectors.at(2, j));
            EXPECT_EQ(std::fabs(column.x) + std::fabs(column.y) + std::fabs(column.z), 1.0);
            EXPECT_EQ(t * column, values[j] * column);
        }
    }
}
