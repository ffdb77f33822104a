// The symmetric eigen-decompositions of 2×2 and 3×3 matrices.
#include "math/DenseSolvers.h"

#include <Eigen/Eigenvalues>

namespace QuonMath {

// The eigenvalues come in increasing order, with orthonormal eigenvector columns. Only A's lower
// triangle is read.
SymmetricEigen3 symmetricEigen(const Eigen::Matrix3d& A)
{
    const Eigen::SelfAdjointEigenSolver<Eigen::Matrix3d> solver(A);
    return {solver.eigenvalues(), solver.eigenvectors()};
}

// The same as the 3 × 3 form, for 2 × 2 matrices.
SymmetricEigen2 symmetricEigen(const Eigen::Matrix2d& A)
{
    const Eigen::SelfAdjointEigenSolver<Eigen::Matrix2d> solver(A);
    return {solver.eigenvalues(), solver.eigenvectors()};
}

} // namespace QuonMath
