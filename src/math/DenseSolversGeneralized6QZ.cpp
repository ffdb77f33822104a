// The real QZ of 6 × 6 pencils, which the generalized eigen solver of that size runs: half of its
// compile time, so in a unit of its own.
#include "math/DenseSolversGeneralized.h"

template class Eigen::RealQZ<Eigen::Matrix<double, 6, 6>>;
