// The dense decompositions behind plain calls give Eigen's own results to the bit, on structured
// matrices (entries from {0, ±0.5, ±1}, dependent columns, zero) and random ones: the SVD.
#include "DenseSolversCases.h"

#include "math/DenseSolvers.h"

#include <gtest/gtest.h>

#include <Eigen/SVD>

using namespace QuonMath;

namespace {

TEST(DenseSolvers, SingularValueDecompositionsAreEigensToTheBit)
{
    for (const auto& A : fiveRowMatrices<3>()) {
        const Eigen::Matrix3d S = A.topRows<3>() + A.topRows<3>().transpose();
        const Eigen::JacobiSVD<Eigen::Matrix3d> svd(S, Eigen::ComputeFullV);
        EXPECT_TRUE(sameBits(singularSystem(Eigen::Matrix3d(S)).V, svd.matrixV()));
        // A 3×2 block through the dynamic form: the values and V in the top left corner.
        const Eigen::Matrix<double, 3, Eigen::Dynamic, 0, 3, 4> columns = S.leftCols(2);
        const Eigen::JacobiSVD<Eigen::Matrix<double, 3, Eigen::Dynamic, 0, 3, 4>> thin(columns, Eigen::ComputeFullV);
        const SingularSystem3 two = singularSystem(columns);
        EXPECT_TRUE(sameBits(two.values.head<2>(), thin.singularValues()));
        EXPECT_TRUE(sameBits(two.V.topLeftCorner<2, 2>(), thin.matrixV()));
        EXPECT_EQ(two.values(2), 0.0);
    }
    for (const auto& A : fiveRowMatrices<4>())
        EXPECT_TRUE(sameBits(singularValues(A), Eigen::JacobiSVD<Eigen::Matrix<double, 5, 4>>(A).singularValues()));
}

} // namespace
