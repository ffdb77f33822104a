/*
 * Tests SparseMatrixN, a square sparse matrix kept in a values array and an index array. The first
 * n slots of values hold the diagonal, the first n + 1 slots of index mark where each row's
 * off-diagonal entries start, and column numbers follow. A matrix is filled between beginLoading
 * and endLoading, or in one call by assembleRows, and then used for products, a diagonal
 * preconditioner and an iterative solver. MathHookCapture collects the solver's progress lines and
 * errors. Many checks demand exact equality, so results must not vary with thread count, storage
 * order or the source of the transposed product.
 */
#include "MathHookCapture.h"

#include "math/IndexSorting.h"
#include "math/SparseMatrixN.h"
#include "support/ThreadCount.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

using namespace QuonMath;

namespace {

// A closed matrix from (row, col, value) loads in the given order.
struct Load {
    int row, col;
    double value;
};

// Builds a matrix in one loading pass; duplicate loads add off the diagonal and the last diagonal
// load wins, so load order can change the result.
SparseMatrixN loaded(int n, const std::vector<Load>& loads)
{
    SparseMatrixN A(n);
    A.beginLoading();
    for (const Load& l : loads)
        A.setElement(l.row, l.col, l.value);
    A.endLoading();
    return A;
}

VectorN vectorOf(const std::vector<double>& values)
{
    VectorN v(static_cast<int>(values.size()));
    v.values = values;
    return v;
}

// The 1D Laplacian with a shifted diagonal: tridiagonal (−1, 2 + shift, −1), diagonally dominant.
SparseMatrixN laplacian1D(int n, double shift)
{
    std::vector<Load> loads;
    // For n = 3 and shift 0 this loads rows (2, −1, 0), (−1, 2, −1) and (0, −1, 2); the first and
    // last rows have one neighbour each.
    for (int i = 0; i < n; ++i) {
        loads.push_back({i, i, 2.0 + shift});
        if (i > 0)
            loads.push_back({i, i - 1, -1.0});
        if (i + 1 < n)
            loads.push_back({i, i + 1, -1.0});
    }
    return loaded(n, loads);
}

// "Iterations = %d" as the solver printed it, or −1.
int printedIterations()
{
    // Returns the count from the first matching line, so a test that solves more than once must
    // clear messages between runs; −1 also covers a run that printed no count.
    for (const std::string& m : MathHookCapture::messages()) {
        int count = 0;
        if (std::sscanf(m.c_str(), "Iterations = %d", &count) == 1)
            return count;
    }
    return -1;
}

} // namespace

TEST(SparseMatrixN, NewMatrixHasOnlyZeroDiagonal)
{
    const SparseMatrixN A(3);
    // For n = 3 there are four value slots and four index entries all equal to 4, so every row's
    // off-diagonal range is empty, starting and ending at slot 4.
    EXPECT_EQ(A.values, std::vector<double>(4, 0.0));
    EXPECT_EQ(A.index, std::vector<int32_t>(4, 4));
    EXPECT_FALSE(A.loading);
}

TEST(SparseMatrixN, StorageLayoutSortsEachRowByColumn)
{
    const SparseMatrixN diagonalOnly = loaded(3, {{0, 0, 5}, {1, 1, 6}, {2, 2, 7}});
    EXPECT_EQ(diagonalOnly.index, (std::vector<int32_t>{4, 4, 4, 4}));
    EXPECT_EQ(diagonalOnly.values, (std::vector<double>{5, 6, 7, -1}));

    // Worked layout for n = 5: row 1's entries, loaded as columns 4, 0, 2, are stored from slot 6
    // as columns 0, 2, 4 with values 10, 12, 14. Rows 0, 2 and 3 have empty ranges, row 4 holds
    // slot 9 with column 0, and index[5] = 10 ends the storage.
    const SparseMatrixN A = loaded(5, {{1, 4, 14}, {1, 0, 10}, {1, 2, 12}, {3, 3, 33}, {4, 0, 40}});
    EXPECT_EQ(A.index, (std::vector<int32_t>{6, 6, 9, 9, 9, 10, 0, 2, 4, 0}));
    EXPECT_EQ(A.values, (std::vector<double>{0, 0, 0, 33, 0, -1, 10, 12, 14, 40}));
    EXPECT_TRUE(A.rowValues.empty());
    EXPECT_FALSE(A.loading);
}

TEST(SparseMatrixN, DuplicateLoadsAddOffTheDiagonalAndReplaceOnIt)
{
    // Off the diagonal, 3 + 4 gives 7 at (1, 2), while the second diagonal load replaces the
    // first, leaving 4.
    const SparseMatrixN A = loaded(3, {{1, 2, 3}, {1, 2, 4}, {1, 1, 3}, {1, 1, 4}});
    EXPECT_EQ(A.values[1], 4.0);
    // Multiplying by e2 reads column 2, so only row 1 is nonzero and shows the summed 7.
    const VectorN y = A * vectorOf({0, 0, 1});
    EXPECT_EQ(y.values, (std::vector<double>{0, 7, 0}));
    Eigen::SparseMatrix<double> E;
    A.toEigen(E);
    EXPECT_EQ(E.rows(), 3);
    EXPECT_EQ(E.coeff(1, 2), 7.0);
    EXPECT_EQ(E.coeff(1, 1), 4.0);
}

TEST(SparseMatrixN, LoadingErrorsChangeNothing)
{
    MathHookCapture capture;
    SparseMatrixN A(5);
    // Called before beginLoading, setElement and endLoading each report Not loading and leave the
    // zero matrix as built.
    A.setElement(0, 0, 1.0);
    A.endLoading();
    EXPECT_EQ(A.values, std::vector<double>(6, 0.0));
    A.beginLoading();
    // Row 5 and column −1 are out of range for n = 5; each is reported and skipped, so the pass
    // ends with no off-diagonals and every index entry is 6.
    A.setElement(5, 0, 1.0);
    A.setElement(0, -1, 1.0);
    A.endLoading();
    EXPECT_EQ(A.index, std::vector<int32_t>(6, 6));
    EXPECT_EQ(MathHookCapture::errors(),
              (std::vector<std::string>{"Error: Not loading.\n", "Error: Not loading.\n",
                                        "Error: out of bounds.\n", "Error: out of bounds.\n"}));
}

TEST(SparseMatrixN, ALaterPassRebuildsOffDiagonalsAndKeepsUnloadedDiagonals)
{
    // Second pass for n = 2: the earlier (0, 1) = 5 is dropped and (1, 0) = 7 is stored. Row 0's
    // diagonal keeps its 2 from the first pass and row 1's becomes 4.
    SparseMatrixN A = loaded(2, {{0, 0, 2}, {1, 1, 3}, {0, 1, 5}});
    A.beginLoading();
    A.setElement(1, 0, 7);
    A.setElement(1, 1, 4);
    A.endLoading();
    EXPECT_EQ(A.index, (std::vector<int32_t>{3, 3, 4, 0}));
    EXPECT_EQ(A.values, (std::vector<double>{2, 4, -1, 7}));
}

TEST(SparseMatrixN, SetBlockLoadsEveryEntryIncludingZeros)
{
    MatrixNM block(2, 2, 0.0);
    block.data = {{1, 0}, {3, 4}};
    SparseMatrixN A(3);
    A.beginLoading();
    // The block covers rows 1–2 and columns 0–1. Its 0 falls on the diagonal at (1, 1) and is
    // stored there, while 1, 3 and 4 become off-diagonals: row 1 holds column 0 in slots 4..5, row
    // 2 columns 0 and 1 in slots 5..7.
    A.setBlock(1, 0, block);
    A.endLoading();
    EXPECT_EQ(A.index, (std::vector<int32_t>{4, 4, 5, 7, 0, 0, 1}));
    EXPECT_EQ(A.values, (std::vector<double>{0, 0, 0, -1, 1, 3, 4}));
}

TEST(SparseMatrixN, ProductsAgreeWithEigen)
{
    const SparseMatrixN A = loaded(4, {{0, 0, 2}, {0, 3, 1}, {1, 2, -1}, {2, 1, 3}, {2, 0, 5}, {3, 3, 4}, {3, 0, 6}});
    Eigen::SparseMatrix<double> E;
    A.toEigen(E);
    const VectorN x = vectorOf({1, -2, 3, 0.5});
    const Eigen::Map<const Eigen::VectorXd> ex(x.values.data(), 4);
    // Eigen's own products are the reference; EXPECT_DOUBLE_EQ allows a few ulps, since the order
    // of summation may differ.
    const Eigen::VectorXd expected = E * ex;
    const Eigen::VectorXd expectedTransposed = E.transpose() * ex;

    VectorN y(4), yt(4);
    A.multiply(x, y);
    A.multiplyTransposed(x, yt);
    const VectorN serial = A * x;
    for (int i = 0; i < 4; ++i) {
        EXPECT_DOUBLE_EQ(y.values[i], expected(i));
        EXPECT_DOUBLE_EQ(serial.values[i], expected(i));
        EXPECT_DOUBLE_EQ(yt.values[i], expectedTransposed(i));
    }
}

// The solver multiplies by the stored transpose; row by row it must add exactly what
// multiplyTransposed adds, repeated loads included. Large matrices are transposed by row blocks
// side by side: a ring whose couplings go forward and far back crosses every block boundary.
SparseMatrixN ringMatrix(int n)
{
    std::vector<Load> loads;
    for (int i = 0; i < n; ++i) {
        // Each row has a diagonal near 4 and couplings to i + 1, i + 7 and i + n/3, wrapping round
        // through % n.
        loads.push_back({i, i, 4.0 + 0.001 * i});
        for (int step : {1, 7, n / 3}) {
            const int j = (i + step) % n;
            loads.push_back({i, j, -0.5 - 1e-4 * i});
            // Every tenth row loads the same (i, j) twice, so the stored value is a sum; every
            // third row also loads the mirror (j, i), which adds onto any coupling already there.
            if (i % 10 == 0)
                loads.push_back({i, j, 0.125 + 1e-6 * j});
            if (i % 3 == 0)
                loads.push_back({j, i, -0.25 + 1e-5 * j});
        }
    }
    return loaded(n, loads);
}

TEST(SparseMatrixN, StoredTransposeGivesTheTransposedProductBitForBit)
{
    // The small case has out-of-order columns and a repeated load at (4, 0); the large one is
    // sized from parallelMinimumSize.
    const SparseMatrixN small = loaded(5, {{0, 0, 2.1}, {0, 3, 1.3}, {1, 2, -1.7}, {2, 1, 3.3}, {2, 0, 5.9}, {3, 3, 4},
                                           {3, 0, 6.1}, {4, 0, 0.7}, {4, 0, 0.1}, {1, 4, -2.9}, {4, 4, 1e-3}});
    const SparseMatrixN large = ringMatrix(3 * SparseMatrixN::parallelMinimumSize + 5);
    for (const SparseMatrixN* A : {&small, &large}) {
        const SparseTranspose T(*A);
        VectorN x(A->n);
        for (int i = 0; i < A->n; ++i)
            x.values[i] = std::sin(0.37 * i + 0.1);
        VectorN expected(A->n);
        A->multiplyTransposed(x, expected);
        for (int i = 0; i < A->n; ++i)
            ASSERT_EQ(T.rowProduct(i, x.values.data()), expected.values[i]) << "row " << i << " of " << A->n;
    }
}

TEST(SparseMatrixN, AssembledRowsMatchALoadingPassWithTheSameEntries)
{
    // Row r: columns written out of order, one column twice.
    const std::vector<std::vector<Load>> rows = {
        {{0, 3, 1.5}, {0, 1, -2.0}}, {}, {{2, 4, 0.25}, {2, 0, 7.0}, {2, 4, -1.0}}, {{3, 2, 3.0}}, {{4, 1, 9.0}}};
    std::vector<Load> loads;
    std::vector<int32_t> counts;
    for (int r = 0; r < 5; ++r) {
        loads.push_back({r, r, 10.0 + r});
        loads.insert(loads.end(), rows[r].begin(), rows[r].end());
        counts.push_back(static_cast<int32_t>(rows[r].size()));
    }
    const SparseMatrixN expected = loaded(5, loads);
    SparseMatrixN A(5);
    // The callback writes counts[r] columns and values for row r, in any order and with duplicates
    // allowed, and returns the diagonal. The arrays must match a loading pass, so row 2's two
    // loads at column 4 must sum to −0.75 and columns must end up sorted.
    A.assembleRows(counts, [&rows](int32_t r, int32_t* columns, double* values) {
        for (const Load& l : rows[r]) {
            *columns++ = l.col;
            *values++ = l.value;
        }
        return 10.0 + r;
    });
    EXPECT_EQ(A.values, expected.values);
    EXPECT_EQ(A.index, expected.index);
}

TEST(SparseMatrixN, ParallelProductDoesNotDependOnThreadCount)
{
    const int n = 200001;
    const SparseMatrixN A = laplacian1D(n, 0.1);
    VectorN x(n);
    for (int i = 0; i < n; ++i)
        x.values[i] = std::cos(0.01 * i);
    VectorN serial(n), parallel(n);
    // At least two, so the second run asks for more than one thread even on a single-core machine.
    const int several = std::max(availableThreads(), 2);
    {
        const ThreadCount one(1);
        A.multiply(x, serial);
    }
    {
        const ThreadCount many(several);
        A.multiply(x, parallel);
    }
    // Exact equality: how the rows are shared among threads must not change any value.
    EXPECT_EQ(serial.values, parallel.values);
}

TEST(SparseMatrixN, SizeMismatchesAreReportedAndLeaveOutputsAlone)
{
    MathHookCapture capture;
    const SparseMatrixN A = laplacian1D(3, 0.0);
    const VectorN wrong(2, 1.0);
    VectorN out(3, 9.0);
    // A 2-vector against a 3×3 matrix: each of the six calls reports one mismatch. operator* and
    // solve return an empty vector, and the other calls leave their outputs as they were.
    EXPECT_EQ((A * wrong).n, 0);
    A.multiply(wrong, out);
    A.multiplyTransposed(wrong, out);
    A.applyPreconditioner(wrong, out);
    EXPECT_EQ(A.solve(wrong, 1e-10, 10).n, 0);
    VectorN shortX(2, 9.0);
    A.solveInPlace(VectorN(3, 1.0), shortX, 10, 1, 1e-10);
    EXPECT_EQ(out.values, std::vector<double>(3, 9.0));
    EXPECT_EQ(shortX.values, std::vector<double>(2, 9.0));
    EXPECT_EQ(MathHookCapture::errors(), std::vector<std::string>(6, "Error: Mismatched Dimensions.\n"));
    EXPECT_TRUE(MathHookCapture::messages().empty());
}

TEST(SparseMatrixN, PreconditionerPassesTinyDiagonalsThrough)
{
    const SparseMatrixN A = loaded(3, {{0, 0, 2}, {1, 1, 1e-13}, {2, 2, -4}});
    VectorN z(3);
    A.applyPreconditioner(vectorOf({1, 5, 2}), z);
    // 1 / 2 = 0.5 and 2 / −4 = −0.5, while the 1e-13 diagonal is passed over and 5 comes through
    // unchanged.
    EXPECT_EQ(z.values, (std::vector<double>{0.5, 5, -0.5}));
}

TEST(SparseMatrixNSolve, DiagonalSystemConvergesInOneIteration)
{
    MathHookCapture capture;
    const SparseMatrixN A = loaded(2, {{0, 0, 2}, {1, 1, 4}});
    const VectorN b = vectorOf({2, 4});
    // solve prints nothing here, so the two captured lines come from solveInPlace alone.
    EXPECT_EQ(A.solve(b, 1e-12, 100).values, (std::vector<double>{1, 1}));
    VectorN x(2);
    A.solveInPlace(b, x, 100, 1, 1e-12);
    EXPECT_EQ(x.values, (std::vector<double>{1, 1}));
    // For a diagonal A, the preconditioned first step lands exactly on the solution, so the error
    // estimate is zero.
    EXPECT_EQ(MathHookCapture::messages(), (std::vector<std::string>{"Error estimation = 0.000000e+00", "Iterations = 1"}));
    EXPECT_TRUE(MathHookCapture::errors().empty());
}

TEST(SparseMatrixNSolve, SolvesNonsymmetricSystemsToTheTolerance)
{
    struct Case {
        const char* name;
        int n;
        double shift, skew;
    };
    const Case cases[] = {{"symmetric", 50, 0.5, 0.0}, {"nonsymmetric", 80, 0.2, 0.3}, {"large", 2000, 0.01, 0.1}};
    for (const Case& c : cases) {
        std::vector<Load> loads;
        for (int i = 0; i < c.n; ++i) {
            // In the nonsymmetric case row i has 2.2 on the diagonal, −1.3 below and −0.7 above,
            // so A differs from its transpose.
            loads.push_back({i, i, 2.0 + c.shift});
            if (i > 0)
                loads.push_back({i, i - 1, -1.0 - c.skew});
            if (i + 1 < c.n)
                loads.push_back({i, i + 1, -1.0 + c.skew});
        }
        const SparseMatrixN A = loaded(c.n, loads);
        VectorN expected(c.n);
        for (int i = 0; i < c.n; ++i)
            expected.values[i] = std::sin(0.1 * i) + 1.0;
        const VectorN b = A * expected;
        MathHookCapture capture;
        VectorN x(c.n);
        constexpr double tol = 1e-10;
        // The limit of 10·n iterations is well above what convergence needs, so the run ends on
        // the tolerance.
        A.solveInPlace(b, x, 10 * c.n, 1, tol);
        const int iterations = printedIterations();
        EXPECT_GT(iterations, 1) << c.name;
        // At least one step beyond the first, and at most n + 1 for an n×n system.
        EXPECT_LE(iterations, c.n + 1) << c.name;
        // The stopping test is on the residual; the error is bounded by it times the condition.
        EXPECT_LT((A * x - b).norm() / b.norm(), tol) << c.name;
        EXPECT_LT((x - expected).norm() / expected.norm(), 1e-6) << c.name;
        EXPECT_TRUE(MathHookCapture::errors().empty()) << c.name;
    }
}

TEST(SparseMatrixNSolve, IterationLimitRunsItmaxPlusOneIterations)
{
    const SparseMatrixN A = laplacian1D(100, 0.0);
    const VectorN b(100, 1.0);
    // A tolerance of 1e-30 cannot be met, so each run ends on the limit after itmax + 1
    // iterations, and reaching it is not reported as an error.
    for (const int itmax : {0, 1, 5}) {
        MathHookCapture capture;
        VectorN x(100);
        A.solveInPlace(b, x, itmax, 1, 1e-30);
        EXPECT_EQ(printedIterations(), itmax + 1);
        EXPECT_TRUE(MathHookCapture::errors().empty());
    }
}

TEST(SparseMatrixNSolve, RefinesFromTheCallersStartingPoint)
{
    const int n = 200;
    const SparseMatrixN A = laplacian1D(n, 0.01);
    VectorN expected(n);
    for (int i = 0; i < n; ++i)
        expected.values[i] = std::sin(0.05 * i);
    const VectorN b = A * expected;
    constexpr double tol = 1e-10;

    MathHookCapture capture;
    VectorN fromZero(n);
    A.solveInPlace(b, fromZero, 10 * n, 1, tol);
    const int iterationsFromZero = printedIterations();
    // printedIterations returns the first count it finds, so the previous run's line must go.
    MathHookCapture::messages().clear();
    // A start off by one part in a million needs fewer iterations than a start from zero.
    VectorN nearby = expected * (1.0 + 1e-6);
    A.solveInPlace(b, nearby, 10 * n, 1, tol);
    EXPECT_LT(printedIterations(), iterationsFromZero);
    EXPECT_LT((nearby - expected).norm() / expected.norm(), 1e-7);

    // An exact start has a zero residual: nothing to do, and no breakdown either, even when
    // the tolerance cannot be met.
    for (const double exactTol : {tol, 0.0}) {
        MathHookCapture::messages().clear();
        VectorN exact = expected;
        A.solveInPlace(b, exact, 10 * n, 1, exactTol);
        EXPECT_EQ(exact.values, expected.values);
        // A zero residual on entry gives a count of 0 and leaves x bit for bit as given.
        EXPECT_EQ(printedIterations(), 0);
        EXPECT_TRUE(MathHookCapture::errors().empty());
    }
}

// A zero right-hand side: the solution of A·x = 0 is 0, whatever x held.
TEST(SparseMatrixNSolve, ZeroRightHandSideGivesZeroWithoutOutput)
{
    MathHookCapture capture;
    const SparseMatrixN A = laplacian1D(4, 0.0);
    const VectorN b(4, 0.0);
    EXPECT_EQ(A.solve(b, 1e-10, 10).values, std::vector<double>(4, 0.0));
    VectorN x(4, 3.0);
    // x starts at 3 everywhere and must come back all zero, without even an iteration count being
    // printed.
    A.solveInPlace(b, x, 10, 1, 1e-10);
    EXPECT_EQ(x.values, std::vector<double>(4, 0.0));
    EXPECT_TRUE(MathHookCapture::messages().empty());
    EXPECT_TRUE(MathHookCapture::errors().empty());
}

// Breakdowns used to turn x into NaN silently; now the solver stops, reports, and keeps the
// last finite iterate.
TEST(SparseMatrixNSolve, BreakdownStopsWithAReportAndAFiniteIterate)
{
    struct Case {
        const char* name;
        std::vector<Load> loads;
        std::vector<double> b;
        const char* fragment;
    };
    const Case cases[] = {
        // [[0, 1], [1, 0]] with b = e0: ρ = b·b ≠ 0, but p̃·q = e0·(A·e0) = 0 at once.
        {"conjugate directions", {{0, 1, 1}, {1, 0, 1}}, {1, 0}, "conjugate"},
        // diag(1, −1) with b = (1, 1): ρ = z·r̃ = 1 − 1 = 0 in the first iteration.
        {"zero rho", {{0, 0, 1}, {1, 1, -1}}, {1, 1}, "rho"},
        // Overflowing entries make the residual infinite.
        {"overflow", {{0, 0, 1e-300}, {0, 1, 1e300}, {1, 0, 1e300}, {1, 1, 1e-300}}, {1e300, 1e-300}, "rho"},
    };
    for (const Case& c : cases) {
        MathHookCapture capture;
        const SparseMatrixN A = loaded(2, c.loads);
        VectorN x(2);
        // Each breakdown must yield exactly one error line that names the failing quantity and
        // ends in a newline.
        A.solveInPlace(vectorOf(c.b), x, 50, 1, 1e-12);
        ASSERT_EQ(MathHookCapture::errors().size(), 1u) << c.name;
        EXPECT_NE(MathHookCapture::errors()[0].find(c.fragment), std::string::npos) << MathHookCapture::errors()[0];
        EXPECT_EQ(MathHookCapture::errors()[0].back(), '\n');
        for (const double v : x.values)
            EXPECT_TRUE(std::isfinite(v)) << c.name;
        // The count, or −1 when none is printed, must stay under the limit of 50.
        EXPECT_LT(printedIterations(), 50) << c.name;
        // solve must also return finite values for the same systems.
        const VectorN solved = A.solve(vectorOf(c.b), 1e-12, 50);
        for (const double v : solved.values)
            EXPECT_TRUE(std::isfinite(v)) << c.name;
    }
}

TEST(IndexSorting, ArgsortAndReorder)
{
    const int columns[] = {4, 0, 2, 0};
    int perm[4] = {};
    // Equal columns keep their positional order: the zeros at positions 1 and 3 come out as 1 then
    // 3.
    argsortInts(columns, 4, perm);
    EXPECT_EQ(std::vector<int>(perm, perm + 4), (std::vector<int>{1, 3, 2, 0}));
    std::vector<double> values = {40, 1, 20, 2};
    // reorderValues sets values[i] to the old values[perm[i]]: {40, 1, 20, 2} with {1, 3, 2, 0}
    // gives {1, 2, 20, 40}.
    reorderValues(values, {1, 3, 2, 0});
    EXPECT_EQ(values, (std::vector<double>{1, 2, 20, 40}));

    MathHookCapture capture;
    std::vector<int> indices = {7, 8};
    // A permutation longer than the vector leaves the vector as it was.
    reorderIndices(indices, {0, 1, 2});
    EXPECT_EQ(indices, (std::vector<int>{7, 8}));
    std::vector<double> empty;
    reorderValues(empty, {0});
    EXPECT_EQ(MathHookCapture::messages(), (std::vector<std::string>{"ERROR: values/reorder std::vector mismatch."}));
}

TEST(IndexSorting, ArgsortDoublesOrdersPositionsByValue)
{
    const double values[] = {0.5, -2.0, 0.5, 3.0, -1e-300};
    int indices[5] = {};
    argsortDoubles(values, 5, indices);
    // The ties at 0.5 keep positional order, 0 before 2, and −1e-300 sorts between −2 and 0.5.
    EXPECT_EQ(std::vector<int>(indices, indices + 5), (std::vector<int>{1, 4, 0, 2, 3}));
    int untouched[1] = {42};
    // A length of 0 writes nothing into the output.
    argsortDoubles(values, 0, untouched);
    EXPECT_EQ(untouched[0], 42);
}

// One thread takes Aᵀ·p̃ from the rows of A, more threads from the stored transpose: the
// iterates must agree to the bit, also for a matrix that is not symmetric and has repeated loads.
TEST(SparseMatrixNSolve, IteratesDoNotDependOnThreadCount)
{
    const int n = 20000;
    const SparseMatrixN symmetric = laplacian1D(n, 0.05);
    const SparseMatrixN ring = ringMatrix(n + 7);
    for (const SparseMatrixN* A : {&symmetric, &ring}) {
        VectorN b(A->n);
        for (int i = 0; i < A->n; ++i)
            b.values[i] = std::cos(0.003 * i);
        const int several = std::max(availableThreads(), 2);
        VectorN serial, parallel;
        {
            const ThreadCount one(1);
            // A tolerance of 0 cannot be met, so both runs take the same number of iterations and
            // end on the limit.
            serial = A->solve(b, 0.0, 9);
        }
        {
            const ThreadCount many(several);
            parallel = A->solve(b, 0.0, 9);
        }
        EXPECT_EQ(serial.values, parallel.values) << A->n;
        // A nonzero result rules out two runs that agree only because both returned zero.
        EXPECT_GT(VectorN::dot(serial, serial), 0.0);
    }
}
