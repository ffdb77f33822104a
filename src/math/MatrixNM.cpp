/*
 * Dense matrices stored as a vector of rows, with products that do nothing when the shapes
 * disagree, a determinant by cofactor expansion and a checked matrix-vector product. operator*=,
 * operator* and preMultiply all go through the same product helper, and determinant recurses
 * through minorMatrix, which always drops column 0.
 */
#include "math/MatrixNM.h"

#include "math/MathOutput.h"

namespace QuonMath {

namespace {

// a · b for matching shapes; each entry summed over the inner index in increasing order.
MatrixNM product(const MatrixNM& a, const MatrixNM& b)
{
    MatrixNM result(a.rows, b.cols, 0.0);
    for (int32_t i = 0; i < a.rows; ++i)
        for (int32_t j = 0; j < b.cols; ++j) {
            double sum = 0.0;
            for (int32_t k = 0; k < a.cols; ++k)
                sum += a.data[i][k] * b.data[k][j];
            result.data[i][j] = sum;
        }
    return result;
}

} // namespace

MatrixNM::MatrixNM(int32_t rowCount, int32_t colCount, double fill)
    : data(static_cast<size_t>(rowCount), std::vector<double>(static_cast<size_t>(colCount), fill)),
      rows(rowCount), cols(colCount)
{
}

MatrixNM& MatrixNM::operator*=(const MatrixNM& m)
{
    // Mismatched shapes leave the matrix unchanged and print no error.
    if (cols == m.rows)
        *this = product(*this, m);
    return *this;
}

void MatrixNM::preMultiply(const MatrixNM& m)
{
    if (m.cols == rows)
        *this = product(m, *this);
}

MatrixNM MatrixNM::operator*(const MatrixNM& m) const
{
    MatrixNM result(*this);
    result *= m;
    return result;
}

MatrixNM MatrixNM::operator*(double s) const
{
    MatrixNM result(*this);
    for (std::vector<double>& row : result.data)
        for (double& v : row)
            v *= s;
    return result;
}

MatrixNM operator*(double s, const MatrixNM& m)
{
    return m * s;
}

void MatrixNM::setIdentity()
{
    for (int32_t i = 0; i < rows; ++i)
        for (int32_t j = 0; j < cols; ++j)
            data[i][j] = i == j ? 1.0 : 0.0;
}

MatrixNM MatrixNM::transpose() const
{
    MatrixNM result(cols, rows, 0.0);
    for (int32_t i = 0; i < rows; ++i)
        for (int32_t j = 0; j < cols; ++j)
            result.data[j][i] = data[i][j];
    return result;
}

double MatrixNM::determinant() const
{
    if (rows != cols) {
        mathPrintError("Error: Determinant only defined for square matrices.\n");
        return -1.0;
    }
    if (rows == 0)
        return 0.0;
    if (rows == 1)
        return data[0][0];
    const std::vector<std::vector<double>>& m = data;
    // Size 3 uses the direct six-term formula, while sizes 2 and 4 or more go through the
    // expansion below; a 2×2 reaches 1×1 minors, so [[a,b],[c,d]] gives a·d − c·b.
    if (rows == 3)
        return m[0][0] * m[1][1] * m[2][2] + m[0][1] * m[1][2] * m[2][0] + m[0][2] * m[1][0] * m[2][1] -
               m[0][2] * m[1][1] * m[2][0] - m[0][0] * m[1][2] * m[2][1] - m[0][1] * m[1][0] * m[2][2];
    double det = 0.0;
    for (int32_t i = 0; i < rows; ++i) {
        const double sign = i % 2 == 0 ? 1.0 : -1.0;
        // Expansion along column 0: the term for row i carries the sign (−1)^i and the minor that
        // lacks row i and column 0.
        det += sign * m[i][0] * minorMatrix(i).determinant();
    }
    return det;
}

MatrixNM MatrixNM::minorMatrix(int32_t row) const
{
    if (row < 0 || row >= rows || cols == 0) {
        mathPrintError("Error: invalid indices\n");
        // An invalid row yields a 1×1 zero matrix after the error, so a determinant taken from it
        // is 0.
        return MatrixNM(1, 1, 0.0);
    }
    MatrixNM result(rows - 1, cols - 1, 0.0);
    // target counts the rows written so far, which skip the removed row.
    for (int32_t i = 0, target = 0; i < rows; ++i) {
        if (i == row)
            continue;
        for (int32_t j = 1; j < cols; ++j)
            result.data[target][j - 1] = data[i][j];
        ++target;
    }
    return result;
}

void MatrixNM::multiply(const VectorN& x, VectorN& y) const
{
    // A string literal is thrown, not an exception class, when x lacks cols entries or y lacks
    // rows entries; otherwise y is overwritten in place.
    if (x.n != cols || y.n != rows)
        throw "Operator error multiply in MatrixNM";
    for (int32_t i = 0; i < rows; ++i) {
        double sum = 0.0;
        for (int32_t j = 0; j < cols; ++j)
            sum += data[i][j] * x.values[j];
        y.values[i] = sum;
    }
}

} // namespace QuonMath
