// The singular values of 5 × 4 matrices (Eigen's JacobiSVD; each size in a unit of its own).
#include "math/DenseSolvers.h"

#include <Eigen/SVD>

namespace QuonMath {

Eigen::Vector4d singularValues(const Eigen::Matrix<double, 5, 4>& A)
{
    return Eigen::JacobiSVD<Eigen::Matrix<double, 5, 4>>(A).singularValues();
}

} // namespace QuonMath
