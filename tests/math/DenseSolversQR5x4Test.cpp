// The column-pivoting QR of 5×4 matrices is Eigen's to the bit, with Q applied to a vector (a unit
// of its own: Eigen's QR of this size, the reference, is half of the QR tests' compile time).
#include "DenseSolversQRCheck.h"

using namespace QuonMath;

namespace {

TEST(DenseSolvers, ColumnPivotingQROfFourColumnsIsEigensToTheBit)
{
    for (const auto& A : fiveRowMatrices<4>()) {
        expectEigensQR<4>(A);
        const Eigen::ColPivHouseholderQR<Eigen::Matrix<double, 5, 4>> reference(A);
        const Eigen::Matrix<double, 5, 1> e = Eigen::Matrix<double, 5, 1>::Unit(4);
        const Eigen::Matrix<double, 5, 1> Qe = reference.householderQ() * e;
        EXPECT_TRUE(sameBits(applyHouseholderQ(colPivQR(A), e), Qe));
    }
}

} // namespace
