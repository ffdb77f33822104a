#pragma once
// A square sparse matrix in the row-indexed compact storage, zero-based, with a
// Jacobi-preconditioned biconjugate-gradient solver.
//
// Storage after endLoading, positions from 0:
//   values[0..n)  the diagonal (always stored, zeros included); values[n] = −1, meaningless;
//   index[0..n]   where each row's off-diagonal entries start; index[n] = length of both vectors;
//   from n + 1    the off-diagonal values, row by row, each row by ascending column, with
//                 index[p] the column of values[p].
// Two loads of one off-diagonal (row, col) are two stored entries that every product adds up;
// a second load of a diagonal entry replaces the first.

#include "math/MatrixNM.h"
#include "math/VectorN.h"

#include <Eigen/SparseCore>

#include <cstdint>
#include <vector>

namespace QuonMath {

class SparseMatrixN {
public:
    int32_t n = 0;
    std::vector<double> values;
    std::vector<int32_t> index;
    // Per row, the off-diagonal values and their columns loaded in the current pass.
    std::vector<std::vector<double>> rowValues;
    std::vector<std::vector<int>> rowColumns;
    bool loading = false;

    explicit SparseMatrixN(int32_t size);

    // Starts a loading pass. Diagonal entries not loaded again keep their values; the
    // off-diagonal part is rebuilt from this pass's loads alone.
    void beginLoading();
    void setElement(int32_t row, int32_t col, double value);
    // Loads every entry of m, zeros included, at (row0 + i, col0 + j).
    void setBlock(int32_t row0, int32_t col0, const MatrixNM& m);
    // Sorts each row by column and builds the storage.
    void endLoading();

    // A·x, serial; the empty vector on a size mismatch.
    VectorN operator*(const VectorN& x) const;
    // y = A·x into an existing y, parallel over rows (each row written by one thread).
    void multiply(const VectorN& x, VectorN& y) const;
    // y = Aᵀ·x into an existing y, serial.
    void multiplyTransposed(const VectorN& x, VectorN& y) const;
    // z = r / diag, entries with |diag| <= 1e-13 passed through unscaled; parallel.
    void applyPreconditioner(const VectorN& r, VectorN& z) const;

    // Solves A·x = b from x = 0 until |r|/|b| < tol or after itmax + 1 iterations.
    VectorN solve(const VectorN& b, double tol, int itmax) const;
    // Refines x in place from its current value. A breakdown (a zero or non-finite ρ or p̃·q, or a
    // non-finite error) is reported and x keeps the last finite iterate. With verbose > 0 prints
    // the final error estimate and the iteration count.
    void solveInPlace(const VectorN& b, VectorN& x, int itmax, int verbose, double tol) const;

    // Fills target (resized to n × n) with the diagonal and every stored entry, duplicates summed.
    void toEigen(Eigen::SparseMatrix<double>& target) const;
};

} // namespace QuonMath
