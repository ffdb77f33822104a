// The column-pivoting Householder QR of 5 × 5 matrices: Q.
#include "math/DenseSolversQR.h"

namespace QuonMath {

Eigen::Matrix<double, 5, 5> householderQ(const Eigen::Matrix<double, 5, 5>& A)
{
    return qrSteps::fullQ(A);
}

} // namespace QuonMath
