// The singular value decompositions (Eigen's JacobiSVD).
#include "math/DenseSolvers.h"

#include "math/Preconditions.h"

#include <Eigen/SVD>

namespace QuonMath {

Eigen::Vector4d singularValues(const Eigen::Matrix<double, 5, 4>& A)
{
    return Eigen::JacobiSVD<Eigen::Matrix<double, 5, 4>>(A).singularValues();
}

Eigen::Vector3d singularValues(const Eigen::Matrix<double, 6, 3>& A)
{
    return Eigen::JacobiSVD<Eigen::Matrix<double, 6, 3>>(A).singularValues();
}

SingularSystem3 singularSystem(const Eigen::Matrix3d& A)
{
    const Eigen::JacobiSVD<Eigen::Matrix3d> svd(A, Eigen::ComputeFullV);
    return {svd.singularValues(), svd.matrixV()};
}

SingularSystem3 singularSystem(const Eigen::Matrix<double, 3, Eigen::Dynamic, 0, 3, 4>& A)
{
    QUON_PRECONDITION(A.cols() <= 3);
    const Eigen::JacobiSVD<Eigen::Matrix<double, 3, Eigen::Dynamic, 0, 3, 4>> svd(A, Eigen::ComputeFullV);
    const Eigen::Index n = svd.singularValues().size();
    SingularSystem3 out{Eigen::Vector3d::Zero(), Eigen::Matrix3d::Zero()};
    out.values.head(n) = svd.singularValues();
    out.V.topLeftCorner(svd.matrixV().rows(), svd.matrixV().cols()) = svd.matrixV();
    return out;
}

} // namespace QuonMath
