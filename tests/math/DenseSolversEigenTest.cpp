// The dense decompositions behind plain calls give Eigen's own results to the bit, on structured
// matrices (entries from {0, ±0.5, ±1}, dependent columns, zero) and random ones: the symmetric
// eigen-decomposition and the real QZ.
#include "DenseSolversCases.h"

#include "math/DenseSolvers.h"

#include <gtest/gtest.h>

#include <Eigen/Eigenvalues>
#include <Eigen/LU>

using namespace QuonMath;

namespace {

TEST(DenseSolvers, SymmetricEigenAndRealQZAreEigensToTheBit)
{
    for (const auto& A : fiveRowMatrices<3>()) {
        const Eigen::Matrix3d S = A.topRows<3>() + A.topRows<3>().transpose();
        const Eigen::SelfAdjointEigenSolver<Eigen::Matrix3d> eigen(S);
        const SymmetricEigen3 mine = symmetricEigen(S);
        EXPECT_TRUE(sameBits(mine.eigenvalues, eigen.eigenvalues()));
        EXPECT_TRUE(sameBits(mine.eigenvectors, eigen.eigenvectors()));
        // Eigen's QZ does not return on some singular pencils (its zero chasing counts no
        // iterations): compared on regular ones only.
        const Eigen::Matrix3d B = A.bottomRows<3>();
        if (B.determinant() == 0.0)
            continue;
        const QuonMath::RealQZ3 qz = realQZ(S, B);
        const Eigen::RealQZ<Eigen::Matrix3d> reference(S, B, true);
        EXPECT_EQ(qz.success, reference.info() == Eigen::Success);
        EXPECT_TRUE(sameBits(qz.S, reference.matrixS()) && sameBits(qz.Z, reference.matrixZ()));
    }
}

} // namespace
