// SparseMatrixN against Eigen on a 3D 7-point Laplacian of 100³ unknowns: the parallel product
// for 1 thread and all cores, Eigen's single-threaded row-major product, and a fixed number of
// solver iterations.

#include "math/SparseMatrixN.h"
#include "support/ThreadCount.h"

#include <Eigen/SparseCore>
#include <benchmark/benchmark.h>

#include <cmath>

using QuonMath::SparseMatrixN;
using QuonMath::VectorN;

namespace {

constexpr int gridSide = 100;
// 100³ = 1 000 000 unknowns, one per grid point, numbered with i fastest: row = (k·100 + j)·100 +
// i.
constexpr int unknowns = gridSide * gridSide * gridSide;
// A small shift keeps the system nonsingular and the solver away from breakdown.
constexpr double diagonal = 6.01;
constexpr int solverIterations = 20;

// The same matrix is held twice, as SparseMatrixN and as an Eigen row-major matrix, beside shared
// input vectors, so both products do equal work.
struct LaplacianSystem {
    SparseMatrixN A{unknowns};
    Eigen::SparseMatrix<double, Eigen::RowMajor> eigenA;
    VectorN x{unknowns};
    VectorN b{unknowns};
    // Nonzeros: 10⁶ diagonal entries plus 2 × 3 × 99 × 100 × 100 = 5 940 000 neighbour entries, 6
    // 940 000 in all; interior rows hold 7 and boundary rows fewer.
    long long storedEntries = 0;

    LaplacianSystem()
    {
        A.beginLoading();
        for (int k = 0; k < gridSide; ++k)
            for (int j = 0; j < gridSide; ++j)
                for (int i = 0; i < gridSide; ++i) {
                    const int row = (k * gridSide + j) * gridSide + i;
                    A.setElement(row, row, diagonal);
                    const int coordinate[3] = {i, j, k};
                    const int stride[3] = {1, gridSide, gridSide * gridSide};
                    for (int axis = 0; axis < 3; ++axis) {
                        // Neighbours off the grid are left out, so a corner row such as row 0 has
                        // only three −1 entries.
                        if (coordinate[axis] > 0)
                            A.setElement(row, row - stride[axis], -1.0);
                        if (coordinate[axis] + 1 < gridSide)
                            A.setElement(row, row + stride[axis], -1.0);
                    }
                }
        A.endLoading();
        Eigen::SparseMatrix<double> columnMajor;
        // toEigen fills a column-major matrix; the assignment converts it to row-major, and
        // compressing packs it before the entries are counted.
        A.toEigen(columnMajor);
        eigenA = columnMajor;
        eigenA.makeCompressed();
        storedEntries = eigenA.nonZeros();
        for (int i = 0; i < unknowns; ++i) {
            x.values[i] = std::sin(0.001 * i);
            b.values[i] = 1.0 + std::cos(0.002 * i);
        }
    }
};

const LaplacianSystem& laplacian()
{
    // Built on the first call, which each benchmark makes before its timed loop, and shared by all
    // three.
    static const LaplacianSystem system;
    return system;
}

void SparseMatrixNMultiply(benchmark::State& state)
{
    const LaplacianSystem& s = laplacian();
    // range(0) is the thread count that threadCounts registers, held for the whole benchmark.
    const ThreadCount threads(static_cast<int>(state.range(0)));
    VectorN y(unknowns);
    for (auto _ : state) {
        s.A.multiply(s.x, y);
        benchmark::DoNotOptimize(y.values.data());
    }
    // Items are stored entries, so the rate is nonzeros multiplied per second.
    state.SetItemsProcessed(state.iterations() * s.storedEntries);
}

void EigenRowMajorProduct(benchmark::State& state)
{
    const LaplacianSystem& s = laplacian();
    Eigen::setNbThreads(1);
    // Views the values of x in place for Eigen, with no copy.
    const Eigen::Map<const Eigen::VectorXd> x(s.x.values.data(), unknowns);
    Eigen::VectorXd y(unknowns);
    for (auto _ : state) {
        // noalias lets Eigen write into y directly, without a temporary.
        y.noalias() = s.eigenA * x;
        benchmark::DoNotOptimize(y.data());
    }
    state.SetItemsProcessed(state.iterations() * s.storedEntries);
}

void SparseMatrixNSolverIterations(benchmark::State& state)
{
    const LaplacianSystem& s = laplacian();
    const ThreadCount threads(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // A new x on each run, so every solve starts from the same kind of vector rather than the
        // last answer.
        VectorN x(unknowns);
        // Tolerance 0 never stops early: itmax + 1 iterations run.
        s.A.solveInPlace(s.b, x, solverIterations - 1, 0, 0.0);
        benchmark::DoNotOptimize(x.values.data());
    }
}

// Registers 1 thread and, only when more are available, every available thread, so a single-core
// machine gets no duplicate run.
void threadCounts(benchmark::internal::Benchmark* b)
{
    b->Arg(1);
    if (availableThreads() > 1)
        b->Arg(availableThreads());
}

} // namespace

BENCHMARK(SparseMatrixNMultiply)->Apply(threadCounts)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(EigenRowMajorProduct)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(SparseMatrixNSolverIterations)->Apply(threadCounts)->UseRealTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
