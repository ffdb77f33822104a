/*
 * Tests the fixed-size 2x2 and 3x3 matrices: row-major construction, conversion from an Eigen 2x2,
 * products, sums, scaling, the Frobenius norm and the inverse. The inverse is checked in its
 * singular and tiny-determinant cases, and the determinant must stay finite at the ends of the
 * double range. Three eigen routines are covered: getEigenSystem and getEigen give values in
 * descending order with matching vectors. symmetricEigen gives them ascending with unit
 * eigenvectors as columns, and reads only the upper triangle.
 */
#include "math/Matrix22.h"
#include "math/Matrix33.h"

#include "ValueAsserts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

using QuonMath::Matrix22;
using QuonMath::Matrix33;
using QuonMath::Vector3;

namespace {

// a has determinant −3 and b −10, and their small integer entries let products be compared
// exactly.
const Matrix33 a(1, 2, 3, 4, 5, 6, 7, 8, 10);
const Matrix33 b(0, 1, -1, 2, 0, 3, -2, 1, 1);

TEST(Matrix22, ConstructionAndProduct)
{
    const Matrix22 m(1, 2, 3, 4);
    EXPECT_EQ(m.m01, 2);
    EXPECT_EQ(m.m10, 3);
    const Matrix22 p = m * Matrix22(0, 1, 1, 0);
    EXPECT_EQ(p.m00, 2);
    EXPECT_EQ(p.m01, 1);
    EXPECT_EQ(p.m10, 4);
    EXPECT_EQ(p.m11, 3);
}

TEST(Matrix22, FromEigenTakesRowAndColumnEntries)
{
    Eigen::Matrix2d e;
    e << 1, 2, 3, 4;
    // Eigen's comma initializer fills row by row, so row 0, column 1 must land in m01 and row 1,
    // column 0 in m10.
    const Matrix22 m(e);
    EXPECT_EQ(m.m00, 1);
    EXPECT_EQ(m.m01, 2);
    EXPECT_EQ(m.m10, 3);
    EXPECT_EQ(m.m11, 4);
}

TEST(Matrix33, ConstructionIsRowMajor)
{
    EXPECT_EQ(a.m01, 2);
    EXPECT_EQ(a.m10, 4);
    EXPECT_EQ(a.at(2, 1), 8);
    EXPECT_TRUE(matricesNear(Matrix33(1.5), Matrix33(1.5, 1.5, 1.5, 1.5, 1.5, 1.5, 1.5, 1.5, 1.5), 0.0));
}

TEST(Matrix33, ProductsSumsAndScaling)
{
    // First entry: 1·0 + 2·2 + 3·(−2) = −2.
    const Matrix33 ab(-2, 4, 8, -2, 10, 17, -4, 17, 27);
    Matrix33 m = a;
    m *= b;
    EXPECT_TRUE(matricesNear(m, ab, 0.0));
    EXPECT_TRUE(matricesNear(a * b, ab, 0.0));
    Matrix33 pre = b;
    pre.preMultiply(a);
    EXPECT_TRUE(matricesNear(pre, ab, 0.0));
    EXPECT_TRUE(matricesNear(a + b, Matrix33(1, 3, 2, 6, 5, 9, 5, 9, 11), 0.0));
    EXPECT_TRUE(matricesNear(a - b, Matrix33(1, 1, 4, 2, 5, 3, 9, 7, 9), 0.0));
    EXPECT_TRUE(matricesNear(a * 0.5, Matrix33(0.5, 1, 1.5, 2, 2.5, 3, 3.5, 4, 5), 0.0));
    // a·(1,0,−1) is column 0 minus column 2: 1−3, 4−6, 7−10.
    EXPECT_EQ(a * Vector3(1, 0, -1), Vector3(-2, -2, -3));
    // √(1 + 4 + 4 + 16) = 5, exact in floating point.
    EXPECT_EQ(Matrix33(1, 2, 2, 0, 0, 0, 0, 0, 4).frobeniusNorm(), 5);
}

TEST(Matrix33, InverseOfRegularMatrix)
{
    EXPECT_TRUE(matricesNear(a * a.inverse(), Matrix33::identity(), 1e-14));
    EXPECT_TRUE(matricesNear(a.inverse() * a, Matrix33::identity(), 1e-14));
}

TEST(Matrix33, InverseOfSingularMatrixIsIdentity)
{
    const Matrix33 singular(1, 2, 3, 2, 4, 6, 0, 1, 1);
    ASSERT_EQ(singular.determinant(), 0.0);
    // Row 2 is twice row 1, so the determinant is exactly 0 and the inverse comes back as the
    // identity.
    EXPECT_TRUE(matricesNear(singular.inverse(), Matrix33::identity(), 0.0));
}

// The six products used to overflow to ∞ − ∞ for entries above about 5.6e102 even where the
// determinant itself is a double; it is compared with the expansion in extended precision.
TEST(Matrix33, DeterminantIsFiniteWhereverTheAnswerIs)
{
    // a·2e102 has determinant −3·8e306 ≈ −2.4e307, near the top of the double range. The
    // diagonal's 1e200·1e200 alone exceeds that range, though its determinant is only 1e200. The
    // sparse case pairs 1e-300 with 1e300 for a determinant of −1.
    const Matrix33 cases[] = {a * 2e102, a * 1e-100, Matrix33::diagonal(1e200, 1e200, 1e-200),
                              Matrix33(3e200, 1e-300, 0, 1e300, 0, 0, 0, 0, 1), b * 1e-103, a};
    for (const Matrix33& m : cases) {
        long double terms[6];
        // Reads the nine entries as one row-major array starting at m00, widened to long double
        // for the reference sum.
        const auto entry = [&m](int i) { return static_cast<long double>((&m.m00)[i]); };
        terms[0] = entry(0) * entry(4) * entry(8);
        terms[1] = -entry(6) * entry(4) * entry(2);
        terms[2] = entry(3) * entry(7) * entry(2);
        terms[3] = -entry(7) * entry(0) * entry(5);
        terms[4] = entry(1) * entry(6) * entry(5);
        terms[5] = -entry(1) * entry(3) * entry(8);
        long double expected = 0, magnitude = 0;
        for (const long double t : terms) {
            expected += t;
            // magnitude adds up the terms' sizes, so the allowed error grows with cancellation
            // between them.
            magnitude += std::fabs(t);
        }
        const double det = m.determinant();
        ASSERT_TRUE(std::isfinite(det)) << "expected " << static_cast<double>(expected);
        // A few roundings in each product and in the sum.
        EXPECT_LE(std::fabs(det - expected), 8 * std::numeric_limits<double>::epsilon() * magnitude)
            << det << " instead of " << static_cast<double>(expected);
    }
}

struct TinyDeterminantCase {
    double d0, d1, d2;
};

TEST(Matrix33, InverseOfNearlySingularMatrixIsHuge)
{
    // Determinants 1e-300 and, below the smallest normal double, about 1e-310: there is no
    // tolerance, and the inverse stays finite as long as its entries are.
    const TinyDeterminantCase cases[] = {{1e-100, 1e-100, 1e-100}, {1e-103, 1e-103, 1e-104}};
    for (const TinyDeterminantCase& c : cases) {
        const Matrix33 m = Matrix33::diagonal(c.d0, c.d1, c.d2);
        const Matrix33 inverse = m.inverse();
        // A diagonal matrix's inverse holds the reciprocals, each checked to a relative 1e-14.
        const double expected[3] = {1 / c.d0, 1 / c.d1, 1 / c.d2};
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(inverse.at(i, i), expected[i], 1e-14 * expected[i]) << "determinant " << m.determinant();
        EXPECT_EQ(inverse.m01, 0.0);
    }
}

struct EigenCase {
    Matrix33 tensor;
    double values[3];
    Vector3 vectors[3];
};

TEST(Matrix33, EigenSystemIsDescendingWithMatchingVectors)
{
    const double s = std::sqrt(0.5);
    // In the second case the upper 2x2 block has eigenvalues 3 and 1 with vectors (1,1) and (1,−1)
    // over √2, and −5 stands alone.
    const EigenCase cases[] = {
        {Matrix33::diagonal(-1, 3, 2), {3, 2, -1}, {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}}},
        {Matrix33(2, 1, 0, 1, 2, 0, 0, 0, -5), {3, 1, -5}, {{s, s, 0}, {s, -s, 0}, {0, 0, 1}}},
    };
    for (const EigenCase& c : cases) {
        double l[3];
        Vector3 e[3];
        c.tensor.getEigenSystem(l[0], l[1], l[2], e[0], e[1], e[2]);
        Vector3 values, vectors[3];
        c.tensor.getEigen(values, vectors);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(l[i], c.values[i], 1e-14) << "eigenvalue " << i;
            // An eigenvector's sign is free, so either sign passes.
            EXPECT_TRUE(vectorsNearUpToSign(e[i], c.vectors[i], 1e-14)) << "eigenvector " << i;
            // getEigen must match getEigenSystem exactly, value for value and vector for vector.
            EXPECT_EQ(values[i], l[i]);
            EXPECT_EQ(vectors[i], e[i]);
        }
    }
}

TEST(Matrix33, SymmetricEigenIsAscendingWithVectorsAsColumns)
{
    // Fixed seed, so the twenty symmetric matrices are the same on every run.
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    for (int trial = 0; trial < 20; ++trial) {
        const double p = u(rng), q = u(rng), r = u(rng), s = u(rng), t = u(rng), w = u(rng);
        const Matrix33 tensor(p, q, r, q, s, t, r, t, w);
        Vector3 values;
        Matrix33 vectors;
        tensor.symmetricEigen(values, vectors);
        EXPECT_LE(values.x, values.y);
        EXPECT_LE(values.y, values.z);
        for (int j = 0; j < 3; ++j) {
            const Vector3 column(vectors.at(0, j), vectors.at(1, j), vectors.at(2, j));
            EXPECT_NEAR(column.length(), 1.0, 1e-12);
            // Column j must satisfy T·v = λ·v for values[j] to within 1e-10.
            EXPECT_TRUE(vectorsNear(tensor * column, values[j] * column, 1e-10)) << "trial " << trial;
        }
    }
}

TEST(Matrix33, EigenOfNonSymmetricInputReadsTheUpperTriangle)
{
    const Matrix33 symmetric(4, 1, -2, 1, 3, 0.5, -2, 0.5, -1);
    Matrix33 lowerChanged = symmetric;
    // Only entries below the diagonal change, so bit-equal eigenvalues show they are never read.
    lowerChanged.m10 = 9;
    lowerChanged.m20 = -7;
    lowerChanged.m21 = 3;
    Vector3 expected, values;
    Matrix33 vectors;
    symmetric.symmetricEigen(expected, vectors);
    lowerChanged.symmetricEigen(values, vectors);
    EXPECT_EQ(values, expected);
}

} // namespace
