// The column-pivoting Householder QR of 5 × 3 matrices: the factors, Q and the least-squares solve.
#include "math/DenseSolversQR.h"

namespace QuonMath {

ColPivQR<5, 3> colPivQR(const Eigen::Matrix<double, 5, 3>& A)
{
    return qrSteps::factorsOf(A);
}

Eigen::Matrix<double, 5, 5> householderQ(const ColPivQR<5, 3>& qr)
{
    return qrSteps::reflectors(qr);
}

Eigen::Matrix<double, 5, 5> householderQ(const Eigen::Matrix<double, 5, 3>& A)
{
    return qrSteps::fullQ(A);
}

Eigen::Vector3d solve(const ColPivQR<5, 3>& qr, const Eigen::Matrix<double, 5, 1>& b)
{
    return qrSteps::leastSquares(qr, b);
}

} // namespace QuonMath
