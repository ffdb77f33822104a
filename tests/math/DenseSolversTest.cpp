// The dense decompositions behind plain calls give Eigen's own results to the bit, on structured
// matrices (entries from {0, ±0.5, ±1}, dependent columns, zero) and random ones: the column-pivoting
// QR of three and two columns, and the numerical rank (four columns: DenseSolversQR5x4Test.cpp).
#include "DenseSolversQRCheck.h"

using namespace QuonMath;

namespace {

TEST(DenseSolvers, ColumnPivotingQRIsEigensToTheBit)
{
    for (const auto& A : fiveRowMatrices<3>())
        expectEigensQR<3>(A);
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
