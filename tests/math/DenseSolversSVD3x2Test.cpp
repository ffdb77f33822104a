// The SVD of a 3×2 block through the dynamic form is Eigen's to the bit: the values and V in the top
// left corner, the third value zero (a unit of its own, as each size of Eigen's SVD).
#include "DenseSolversCases.h"

#include "math/DenseSolvers.h"

#include <gtest/gtest.h>

#include <Eigen/SVD>

using namespace QuonMath;

namespace {

TEST(DenseSolvers, SingularSystemOfAThreeByTwoBlockIsEigensToTheBit)
{
    for (const auto& A : fiveRowMatrices<3>()) {
        const Eigen::Matrix3d S = A.topRows<3>() + A.topRows<3>().transpose();
        const Eigen::Matrix<double, 3, Eigen::Dynamic, 0, 3, 4> columns = S.leftCols(2);
        const Eigen::JacobiSVD<Eigen::Matrix<double, 3, Eigen::Dynamic, 0, 3, 4>> thin(columns, Eigen::ComputeFullV);
        const SingularSystem3 two = singularSystem(columns);
        EXPECT_TRUE(sameBits(two.values.head<2>(), thin.singularValues()));
        EXPECT_TRUE(sameBits(two.V.topLeftCorner<2, 2>(), thin.matrixV()));
        EXPECT_EQ(two.values(2), 0.0);
    }
}

} // namespace
