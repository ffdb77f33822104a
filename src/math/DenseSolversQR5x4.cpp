// The column-pivoting Householder QR of 5 × 4 matrices: the factors, Q, Q·v and the least-squares
// solve.
#include "math/DenseSolversQR.h"

namespace QuonMath {

ColPivQR<5, 4> colPivQR(const Eigen::Matrix<double, 5, 4>& A)
{
    return qrSteps::factorsOf(A);
}

Eigen::Matrix<double, 5, 5> householderQ(const ColPivQR<5, 4>& qr)
{
    return qrSteps::reflectors(qr);
}

Eigen::Matrix<double, 5, 5> householderQ(const Eigen::Matrix<double, 5, 4>& A)
{
    return qrSteps::fullQ(A);
}

Eigen::Matrix<double, 5, 1> applyHouseholderQ(const ColPivQR<5, 4>& qr, const Eigen::Matrix<double, 5, 1>& v)
{
    return qrSteps::reflectors(qr) * v;
}

Eigen::Vector4d solve(const ColPivQR<5, 4>& qr, const Eigen::Matrix<double, 5, 1>& b)
{
    return qrSteps::leastSquares(qr, b);
}

} // namespace QuonMath
