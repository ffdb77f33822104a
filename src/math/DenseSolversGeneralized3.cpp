// The generalized eigen solver of 3 × 3 pencils.
#include "math/DenseSolversGeneralized.h"

namespace QuonMath {

template GeneralizedEigenResult<3> generalizedEigen<3>(const Eigen::Matrix3d&, const Eigen::Matrix3d&, bool);

} // namespace QuonMath
