#include "math/SparseMatrixN.h"

#include "math/IndexSorting.h"
#include "math/MathOutput.h"
#include "math/ParallelPass.h"

#include <array>
#include <cmath>

namespace QuonMath {

namespace {

// Diagonal entries at most this large in magnitude are not divided by.
constexpr double preconditionerTolerance = 1e-13;

// r / diagonal, or r itself when the diagonal is (almost) zero.
double preconditioned(double diagonal, double r)
{
    return std::fabs(diagonal) > preconditionerTolerance ? r / diagonal : r;
}

void reportBreakdown(int iteration, const char* reason)
{
    mathPrintError("Error: Solver breakdown in iteration %d: %s.\n", iteration, reason);
}

} // namespace

SparseMatrixN::SparseMatrixN(int32_t size)
    : n(size), values(static_cast<size_t>(size) + 1, 0.0), index(static_cast<size_t>(size) + 1, size + 1)
{
}

void SparseMatrixN::beginLoading()
{
    loading = true;
    rowValues.assign(static_cast<size_t>(n), {});
    rowColumns.assign(static_cast<size_t>(n), {});
}

void SparseMatrixN::setElement(int32_t row, int32_t col, double value)
{
    if (!loading) {
        mathPrintError("Error: Not loading.\n");
        return;
    }
    if (row < 0 || row >= n || col < 0 || col >= n) {
        mathPrintError("Error: out of bounds.\n");
        return;
    }
    if (row == col) {
        values[row] = value;
        return;
    }
    rowValues[row].push_back(value);
    rowColumns[row].push_back(col);
}

void SparseMatrixN::setBlock(int32_t row0, int32_t col0, const MatrixNM& m)
{
    for (int32_t i = 0; i < m.rows; ++i)
        for (int32_t j = 0; j < m.cols; ++j)
            setElement(row0 + i, col0 + j, m.data[i][j]);
}

void SparseMatrixN::endLoading()
{
    if (!loading) {
        mathPrintError("Error: Not loading.\n");
        return;
    }
    for (int32_t row = 0; row < n; ++row) {
        std::vector<int>& columns = rowColumns[row];
        if (columns.empty())
            continue;
        std::vector<int> perm(columns.size());
        argsortInts(columns.data(), static_cast<int>(columns.size()), perm.data());
        reorderValues(rowValues[row], perm);
        reorderIndices(columns, perm);
    }
    values.resize(static_cast<size_t>(n) + 1);
    index.resize(static_cast<size_t>(n) + 1);
    index[0] = n + 1;
    values[n] = -1.0;
    int32_t k = n + 1;
    for (int32_t row = 0; row < n; ++row) {
        values.insert(values.end(), rowValues[row].begin(), rowValues[row].end());
        index.insert(index.end(), rowColumns[row].begin(), rowColumns[row].end());
        k += static_cast<int32_t>(rowColumns[row].size());
        index[row + 1] = k;
    }
    rowValues.clear();
    rowValues.shrink_to_fit();
    rowColumns.clear();
    rowColumns.shrink_to_fit();
    loading = false;
}

VectorN SparseMatrixN::operator*(const VectorN& x) const
{
    if (x.n != n) {
        mathPrintError("Error: Mismatched Dimensions.\n");
        return VectorN();
    }
    VectorN y(n);
    for (int32_t i = 0; i < n; ++i)
        y.values[i] = rowProduct(i, x.values.data());
    return y;
}

void SparseMatrixN::multiply(const VectorN& x, VectorN& y) const
{
    if (x.n != n || y.n != n) {
        mathPrintError("Error: Mismatched Dimensions.\n");
        return;
    }
    const double* xv = x.values.data();
    double* yv = y.values.data();
    forEachRow([&](int32_t i) { yv[i] = rowProduct(i, xv); });
}

void SparseMatrixN::multiplyTransposed(const VectorN& x, VectorN& y) const
{
    if (x.n != n || y.n != n) {
        mathPrintError("Error: Mismatched Dimensions.\n");
        return;
    }
    for (int32_t i = 0; i < n; ++i)
        y.values[i] = values[i] * x.values[i];
    for (int32_t i = 0; i < n; ++i)
        for (int32_t k = index[i]; k < index[i + 1]; ++k)
            y.values[index[k]] += values[k] * x.values[i];
}

void sortRowEntries(int32_t* columns, double* values, int32_t count)
{
    // Rows are short: an insertion sort is stable and allocates nothing.
    for (int32_t i = 1; i < count; ++i) {
        const int32_t column = columns[i];
        const double value = values[i];
        int32_t j = i - 1;
        for (; j >= 0 && columns[j] > column; --j) {
            columns[j + 1] = columns[j];
            values[j + 1] = values[j];
        }
        columns[j + 1] = column;
        values[j + 1] = value;
    }
}

SparseTranspose::SparseTranspose(const SparseMatrixN& a)
{
    const int32_t n = a.n;
    const int32_t* aIndex = a.index.data();
    const size_t stored = static_cast<size_t>(aIndex[n]);
    values.reset(new double[stored]);
    index.reset(new int32_t[stored]);
    values[n] = a.values[n];
    index[0] = n + 1;
    // Row c of Aᵀ takes A's entries in column c, in A's row order.
    scatterInSourceOrder(
        static_cast<size_t>(n), static_cast<size_t>(n),
        [aIndex](size_t row, auto&& emit) {
            for (int32_t k = aIndex[row]; k < aIndex[row + 1]; ++k)
                emit(static_cast<size_t>(aIndex[k]), static_cast<size_t>(k));
        },
        [this, &a, n](size_t column, size_t count, size_t before) {
            values[column] = a.values[column];
            index[column + 1] = static_cast<int32_t>(n + 1 + before + count);
        },
        [this, &a](size_t row, size_t k, size_t column, size_t place) {
            const size_t to = static_cast<size_t>(index[column]) + place;
            values[to] = a.values[k];
            index[to] = static_cast<int32_t>(row);
        });
}

void SparseMatrixN::applyPreconditioner(const VectorN& r, VectorN& z) const
{
    if (r.n != n || z.n != n) {
        mathPrintError("Error: Mismatched Dimensions.\n");
        return;
    }
    const double* diag = values.data();
    const double* rv = r.values.data();
    double* zv = z.values.data();
    forEachRow([&](int32_t i) { zv[i] = preconditioned(diag[i], rv[i]); });
}

VectorN SparseMatrixN::solve(const VectorN& b, double tol, int itmax) const
{
    if (b.n != n) {
        mathPrintError("Error: Mismatched Dimensions.\n");
        return VectorN();
    }
    VectorN x(n);
    solveInPlace(b, x, itmax, 0, tol);
    return x;
}

void SparseMatrixN::solveInPlace(const VectorN& b, VectorN& x, int itmax, int verbose, double tol) const
{
    if (b.n != n || x.n != n) {
        mathPrintError("Error: Mismatched Dimensions.\n");
        return;
    }
    const double bnrm = b.norm();
    if (bnrm == 0.0) {
        // The only solution of A·x = 0 the solver can vouch for.
        x.values.assign(static_cast<size_t>(n), 0.0);
        return;
    }
    // On one thread Aᵀ·p̃ is scattered from the rows of A in the sweep that takes A·p, each entry
    // added in the order the stored transpose's row adds it (diagonal first, then by row): A is
    // read once per step and Aᵀ is never built, which on one thread costs more than the solve's
    // first steps. On more threads every row of Aᵀ is written by one thread.
    const bool scatterTransposed = n < parallelMinimumSize || passThreads() == 1;
    const std::unique_ptr<const SparseTranspose> transpose(scatterTransposed ? nullptr : new SparseTranspose(*this));
    VectorN r(n), rt(b), p(n), pt(n), q(n), qt(scatterTransposed ? n : 0);
    multiply(x, q);
    r = b - q;

    // The solver is bound by memory traffic, so each step runs in three sweeps: the new search
    // directions, A·p with p̃·A·p, and the residual updates with the next ρ and |r|. The
    // preconditioned residuals (and Aᵀ·p̃ on more threads) are computed where they are read
    // instead of being stored, and x moves by α·p in the next step's first sweep, once that step
    // is known to be finite, so a breakdown leaves x at the last finite iterate.
    const double* diag = values.data();
    const int32_t* columns = index.data();
    auto rhoTerm = [&](int32_t i) { return preconditioned(diag[i], r.values[i]) * rt.values[i]; };
    double err = r.norm() / bnrm;
    double rhoPrevious = 1.0;
    double rho = blockOrderedSum(n, rhoTerm);
    bool movePending = false;
    double alpha = 0.0;
    int iterations = 0;
    for (;;) {
        const int iteration = iterations + 1;
        if (rho == 0.0 || !std::isfinite(rho)) {
            // A residual that is zero or already meets the tolerance is no breakdown.
            if (err != 0.0 && !(err < tol))
                reportBreakdown(iteration, "rho is zero or not finite");
            break;
        }
        // The first directions are z and z̃ themselves.
        const double beta = iteration == 1 ? 0.0 : rho / rhoPrevious;
        double* xv = x.values.data();
        double* pv = p.values.data();
        double* ptv = pt.values.data();
        double* qtv = qt.values.data();
        const bool move = movePending;
        forEachRow([&](int32_t i) {
            if (move)
                xv[i] = xv[i] + alpha * pv[i];
            const double z = preconditioned(diag[i], r.values[i]);
            const double zt = preconditioned(diag[i], rt.values[i]);
            pv[i] = iteration == 1 ? z : beta * pv[i] + z;
            ptv[i] = iteration == 1 ? zt : beta * ptv[i] + zt;
            if (scatterTransposed)
                qtv[i] = diag[i] * ptv[i];
        });
        movePending = false;
        rhoPrevious = rho;
        // q = A·p with p̃·q; on one thread q̃ gathers Aᵀ·p̃ from the same entries.
        double ptq = 0.0;
        if (scatterTransposed) {
            ptq = blockOrderedSumsInOrder<1>(n, [&](int32_t i) {
                const double pti = ptv[i];
                double sum = diag[i] * pv[i];
                for (int32_t k = columns[i]; k < columns[i + 1]; ++k) {
                    sum += values[k] * pv[columns[k]];
                    qtv[columns[k]] += values[k] * pti;
                }
                q.values[i] = sum;
                return std::array<double, 1>{pti * sum};
            })[0];
        } else {
            ptq = blockOrderedSum(n, [&](int32_t i) {
                q.values[i] = rowProduct(i, pv);
                return ptv[i] * q.values[i];
            });
        }
        alpha = rho / ptq;
        if (ptq == 0.0 || !std::isfinite(alpha)) {
            reportBreakdown(iteration, "the search directions are conjugate to zero");
            break;
        }
        const std::array<double, 2> sums = blockOrderedSums<2>(n, [&](int32_t i) {
            r.values[i] += -alpha * q.values[i];
            rt.values[i] += -alpha * (scatterTransposed ? qtv[i] : transpose->rowProduct(i, ptv));
            return std::array<double, 2>{r.values[i] * r.values[i], rhoTerm(i)};
        });
        rho = sums[1];
        const double stepErr = std::sqrt(sums[0]) / bnrm;
        if (!std::isfinite(stepErr)) {
            reportBreakdown(iteration, "the error estimate is not finite");
            break;
        }
        movePending = true;
        err = stepErr;
        iterations = iteration;
        if (err < tol || iterations > itmax)
            break;
    }
    if (movePending) {
        forEachRow([&](int32_t i) { x.values[i] = x.values[i] + alpha * p.values[i]; });
    }
    if (verbose > 0) {
        mathPrintMessage("Error estimation = %e", err);
        mathPrintMessage("Iterations = %d", iterations);
    }
}

void SparseMatrixN::toEigen(Eigen::SparseMatrix<double>& target) const
{
    std::vector<Eigen::Triplet<double>> triplets;
    triplets.reserve(values.size());
    for (int32_t i = 0; i < n; ++i)
        triplets.emplace_back(i, i, values[i]);
    for (int32_t i = 0; i < n; ++i)
        for (int32_t k = index[i]; k < index[i + 1]; ++k)
            triplets.emplace_back(i, index[k], values[k]);
    target.resize(n, n);
    target.setFromTriplets(triplets.begin(), triplets.end());
}

} // namespace QuonMath
