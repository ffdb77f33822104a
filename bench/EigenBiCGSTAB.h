#pragma once
// The reference the sparse solves are measured against: Eigen's BiCGSTAB with its diagonal
// preconditioner on the same matrix, right-hand side and start, with the iteration count it
// needed and the true relative residual of its answer.

#include "math/MathOutput.h"
#include "math/SparseMatrixN.h"
#include "math/VectorN.h"

#include <Eigen/IterativeLinearSolvers>
#include <Eigen/SparseCore>

#include <chrono>
#include <cstdio>

namespace bench_eigen {

using RowMajorMatrix = Eigen::SparseMatrix<double, Eigen::RowMajor>;

// The same matrix in Eigen's row-major storage, built row by row without intermediate copies.
inline RowMajorMatrix toEigenRowMajor(const QuonMath::SparseMatrixN& a)
{
    RowMajorMatrix m(a.n, a.n);
    Eigen::VectorXi rowSizes(a.n);
    for (int row = 0; row < a.n; ++row)
        rowSizes[row] = a.index[row + 1] - a.index[row] + 1;
    m.reserve(rowSizes);
    for (int row = 0; row < a.n; ++row) {
        m.coeffRef(row, row) += a.values[row];
        for (int k = a.index[row]; k < a.index[row + 1]; ++k)
            m.coeffRef(row, a.index[k]) += a.values[k];
    }
    m.makeCompressed();
    return m;
}

// |b − A·x| / |b|.
inline double relativeResidual(const RowMajorMatrix& A, const QuonMath::VectorN& b, const double* x)
{
    const Eigen::Map<const Eigen::VectorXd> xv(x, A.rows());
    const Eigen::Map<const Eigen::VectorXd> bv(b.values.data(), A.rows());
    return (bv - A * xv).norm() / bv.norm();
}

// The same for our matrix, by its own product.
inline double relativeResidual(const QuonMath::SparseMatrixN& A, const QuonMath::VectorN& b, const QuonMath::VectorN& x)
{
    QuonMath::VectorN product(A.n);
    A.multiply(x, product);
    return (b - product).norm() / b.norm();
}

struct Run {
    double seconds = 0.0;
    int iterations = 0;
    double residual = 0.0;
};

// Solves from start (zeros when empty) to the relative residual tolerance.
inline Run solveBiCGSTAB(const RowMajorMatrix& A, const QuonMath::VectorN& b, const QuonMath::VectorN& start,
                         double tolerance, int maxIterations)
{
    const Eigen::Map<const Eigen::VectorXd> bv(b.values.data(), A.rows());
    const auto begin = std::chrono::steady_clock::now();
    Eigen::BiCGSTAB<RowMajorMatrix> solver;
    solver.setTolerance(tolerance);
    solver.setMaxIterations(maxIterations);
    solver.compute(A);
    Eigen::VectorXd x;
    if (start.n == A.rows())
        x = solver.solveWithGuess(bv, Eigen::Map<const Eigen::VectorXd>(start.values.data(), A.rows()));
    else
        x = solver.solve(bv);
    Run run;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    run.iterations = static_cast<int>(solver.iterations());
    run.residual = relativeResidual(A, b, x.data());
    return run;
}

// While alive, the math library's messages are read for the iteration count our solver prints
// with verbose output ("Iterations = %d") instead of being printed.
class PrintedIterations {
public:
    PrintedIterations() : previous(QuonMath::mathMessageHook) { QuonMath::mathMessageHook = read; }
    ~PrintedIterations() { QuonMath::mathMessageHook = previous; }
    PrintedIterations(const PrintedIterations&) = delete;
    PrintedIterations& operator=(const PrintedIterations&) = delete;
    // The count of the last verbose solve; −1 before one.
    static int last() { return count(); }

private:
    static int& count()
    {
        static int iterations = -1;
        return iterations;
    }
    static int read(const char* text)
    {
        std::sscanf(text, "Iterations = %d", &count());
        return 0;
    }
    QuonMath::MathOutputHook previous;
};

} // namespace bench_eigen
