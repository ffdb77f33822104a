#pragma once
// The steps of Eigen's ColPivHouseholderQR on the plain factors (ColPivQR), for the
// DenseSolversQR*.cpp units only: each compiles the QR of one matrix size, alone, since every size is
// tens of seconds of template instantiation.

#include "math/DenseSolvers.h"

#include <Eigen/QR>

namespace QuonMath::qrSteps {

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

} // namespace QuonMath::qrSteps
