#pragma once
// A dense rows × cols matrix of doubles, stored as separate rows; entry (i, j) is data[i][j].
// Copies are deep. A matrix with no rows or no columns is valid.

#include "math/VectorN.h"

#include <cstdint>
#include <vector>

namespace QuonMath {

class MatrixNM {
public:
    std::vector<std::vector<double>> data;
    int32_t rows = 0;
    int32_t cols = 0;

    MatrixNM(int32_t rowCount, int32_t colCount, double fill);

    // this = this · m when cols == m.rows; otherwise unchanged, silently.
    MatrixNM& operator*=(const MatrixNM& m);
    // this = m · this when m.cols == rows; otherwise unchanged, silently.
    void preMultiply(const MatrixNM& m);
    // A copy of this times m; a copy of this when the shapes do not match.
    MatrixNM operator*(const MatrixNM& m) const;
    MatrixNM operator*(double s) const;

    // Ones on the main diagonal, zeros elsewhere, for any shape.
    void setIdentity();
    MatrixNM transpose() const;
    // Expansion along the first column; −1 with an error line for a non-square matrix.
    double determinant() const;
    // The matrix without the given row and the first column; [[0]] with an error line when
    // the row is not valid or there are no columns.
    MatrixNM minorMatrix(int32_t row) const;
    // y = this · x into an existing y; throws the string "Operator error multiply in MatrixNM"
    // unless x.n == cols and y.n == rows (y is then untouched).
    void multiply(const VectorN& x, VectorN& y) const;
};

MatrixNM operator*(double s, const MatrixNM& m);

} // namespace QuonMath
