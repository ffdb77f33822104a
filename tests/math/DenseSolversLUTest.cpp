// The dense decompositions behind plain calls give Eigen's own results to the bit, on structured
// matrices (entries from {0, ±0.5, ±1}, dependent columns, zero) and random ones: the LU.
#include "DenseSolversCases.h"

#include "math/DenseSolvers.h"

#include <gtest/gtest.h>

#include <Eigen/LU>

using namespace QuonMath;

namespace {

TEST(DenseSolvers, FullPivotingLUSaysWhenThereIsNoInverseAndLeavesTheOutput)
{
    Eigen::Matrix4d inverse = Eigen::Matrix4d::Constant(7.0);
    // Rows (x, y, z, 1) of four corners in the plane z = 0.
    Eigen::Matrix4d planar;
    planar << 0, 0, 0, 1, 1, 0, 0, 1, 0, 1, 0, 1, 1, 1, 0, 1;
    EXPECT_FALSE(fullPivLuInverse(planar, inverse));
    EXPECT_TRUE(sameBits(inverse, Eigen::Matrix4d::Constant(7.0)));

    Eigen::Matrix4d H;
    H << 0, 0, 0, 1, 1, 0, 0, 1, 0, 1, 0, 1, 0, 0.5, -1, 1;
    ASSERT_TRUE(fullPivLuInverse(H, inverse));
    EXPECT_TRUE(sameBits(inverse, Eigen::Matrix4d(Eigen::FullPivLU<Eigen::Matrix4d>(H).inverse())));
    const Eigen::Matrix<double, 4, 5> V = Eigen::Matrix<double, 4, 5>::Constant(0.5);
    Eigen::Matrix<double, 4, 5> X;
    ASSERT_TRUE(fullPivLuSolve(H, V, X));
    EXPECT_TRUE(sameBits(X, Eigen::Matrix<double, 4, 5>(Eigen::FullPivLU<Eigen::Matrix4d>(H).solve(V))));
    EXPECT_TRUE(sameBits(partialPivLuInverse(Eigen::MatrixXd(H)), Eigen::MatrixXd(H).partialPivLu().inverse()));
}

} // namespace
