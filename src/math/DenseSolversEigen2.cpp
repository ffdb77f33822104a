// The real eigen-decomposition of 2 × 2 matrices.
#include "math/DenseSolvers.h"

#include <Eigen/Eigenvalues>

namespace QuonMath {

// Returns both the complex eigenpairs and the real pseudo-eigen form.
EigenResult2 eigen2(const Eigen::Matrix2d& A)
{
    const Eigen::EigenSolver<Eigen::Matrix2d> solver(A);
    EigenResult2 result;
    // The fields are copied whether or not the solve converged, so callers must check success.
    result.success = solver.info() == Eigen::Success;
    result.eigenvalues = solver.eigenvalues();
    result.eigenvectors = solver.eigenvectors();
    // A·V = V·D with real V. A complex pair a ± bi appears in D as a 2 × 2 block.
    result.pseudoEigenvectors = solver.pseudoEigenvectors();
    result.pseudoEigenvalueMatrix = solver.pseudoEigenvalueMatrix();
    return result;
}

} // namespace QuonMath
