#pragma once
// The generalized eigen solver's body, for the DenseSolversGeneralized<N>.cpp units only: each
// instantiates one size, alone, since the 6 × 6 pencil's instantiation is the costliest of all.

#include "math/DenseSolvers.h"

#include <Eigen/Eigenvalues>

// The real QZ each solver runs is compiled in a unit of its own: of 3 × 3 pencils with realQZ
// (DenseSolvers.cpp), of 6 × 6 pencils in DenseSolversGeneralized6QZ.cpp.
extern template class Eigen::RealQZ<Eigen::Matrix3d>;
extern template class Eigen::RealQZ<Eigen::Matrix<double, 6, 6>>;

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

} // namespace QuonMath
