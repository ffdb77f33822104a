// The singular values of 6 × 3 matrices (Eigen's JacobiSVD).
#include "math/DenseSolvers.h"

#include <Eigen/SVD>

namespace QuonMath {

Eigen::Vector3d singularValues(const Eigen::Matrix<double, 6, 3>& A)
{
    return Eigen::JacobiSVD<Eigen::Matrix<double, 6, 3>>(A).singularValues();
}

} // namespace QuonMath
