// The column-pivoting Householder QR: its factors as plain data, Q and the least-squares solve from
// them by Eigen's own steps.
#include "math/DenseSolvers.h"

#include <Eigen/QR>

namespace QuonMath {

namespace {

template <int Rows, int Cols>
ColPivQR<Rows, Cols> factorsOf(const Eigen::Matrix<double, Rows, Cols>& A)
{
    const Eigen::ColPivHouseholderQR<Eigen::Matrix<double, Rows, Cols>> qr(A);
    ColPivQR<Rows, Cols> out;
    out.packed = qr.matrixQR();
    out.hCoeffs = qr.hCoeffs();
    out.permutation = qr.colsPermutation();
    out.rank = static_cast<int>(qr.rank());
    out.nonzeroPivots = static_cast<int>(qr.nonzeroPivots());
    return out;
}

// The sequence of reflectors ColPivHouseholderQR::householderQ gives.
template <int Rows, int Cols>
Eigen::HouseholderSequence<Eigen::Matrix<double, Rows, Cols>, Eigen::Matrix<double, Cols, 1>>
reflectors(const ColPivQR<Rows, Cols>& qr)
{
    return {qr.packed, qr.hCoeffs};
}

// ColPivHouseholderQR::solve.
template <int Rows, int Cols>
Eigen::Matrix<double, Cols, 1> leastSquares(const ColPivQR<Rows, Cols>& qr, const Eigen::Matrix<double, Rows, 1>& b)
{
    Eigen::Matrix<double, Cols, 1> x;
    const Eigen::Index pivots = qr.nonzeroPivots;
    if (pivots == 0) {
        x.setZero();
        return x;
    }
    Eigen::Matrix<double, Rows, 1> c(b);
    c.applyOnTheLeft(reflectors(qr).setLength(pivots).adjoint());
    qr.packed.topLeftCorner(pivots, pivots).template triangularView<Eigen::Upper>().solveInPlace(c.topRows(pivots));
    for (Eigen::Index i = 0; i < pivots; ++i)
        x.row(qr.permutation.indices().coeff(i)) = c.row(i);
    for (Eigen::Index i = pivots; i < Cols; ++i)
        x.row(qr.permutation.indices().coeff(i)).setZero();
    return x;
}

template <int Cols>
Eigen::Matrix<double, 5, 5> fullQ(const Eigen::Matrix<double, 5, Cols>& A)
{
    const Eigen::ColPivHouseholderQR<Eigen::Matrix<double, 5, Cols>> qr(A);
    return qr.householderQ();
}

} // namespace

ColPivQR<5, 2> colPivQR(const Eigen::Matrix<double, 5, 2>& A)
{
    return factorsOf(A);
}

ColPivQR<5, 3> colPivQR(const Eigen::Matrix<double, 5, 3>& A)
{
    return factorsOf(A);
}

ColPivQR<5, 4> colPivQR(const Eigen::Matrix<double, 5, 4>& A)
{
    return factorsOf(A);
}

Eigen::Matrix<double, 5, 5> householderQ(const ColPivQR<5, 3>& qr)
{
    return reflectors(qr);
}

Eigen::Matrix<double, 5, 5> householderQ(const ColPivQR<5, 4>& qr)
{
    return reflectors(qr);
}

Eigen::Matrix<double, 5, 5> householderQ(const Eigen::Matrix<double, 5, 3>& A)
{
    return fullQ(A);
}

Eigen::Matrix<double, 5, 5> householderQ(const Eigen::Matrix<double, 5, 4>& A)
{
    return fullQ(A);
}

Eigen::Matrix<double, 5, 5> householderQ(const Eigen::Matrix<double, 5, 5>& A)
{
    return fullQ(A);
}

Eigen::Matrix<double, 5, 2> thinHouseholderQ(const ColPivQR<5, 2>& qr)
{
    return reflectors(qr) * Eigen::Matrix<double, 5, 2>::Identity();
}

Eigen::Matrix<double, 5, 1> applyHouseholderQ(const ColPivQR<5, 4>& qr, const Eigen::Matrix<double, 5, 1>& v)
{
    return reflectors(qr) * v;
}

Eigen::Vector3d householderQTimes(const Eigen::Matrix3d& A, const Eigen::Vector3d& v)
{
    const Eigen::ColPivHouseholderQR<Eigen::Matrix3d> qr(A);
    return qr.householderQ() * v;
}

Eigen::Matrix3d pseudoInverse(const Eigen::Matrix3d& A, double threshold)
{
    Eigen::CompleteOrthogonalDecomposition<Eigen::Matrix3d> decomposition;
    decomposition.setThreshold(threshold);
    return decomposition.compute(A).pseudoInverse();
}

Eigen::Vector3d solve(const ColPivQR<5, 3>& qr, const Eigen::Matrix<double, 5, 1>& b)
{
    return leastSquares(qr, b);
}

Eigen::Vector4d solve(const ColPivQR<5, 4>& qr, const Eigen::Matrix<double, 5, 1>& b)
{
    return leastSquares(qr, b);
}

} // namespace QuonMath
