// The non-symmetric eigen solvers: generalized (QZ with eigenvectors), the 2×2 real one and the real QZ.
#include "math/DenseSolvers.h"

#include <Eigen/Eigenvalues>

namespace QuonMath {

template <int N>
GeneralizedEigenResult<N> generalizedEigen(const Eigen::Matrix<double, N, N>& A, const Eigen::Matrix<double, N, N>& B,
                                           bool computeEigenvectors)
{
    const Eigen::GeneralizedEigenSolver<Eigen::Matrix<double, N, N>> solver(A, B, computeEigenvectors);
    GeneralizedEigenResult<N> result;
    result.success = solver.info() == Eigen::Success;
    result.alphas = solver.alphas();
    result.betas = solver.betas();
    if (computeEigenvectors)
        result.eigenvectors = solver.eigenvectors();
    return result;
}

template GeneralizedEigenResult<3> generalizedEigen<3>(const Eigen::Matrix3d&, const Eigen::Matrix3d&, bool);
template GeneralizedEigenResult<6> generalizedEigen<6>(const Eigen::Matrix<double, 6, 6>&,
                                                       const Eigen::Matrix<double, 6, 6>&, bool);

EigenResult2 eigen2(const Eigen::Matrix2d& A)
{
    const Eigen::EigenSolver<Eigen::Matrix2d> solver(A);
    EigenResult2 result;
    result.success = solver.info() == Eigen::Success;
    result.eigenvalues = solver.eigenvalues();
    result.eigenvectors = solver.eigenvectors();
    result.pseudoEigenvectors = solver.pseudoEigenvectors();
    result.pseudoEigenvalueMatrix = solver.pseudoEigenvalueMatrix();
    return result;
}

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
