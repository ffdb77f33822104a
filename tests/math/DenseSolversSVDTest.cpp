// The dense decompositions behind plain calls give Eigen's own results to the bit, on structured
// matrices (entries from {0, ±0.5, ±1}, dependent columns, zero) and random ones: the SVD of 3×3
// matrices (3×2: DenseSolversSVD3x2Test.cpp, 5×4: DenseSolversSVD5x4Test.cpp; each size of Eigen's
// SVD, the reference, is a unit of its own).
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
    }
}

} // namespace
