// The singular system of 3 × m matrices, m ≤ 3 (Eigen's JacobiSVD).
#include "math/DenseSolvers.h"

#include "math/Preconditions.h"

#include <Eigen/SVD>

namespace QuonMath {

SingularSystem3 singularSystem(const Eigen::Matrix<double, 3, Eigen::Dynamic, 0, 3, 4>& A)
{
    QUON_PRECONDITION(A.cols() <= 3);
    const Eigen::JacobiSVD<Eigen::Matrix<double, 3, Eigen::Dynamic, 0, 3, 4>> svd(A, Eigen::ComputeFullV);
    // n = min(3, cols). With fewer columns, the values and the parts of V past n stay zero: a 3 ×
    // 2 A fills two values and V's top-left 2 × 2.
    const Eigen::Index n = svd.singularValues().size();
    SingularSystem3 out{Eigen::Vector3d::Zero(), Eigen::Matrix3d::Zero()};
    out.values.head(n) = svd.singularValues();
    out.V.topLeftCorner(svd.matrixV().rows(), svd.matrixV().cols()) = svd.matrixV();
    return out;
}

} // namespace QuonMath
