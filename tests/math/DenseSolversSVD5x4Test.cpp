// The singular values of 5×4 matrices are Eigen's to the bit (a unit of its own: Eigen's SVD of
// each size, the reference, takes GCC past half a minute and a gigabyte beside the other sizes).
#include "DenseSolversCases.h"

#include "math/DenseSolvers.h"

#include <gtest/gtest.h>

#include <Eigen/SVD>

using namespace QuonMath;

namespace {

TEST(DenseSolvers, SingularValuesOfFiveByFourAreEigensToTheBit)
{
    for (const auto& A : fiveRowMatrices<4>())
        EXPECT_TRUE(sameBits(singularValues(A), Eigen::JacobiSVD<Eigen::Matrix<double, 5, 4>>(A).singularValues()));
}

} // namespace
