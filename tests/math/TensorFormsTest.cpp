/*
 * Checks the helpers that move a traceless symmetric tensor between its five stored entries (t00,
 * t01, t02, t11, t12), a full 3×3 matrix, a five-coordinate orthonormal form, and quadratic-form
 * coefficients, plus the three-value descending index sort. Most tests convert one way, then
 * compare against hand-derived entries or convert back. The last test checks that Eigen blocks,
 * complex vectors and unevaluated products give the same results as plain vectors.
 */
#include "math/TensorForms.h"

#include "ValueAsserts.h"

#include <gtest/gtest.h>

#include <complex>

using QuonMath::Matrix33;
using QuonMath::Vector5d;

namespace {
// Each conversion is a handful of multiplications by constants of unit scale.
constexpr double formTolerance = 1e-14;

// Three values and the index order sortIndicesDescending3 must return, largest value first.
struct OrderCase {
    double values[3];
    std::array<int32_t, 3> order;
};

// For example {3, 1, 2} sorts as index 0 (3), index 2 (2), index 1 (1), giving {0, 2, 1}; {0, 1,
// 1} gives {1, 2, 0} because the tie between indices 1 and 2 keeps 1 first.
const OrderCase orderCases[] = {
    {{3, 1, 2}, {0, 2, 1}},  {{1, 2, 3}, {2, 1, 0}}, {{-1, 0, -2}, {1, 0, 2}},
    // Equal values keep the lower index first.
    {{1, 1, 0}, {0, 1, 2}}, {{0, 1, 1}, {1, 2, 0}}, {{1, 0, 1}, {0, 2, 1}}, {{2, 2, 2}, {0, 1, 2}},
};

TEST(TensorForms, SortIndicesDescending3)
{
    for (const OrderCase& c : orderCases)
        EXPECT_EQ(QuonMath::sortIndicesDescending3(c.values[0], c.values[1], c.values[2]), c.order)
            << c.values[0] << " " << c.values[1] << " " << c.values[2];
}

// Entries (t00, t01, t02, t11, t12) of a few traceless tensors.
const Vector5d entryCases[] = {
    (Vector5d() << 1, 0, 0, 0, 0).finished(),
    (Vector5d() << 0, 0, 0, 1, 0).finished(),
    (Vector5d() << 0.3, -1.2, 0.7, 2.5, -0.4).finished(),
    (Vector5d() << -4, 3, -2, 1, 5).finished(),
};

// Copies the Eigen matrix entry by entry in row-major order into a Matrix33, so matricesNear and
// its per-entry messages can be used on Eigen results.
Matrix33 toMatrix33(const Eigen::Matrix3d& m)
{
    return {m(0, 0), m(0, 1), m(0, 2), m(1, 0), m(1, 1), m(1, 2), m(2, 0), m(2, 1), m(2, 2)};
}

TEST(TensorForms, EntriesToMatrixIsSymmetricAndTraceless)
{
    const Vector5d t = entryCases[2];
    const Eigen::Matrix3d m = QuonMath::tensor5_to_matrix(t);
    // The sixth entry comes from tracelessness: t22 = −(t00 + t11) = −(0.3 + 2.5) = −2.8. The
    // off-diagonal entries appear mirrored across the diagonal.
    const Matrix33 expected(0.3, -1.2, 0.7, -1.2, 2.5, -0.4, 0.7, -0.4, -2.8);
    EXPECT_TRUE(matricesNear(toMatrix33(m), expected, formTolerance));
}

TEST(TensorForms, OrthonormalRoundTripAndLengthIsFrobeniusNorm)
{
    for (const Vector5d& t : entryCases) {
        const Vector5d y = QuonMath::tensor5_to_orthonormal(t);
        // Eigen's norm() of a 3×3 matrix is its Frobenius norm. The tolerance is scaled by the
        // input's size because the cases' entries range up to 5.
        EXPECT_NEAR(y.norm(), QuonMath::tensor5_to_matrix(t).norm(), formTolerance * t.norm());
        EXPECT_LE((QuonMath::orthonormal_to_tensor5(y) - t).norm(), formTolerance * t.norm()) << t.transpose();
    }
}

TEST(TensorForms, OrthonormalCoordinatesOfOneTensor)
{
    const Vector5d y = QuonMath::tensor5_to_orthonormal(entryCases[2]);
    const double s2 = std::sqrt(2.0);
    // Traced for t = (0.3, −1.2, 0.7, 2.5, −0.4): the first coordinate is √6/2·t00. The others are
    // √2 times t01, t02, t11 + t00/2 (2.5 + 0.15) and t12.
    const Vector5d expected =
        (Vector5d() << std::sqrt(6.0) / 2 * 0.3, s2 * -1.2, s2 * 0.7, s2 * (2.5 + 0.15), s2 * -0.4).finished();
    EXPECT_LE((y - expected).norm(), formTolerance);
}

TEST(TensorForms, QuadraticFormCoefficientsGiveTheTensorBack)
{
    // Here a = t00 − t22 = 2 − (−1) = 3 and the rest are zero, so the result must equal diag(2,
    // −1, −1) exactly, with zero tolerance.
    EXPECT_TRUE(matricesNear(QuonMath::tracelessTensorFrom5(3, 0, 0, 0, 0), Matrix33::diagonal(2, -1, -1), 0.0));
    for (const Vector5d& t : entryCases) {
        const Matrix33 m = toMatrix33(QuonMath::tensor5_to_matrix(t));
        // (a, b, c, d, e) = (t00 − t22, 2·t01, 2·t02, t11 − t22, 2·t12)
        const Matrix33 back = QuonMath::tracelessTensorFrom5(m.m00 - m.m22, 2 * m.m01, 2 * m.m02, m.m11 - m.m22,
                                                             2 * m.m12);
        EXPECT_TRUE(matricesNear(back, m, formTolerance * 10));
    }
}

// The mode-surface code passes blocks, complex vectors and products; each variant is the same map.
TEST(TensorForms, BlockComplexAndProductArgumentsGiveTheSameMap)
{
    // A random 7×3 matrix; the block takes rows 1 to 5 of column 2 as a five-entry column.
    Eigen::MatrixXd coefficients(7, 3);
    coefficients.setRandom();
    const auto block = coefficients.block(1, 2, 5, 1);
    const Vector5d plain = block;
    // EXPECT_EQ demands bit-identical results, so the block and its copied vector must go through
    // the same arithmetic.
    EXPECT_EQ(QuonMath::tensor5_to_orthonormal(block), QuonMath::tensor5_to_orthonormal(plain));
    EXPECT_EQ(QuonMath::tensor5_to_matrix(block), QuonMath::tensor5_to_matrix(plain));

    const Vector5d imaginary = entryCases[3];
    // Real part plain, imaginary part entryCases[3]. The map is linear with real constants, so
    // each part must map on its own to that part's orthonormal coordinates.
    const Eigen::Matrix<std::complex<double>, 5, 1> z = plain.cast<std::complex<double>>() +
                                                          std::complex<double>(0, 1) * imaginary.cast<std::complex<double>>();
    const auto y = QuonMath::tensor5_to_orthonormal(z);
    EXPECT_LE((y.real() - QuonMath::tensor5_to_orthonormal(plain)).norm(), formTolerance);
    EXPECT_LE((y.imag() - QuonMath::tensor5_to_orthonormal(imaginary)).norm(), formTolerance);

    Eigen::Matrix<double, 5, 3> basis;
    basis.setRandom();
    const Eigen::Vector3d weights(0.5, -2.0, 1.5);
    const Vector5d product = basis * weights;
    // The unevaluated product basis·weights and its evaluated copy must give identical output.
    EXPECT_EQ(QuonMath::orthonormal_to_tensor5(basis * weights), QuonMath::orthonormal_to_tensor5(product));
}

} // namespace
