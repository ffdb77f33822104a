// The QR decompositions of 3 × 3 matrices: Q·v by the column-pivoting Householder QR, and the
// pseudo-inverse by the complete orthogonal decomposition.
#include "math/DenseSolvers.h"

#include <Eigen/QR>

namespace QuonMath {

Eigen::Vector3d householderQTimes(const Eigen::Matrix3d& A, const Eigen::Vector3d& v)
{
    const Eigen::ColPivHouseholderQR<Eigen::Matrix3d> qr(A);
    return qr.householderQ() * v;
}

Eigen::Matrix3d pseudoInverse(const Eigen::Matrix3d& A, double threshold)
{
    Eigen::CompleteOrthogonalDecomposition<Eigen::Matrix3d> decomposition;
    decomposition.setThreshold(threshold);
    return decomposition.compute(A).pseudoInverse();
}

} // namespace QuonMath
