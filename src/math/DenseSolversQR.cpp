// The column-pivoting Householder QR of 5 × 2 matrices: the factors as plain data and the thin Q.
#include "math/DenseSolversQR.h"

namespace QuonMath {

ColPivQR<5, 2> colPivQR(const Eigen::Matrix<double, 5, 2>& A)
{
    return qrSteps::factorsOf(A);
}

Eigen::Matrix<double, 5, 2> thinHouseholderQ(const ColPivQR<5, 2>& qr)
{
    return qrSteps::reflectors(qr) * Eigen::Matrix<double, 5, 2>::Identity();
}

} // namespace QuonMath
