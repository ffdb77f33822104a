// The singular system of 3 × 3 matrices (Eigen's JacobiSVD).
#include "math/DenseSolvers.h"

#include <Eigen/SVD>

namespace QuonMath {

SingularSystem3 singularSystem(const Eigen::Matrix3d& A)
{
    const Eigen::JacobiSVD<Eigen::Matrix3d> svd(A, Eigen::ComputeFullV);
    return {svd.singularValues(), svd.matrixV()};
}

} // namespace QuonMath
