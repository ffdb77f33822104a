#include "math/ComplexSparseMatrix.h"

#include <gtest/gtest.h>

#include "support/ThreadCount.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <random>
#include <vector>

using QuonMath::ComplexSparseMatrix;
using Complex = std::complex<double>;

namespace {

// A smoothing system like the line field's: diagonal w + 1, six couplings per row of total
// weight w, each a rotation, to random columns (a row may name a column twice or itself), so
// the matrix is neither symmetric nor Hermitian and its condition is about 2w + 1.
ComplexSparseMatrix smoothingSystem(int n, double w, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> column(0, n - 1);
    std::uniform_real_distribution<double> share(0.5, 1.5), angle(-3.0, 3.0);
    constexpr int couplings = 6;
    std::vector<int> rowColumns;
    std::vector<Complex> rowValues;
    for (int i = 0; i < n; ++i) {
        rowColumns.push_back(i);
        rowValues.push_back(w + 1.0);
        double shares[couplings], total = 0.0;
        for (double& s : shares)
            total += (s = share(random));
        for (const double s : shares) {
            rowColumns.push_back(column(random));
            rowValues.push_back(-w * s / total * std::polar(1.0, angle(random)));
        }
    }
    ComplexSparseMatrix A;
    A.assembleRows(std::vector<int>(n, couplings + 1), [&](int i, int* columns, Complex* values) {
        std::copy_n(rowColumns.begin() + i * (couplings + 1), couplings + 1, columns);
        std::copy_n(rowValues.begin() + i * (couplings + 1), couplings + 1, values);
    });
    return A;
}

std::vector<Complex> times(const ComplexSparseMatrix& A, const std::vector<Complex>& x)
{
    std::vector<Complex> y(x.size());
    A.multiply(x.data(), y.data());
    return y;
}

double distance(const std::vector<Complex>& a, const std::vector<Complex>& b)
{
    double sum = 0.0;
    for (size_t i = 0; i < a.size(); ++i)
        sum += std::norm(a[i] - b[i]);
    return std::sqrt(sum);
}

double length(const std::vector<Complex>& a)
{
    return distance(a, std::vector<Complex>(a.size()));
}

std::vector<Complex> knownSolution(int n)
{
    std::vector<Complex> x(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        x[i] = std::polar(1.0 + 0.5 * std::sin(0.01 * i), 0.003 * i);
    return x;
}

} // namespace

TEST(ComplexSparseMatrix, BiCGStabMeetsItsToleranceFromAnyStartingGuess)
{
    const int n = 5000;
    const ComplexSparseMatrix A = smoothingSystem(n, 50.0, 3);
    const std::vector<Complex> expected = knownSolution(n);
    const std::vector<Complex> b = times(A, expected);
    constexpr double tolerance = 1e-10;
    struct Guess {
        const char* name;
        Complex scale; // of the solution
        double noise;
    };
    for (const Guess g : {Guess{"zero", 0.0, 0.0}, Guess{"noise", 0.0, 1.0}, Guess{"twice the solution", 2.0, 0.0},
                          Guess{"the solution turned", Complex(0.0, 1.0), 0.0}}) {
        std::mt19937 random(1);
        std::normal_distribution<double> noise(0.0, g.noise);
        std::vector<Complex> x(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            x[i] = g.scale * expected[i] + Complex(noise(random), noise(random));
        EXPECT_TRUE(A.solveBiCGStab(b, x, tolerance, 1000)) << g.name;
        EXPECT_LE(distance(times(A, x), b), tolerance * length(b)) << g.name;
        // The error is bounded by the residual times the condition (at most 2w + 1).
        EXPECT_LE(distance(x, expected), 101.0 * tolerance * length(expected)) << g.name;
    }
}

// Corrections are solved in single precision, which cannot resolve a system with a condition of
// about 10⁵: double precision must finish the solve to its tolerance.
TEST(ComplexSparseMatrix, BiCGStabMeetsItsToleranceOnASystemTooStiffForSinglePrecision)
{
    // A ring carrying a direction to both neighbours with weight w: eigenvalues 1 to 2w + 1.
    const int n = 400;
    const double w = 5e4;
    ComplexSparseMatrix A;
    A.assembleRows(std::vector<int>(n, 3), [&](int i, int* columns, Complex* values) {
        columns[0] = i;
        values[0] = w + 1.0;
        columns[1] = (i + 1) % n;
        values[1] = -0.5 * w * std::polar(1.0, 0.01);
        columns[2] = (i + n - 1) % n;
        values[2] = -0.5 * w * std::polar(1.0, -0.01);
    });
    const std::vector<Complex> b = times(A, knownSolution(n));
    std::vector<Complex> x(static_cast<size_t>(n));
    constexpr double tolerance = 1e-10;
    EXPECT_TRUE(A.solveBiCGStab(b, x, tolerance, 20000));
    EXPECT_LE(distance(times(A, x), b), tolerance * length(b));
}

TEST(ComplexSparseMatrix, BiCGStabStopsAtOnceOnAnExactGuessOrAZeroRightSide)
{
    const int n = 300;
    const ComplexSparseMatrix A = smoothingSystem(n, 5.0, 4);
    const std::vector<Complex> expected = knownSolution(n);
    std::vector<Complex> x = expected;
    EXPECT_TRUE(A.solveBiCGStab(times(A, expected), x, 1e-10, 0));
    EXPECT_LE(distance(x, expected), 1e-14 * length(expected));

    EXPECT_TRUE(A.solveBiCGStab(std::vector<Complex>(n), x, 1e-10, 0));
    EXPECT_EQ(length(x), 0.0);
}

TEST(ComplexSparseMatrix, BiCGStabReportsATooSmallIterationLimit)
{
    const int n = 2000;
    const ComplexSparseMatrix A = smoothingSystem(n, 50.0, 5);
    const std::vector<Complex> b = times(A, knownSolution(n));
    std::vector<Complex> x(static_cast<size_t>(n));
    EXPECT_FALSE(A.solveBiCGStab(b, x, 1e-12, 3));
    // What it did do still lowered the residual.
    EXPECT_LT(distance(times(A, x), b), length(b));
}

TEST(ComplexSparseMatrix, SolutionDoesNotDependOnThreadCount)
{
    // Large enough for every pass of the solve to run in parallel.
    const int n = 140000;
    const ComplexSparseMatrix A = smoothingSystem(n, 50.0, 6);
    const std::vector<Complex> b = times(A, knownSolution(n));
    std::vector<std::vector<Complex>> solutions;
    for (const int threads : {1, std::max(availableThreads(), 3)}) {
        const ThreadCount count(threads);
        std::vector<Complex> x(static_cast<size_t>(n));
        EXPECT_TRUE(A.solveBiCGStab(b, x, 1e-10, 1000));
        solutions.push_back(x);
    }
    for (int i = 0; i < n; ++i)
        ASSERT_EQ(solutions[0][i], solutions[1][i]) << "row " << i;
}
