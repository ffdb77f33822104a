#pragma once
// Eigen's generalized and non-symmetric eigen solvers behind plain calls, compiled in one unit:
// each costs tens of seconds of template instantiation in every unit that includes it.

#include <Eigen/Core>

#include <complex>

namespace QuonMath {

// The pencil A − λB: λᵢ = alphas(i) / betas(i); eigenvectors only when asked for.
template <int N>
struct GeneralizedEigenResult {
    bool success = false;
    Eigen::Matrix<std::complex<double>, N, 1> alphas;
    Eigen::Matrix<double, N, 1> betas;
    Eigen::Matrix<std::complex<double>, N, N> eigenvectors;
};

template <int N>
GeneralizedEigenResult<N> generalizedEigen(const Eigen::Matrix<double, N, N>& A, const Eigen::Matrix<double, N, N>& B,
                                           bool computeEigenvectors);

extern template GeneralizedEigenResult<3> generalizedEigen<3>(const Eigen::Matrix3d&, const Eigen::Matrix3d&, bool);
extern template GeneralizedEigenResult<6> generalizedEigen<6>(const Eigen::Matrix<double, 6, 6>&,
                                                              const Eigen::Matrix<double, 6, 6>&, bool);

// A real 2×2 matrix's eigen decomposition, with the real (pseudo) block form beside the complex one.
struct EigenResult2 {
    bool success = false;
    Eigen::Vector2cd eigenvalues;
    Eigen::Matrix2cd eigenvectors;
    Eigen::Matrix2d pseudoEigenvectors;
    Eigen::Matrix2d pseudoEigenvalueMatrix;
};

EigenResult2 eigen2(const Eigen::Matrix2d& A);

} // namespace QuonMath
