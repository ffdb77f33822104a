// The LU decompositions: with full pivoting where A may be singular, with partial pivoting otherwise.
#include "math/DenseSolvers.h"

#include "math/Preconditions.h"

#include <Eigen/LU>

namespace QuonMath {

// Returns false, leaving inverse untouched, when FullPivLU's rank test finds A singular.
bool fullPivLuInverse(const Eigen::Matrix4d& A, Eigen::Matrix4d& inverse)
{
    const Eigen::FullPivLU<Eigen::Matrix4d> lu(A);
    if (!lu.isInvertible())
        return false;
    inverse = lu.inverse();
    return true;
}

// Solves for all five columns of B from one factorisation. X is left unchanged when A is singular.
bool fullPivLuSolve(const Eigen::Matrix4d& A, const Eigen::Matrix<double, 4, 5>& B, Eigen::Matrix<double, 4, 5>& X)
{
    const Eigen::FullPivLU<Eigen::Matrix4d> lu(A);
    if (!lu.isInvertible())
        return false;
    X = lu.solve(B);
    return true;
}

// Partial pivoting makes no rank check, so A must be invertible.
Eigen::Matrix4f partialPivLuInverse(const Eigen::Matrix4f& A)
{
    return A.partialPivLu().inverse();
}

Eigen::MatrixXd partialPivLuInverse(const Eigen::MatrixXd& A)
{
    // Only a square matrix has an inverse, and a dynamic matrix's shape is known only at run time.
    QUON_PRECONDITION(A.rows() == A.cols());
    return A.partialPivLu().inverse();
}

} // namespace QuonMath
