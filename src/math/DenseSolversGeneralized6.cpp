// The generalized eigen solver of 6 × 6 pencils.
#include "math/DenseSolversGeneralized.h"

namespace QuonMath {

template GeneralizedEigenResult<6> generalizedEigen<6>(const Eigen::Matrix<double, 6, 6>&,
                                                       const Eigen::Matrix<double, 6, 6>&, bool);

} // namespace QuonMath
