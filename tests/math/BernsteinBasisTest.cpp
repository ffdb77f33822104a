/*
 * Checks BernsteinBasis(degree, dimension) on edge, triangle and tetrahedron. It checks how many
 * functions there are, the order of the multi-indices, the multinomial coefficients, the domain
 * points and which function belongs to each vertex. It also checks the step from point values to
 * control values, both as the dense valueToControl matrix and through applySparse. evaluateBasis
 * rebuilds each polynomial from the coefficients and multi-indices alone, so the control values
 * are checked by interpolating the original point values.
 */
#include "math/BernsteinBasis.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace QuonMath;

namespace {

// Σ_i control[i]·B_i(λ) at a barycentric point.
double evaluateBasis(const BernsteinBasis& basis, const std::vector<double>& control, const std::vector<double>& lambda)
{
    // Each term is coefficient · Π λ_j^α_j; for the cubic edge, index {1, 2} at λ = (1/3, 2/3)
    // gives 3 · (1/3) · (4/9) = 4/9.
    double sum = 0.0;
    for (int i = 0; i < basis.count; ++i) {
        double b = basis.coefficients[i];
        for (int j = 0; j < basis.nvars; ++j)
            b *= std::pow(lambda[j], basis.multiIndices[i][j]);
        sum += control[i] * b;
    }
    return sum;
}

} // namespace

TEST(BernsteinBasis, CubicEdge)
{
    const BernsteinBasis basis(3, 1);
    EXPECT_EQ(basis.count, 4);
    EXPECT_EQ(basis.nvars, 2);
    // Indices run lexicographically with the first coordinate slowest, and domain point i is
    // multi-index i divided by the degree.
    EXPECT_EQ(basis.multiIndices, (std::vector<std::vector<int>>{{0, 3}, {1, 2}, {2, 1}, {3, 0}}));
    EXPECT_EQ(basis.coefficients, (std::vector<double>{1, 3, 3, 1}));
    const std::vector<std::vector<double>> points = {{0, 1}, {1.0 / 3, 2.0 / 3}, {2.0 / 3, 1.0 / 3}, {1, 0}};
    EXPECT_EQ(basis.domainPoints, points);
    // For each vertex, the index of the one function that is 1 there: vertex 0 (λ = (1, 0)) has
    // {3, 0} at index 3, and vertex 1 has {0, 3} at index 0.
    EXPECT_EQ(basis.vertexFunctions, (std::vector<int>{3, 0}));
    const double ones[4] = {1, 1, 1, 1};
    double control[4] = {};
    // Constant values of 1 must give control values of 1, since the cubic basis sums to one.
    basis.applySparse(ones, control);
    for (const double c : control)
        EXPECT_NEAR(c, 1.0, 1e-12);
}

TEST(BernsteinBasis, CubicTriangleOrderAndCoefficients)
{
    const BernsteinBasis basis(3, 2);
    EXPECT_EQ(basis.count, 10);
    const std::vector<std::vector<int>> order = {{0, 0, 3}, {0, 1, 2}, {0, 2, 1}, {0, 3, 0}, {1, 0, 2},
                                                 {1, 1, 1}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}, {3, 0, 0}};
    EXPECT_EQ(basis.multiIndices, order);
    EXPECT_EQ(basis.coefficients, (std::vector<double>{1, 3, 3, 1, 3, 6, 3, 3, 3, 1}));
    EXPECT_EQ(basis.vertexFunctions, (std::vector<int>{9, 3, 0}));
    // The factorial table reaches at least index 12, and 12! still fits in 32 bits.
    EXPECT_EQ(basis.factorials[12], 479001600);
}

TEST(BernsteinBasis, LinearBasesAreTheIdentity)
{
    for (const int dimension : {1, 2, 3}) {
        const BernsteinBasis basis(1, dimension);
        const int N = dimension + 1;
        ASSERT_EQ(basis.count, N);
        for (int r = 0; r < N; ++r)
            for (int c = 0; c < N; ++c)
                EXPECT_NEAR(basis.valueToControl[r * N + c], r == c ? 1.0 : 0.0, 1e-15);
        // This fixes the sparse layout of the identity: N + 1 index entries, each equal to N + 1,
        // and N + 1 stored values.
        EXPECT_EQ(basis.sparseIndex, std::vector<int32_t>(N + 1, N + 1));
        EXPECT_EQ(basis.sparseValues.size(), static_cast<size_t>(N + 1));
        const std::vector<double> values = {3, -1, 2.5, 7};
        std::vector<double> control(N);
        basis.applySparse(values.data(), control.data());
        for (int i = 0; i < N; ++i)
            EXPECT_NEAR(control[i], values[i], 1e-15);
    }
}

// For edge, triangle and tetrahedron: the control values interpolate the given point values,
// the sparse form agrees with the dense matrix, and the coefficients are a partition of unity.
TEST(BernsteinBasis, CubicInterpolationOnEverySimplex)
{
    struct Case {
        int dimension, count;
    };
    for (const Case& c : {Case{1, 4}, Case{2, 10}, Case{3, 20}}) {
        const BernsteinBasis basis(3, c.dimension);
        ASSERT_EQ(basis.count, c.count);
        ASSERT_EQ(basis.sparseIndex[0], c.count + 1);
        EXPECT_EQ(basis.sparseValues[c.count], -1.0);
        double coefficientSum = 0.0;
        for (const double k : basis.coefficients)
            coefficientSum += k;
        // The multinomial coefficients of degree 3 sum to (dimension + 1)³; for the edge, 1 + 3 +
        // 3 + 1 = 8 = 2³.
        EXPECT_EQ(coefficientSum, std::pow(c.dimension + 1, 3));

        std::vector<double> values(c.count), control(c.count);
        for (int i = 0; i < c.count; ++i) {
            const std::vector<double>& p = basis.domainPoints[i];
            double sum = 0.0;
            for (int j = 0; j < basis.nvars; ++j)
                sum += p[j];
            EXPECT_NEAR(sum, 1.0, 1e-15);
            // A smooth function that is not a polynomial, so the control values differ from the
            // point values.
            values[i] = std::sin(1.0 + 2.0 * p[0]) + p[basis.nvars - 1] * p[0];
        }
        basis.applySparse(values.data(), control.data());
        for (int i = 0; i < c.count; ++i) {
            double dense = 0.0;
            for (int k = 0; k < c.count; ++k)
                dense += basis.valueToControl[i * c.count + k] * values[k];
            // Dropped entries are below 1e-12 each.
            EXPECT_NEAR(control[i], dense, 1e-10);
            // Evaluating the control values at their own domain point must return that point's
            // value.
            EXPECT_NEAR(evaluateBasis(basis, control, basis.domainPoints[i]), values[i], 1e-10);
        }
    }
}
