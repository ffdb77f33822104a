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
#include "math/ParallelPass.h"
#include "math/VectorN.h"

#include <Eigen/SparseCore>

#include <cstdint>
#include <memory>
#include <vector>

namespace QuonMath {

// Row i times x of a matrix in the row-indexed storage.
inline double storedRowProduct(const double* values, const int32_t* index, int32_t i, const double* x)
{
    double sum = values[i] * x[i];
    const int32_t end = index[i + 1];
    for (int32_t k = index[i]; k < end; ++k)
        sum += values[k] * x[index[k]];
    return sum;
}

class SparseMatrixN {
public:
    // Below this many rows or entries a loop runs on the calling thread: starting the other
    // threads would cost more than the loop. Longer loops run on the parallel pass's mechanism in
    // chunks of this size (its own 256-element chunks cost a single thread about a fifth of a
    // streaming vector update).
    static constexpr int32_t parallelMinimumSize = 4096;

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

    // Builds the storage in one pass instead of a loading pass: row r gets offDiagonalCounts[r]
    // entries, which fill(r, columns, values) writes in any order (they are then sorted by
    // column, equal columns kept in the order written) and returns r's diagonal. Rows are
    // filled in parallel, each by one thread; fill must touch nothing shared.
    template <class Fill>
    void assembleRows(const std::vector<int32_t>& offDiagonalCounts, Fill fill);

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

    // Row i of A times x.
    double rowProduct(int32_t i, const double* x) const { return storedRowProduct(values.data(), index.data(), i, x); }

    // Fills target (resized to n × n) with the diagonal and every stored entry, duplicates summed.
    void toEigen(Eigen::SparseMatrix<double>& target) const;

private:
    // Runs row(i) for every row, on all threads in chunks of parallelMinimumSize rows.
    template <class Row>
    void forEachRow(Row&& row) const
    {
        QuonMath::parallelChunks(n, parallelMinimumSize, parallelMinimumSize, [&row](long begin, long end) {
            for (long i = begin; i < end; ++i)
                row(static_cast<int32_t>(i));
        });
    }
};

// Aᵀ of a closed matrix in the same storage, for the solver to take its rows on all threads like
// those of A. Each row lists its entries in ascending column, so its products add them in the
// order multiplyTransposed does. The arrays are first written by the threads that fill them:
// touching fresh memory first on one thread would cost more than the transpose itself.
class SparseTranspose {
public:
    explicit SparseTranspose(const SparseMatrixN& a);

    double rowProduct(int32_t i, const double* x) const { return storedRowProduct(values.get(), index.get(), i, x); }

private:
    std::unique_ptr<double[]> values;
    std::unique_ptr<int32_t[]> index;
};

// Sorts count entries by column, keeping the order of equal columns.
void sortRowEntries(int32_t* columns, double* values, int32_t count);

template <class Fill>
void SparseMatrixN::assembleRows(const std::vector<int32_t>& offDiagonalCounts, Fill fill)
{
    loading = false;
    rowValues.clear();
    rowColumns.clear();
    index.assign(static_cast<size_t>(n) + 1, 0);
    index[0] = n + 1;
    for (int32_t row = 0; row < n; ++row)
        index[row + 1] = index[row] + offDiagonalCounts[row];
    const int32_t stored = index[n];
    index.resize(static_cast<size_t>(stored));
    values.assign(static_cast<size_t>(stored), 0.0);
    values[n] = -1.0;
    forEachRow([&](int32_t row) {
        int32_t* columns = index.data() + index[row];
        double* entries = values.data() + index[row];
        values[row] = fill(row, columns, entries);
        sortRowEntries(columns, entries, index[row + 1] - index[row]);
    });
}

} // namespace QuonMath
