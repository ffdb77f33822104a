// The real QZ of 3 × 3 pencils (the generalized eigen solvers are in DenseSolversGeneralized<N>.cpp,
// the 2 × 2 real one in DenseSolversEigen2.cpp).
#include "math/DenseSolvers.h"

#include <Eigen/Eigenvalues>

// Compiled here once, also for the generalized eigen solver of 3 × 3 pencils, which runs it.
template class Eigen::RealQZ<Eigen::Matrix3d>;

namespace QuonMath {

RealQZ3 realQZ(const Eigen::Matrix3d& A, const Eigen::Matrix3d& B, int maxIterations)
{
    Eigen::RealQZ<Eigen::Matrix3d> qz(3);
    qz.setMaxIterations(maxIterations);
    qz.compute(A, B, true);
    RealQZ3 result;
    result.success = qz.info() == Eigen::Success;
    result.S = qz.matrixS();
    result.T = qz.matrixT();
    result.Q = qz.matrixQ();
    result.Z = qz.matrixZ();
    return result;
}

} // namespace QuonMath
