// The dense decompositions behind plain calls give Eigen's own results to the bit, on structured
// matrices (entries from {0, ±0.5, ±1}, dependent columns, zero) and random ones: the column-pivoting QR.
#include "DenseSolversCases.h"

#include "math/DenseSolvers.h"

#include <gtest/gtest.h>

#include <Eigen/QR>

using namespace QuonMath;

namespace {

template <int C>
void expectEigensQR(const Eigen::Matrix<double, 5, C>& A)
{
    const Eigen::ColPivHouseholderQR<Eigen::Matrix<double, 5, C>> reference(A);
    const ColPivQR<5, C> qr = colPivQR(A);
    EXPECT_EQ(qr.rank, reference.rank());
    EXPECT_TRUE(sameBits(qr.packed, reference.matrixQR()));
    EXPECT_TRUE(sameBits(qr.permutation.indices(), reference.colsPermutation().indices()));
    const Eigen::Matrix<double, 5, 1> b(0.5, -1.0, 0.0, 1.0, 0.25);
    const Eigen::Matrix<double, C, 1> x = reference.solve(b);
    EXPECT_TRUE(sameBits(solve(qr, b), x)) << A;
    const Eigen::Matrix<double, 5, 5> Q = reference.householderQ();
    EXPECT_TRUE(sameBits(householderQ(qr), Q));
    EXPECT_TRUE(sameBits(householderQ(A), Q));
}

TEST(DenseSolvers, ColumnPivotingQRIsEigensToTheBit)
{
    for (const auto& A : fiveRowMatrices<3>())
        expectEigensQR<3>(A);
    for (const auto& A : fiveRowMatrices<4>()) {
        expectEigensQR<4>(A);
        const Eigen::ColPivHouseholderQR<Eigen::Matrix<double, 5, 4>> reference(A);
        const Eigen::Matrix<double, 5, 1> e = Eigen::Matrix<double, 5, 1>::Unit(4);
        const Eigen::Matrix<double, 5, 1> Qe = reference.householderQ() * e;
        EXPECT_TRUE(sameBits(applyHouseholderQ(colPivQR(A), e), Qe));
    }
    for (const auto& A : fiveRowMatrices<2>()) {
        const Eigen::ColPivHouseholderQR<Eigen::Matrix<double, 5, 2>> reference(A);
        const Eigen::Matrix<double, 5, 2> thin = reference.householderQ() * Eigen::Matrix<double, 5, 2>::Identity();
        EXPECT_TRUE(sameBits(thinHouseholderQ(colPivQR(A)), thin));
    }
    // The numerical rank of a matrix with a dependent column, and of zero (whose pivots Eigen
    // still counts as nonzero: its solve is NaN, as the field's least-squares inverse knows).
    EXPECT_EQ(colPivQR(fiveRowMatrices<4>()[2]).rank, 3);
    const ColPivQR<5, 4> zero = colPivQR(Eigen::Matrix<double, 5, 4>(Eigen::Matrix<double, 5, 4>::Zero()));
    EXPECT_EQ(zero.rank, 0);
    EXPECT_EQ(zero.nonzeroPivots, 4);
}

} // namespace
