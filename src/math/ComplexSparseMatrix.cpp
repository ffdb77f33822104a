#include "math/ComplexSparseMatrix.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace QuonMath {

namespace {

using Complex = ComplexSparseMatrix::Complex;

// Rows per block of a pass. Sums are made per block and added in block order, so they come
// out the same for any thread count.
constexpr int blockRows = 2048;
// Below this many rows one thread does the work: starting the others would cost more.
constexpr int parallelMinimumRows = 65536;

// a·b without the checks for infinite and NaN parts that the library's complex product makes
// through a call per product: in a sparse product that call costs more than the memory.
inline Complex times(const Complex& a, const Complex& b)
{
    return {a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real()};
}

// Runs work(i, sums) for every row i and returns the sums of all rows, added per block in row
// order and then block by block. Inside a parallel region the blocks are tasks: the calling
// thread works through them with whichever threads are free, so a thread the system has put
// aside holds nothing up (a loop shared by the team would wait for it at every pass).
template <int N, class Work>
std::array<Complex, N> sumOverRows(int n, Work work)
{
    const int blocks = (n + blockRows - 1) / blockRows;
    std::vector<std::array<Complex, N>> partial(static_cast<size_t>(blocks));
#pragma omp taskloop grainsize(2) shared(partial)
    for (int k = 0; k < blocks; ++k) {
        std::array<Complex, N> sums{};
        const int end = std::min(n, (k + 1) * blockRows);
        for (int i = k * blockRows; i < end; ++i)
            work(i, sums);
        partial[k] = sums;
    }
    std::array<Complex, N> total{};
    for (const auto& sums : partial)
        for (int j = 0; j < N; ++j)
            total[j] += sums[j];
    return total;
}

} // namespace

Complex ComplexSparseMatrix::rowTimes(int i, const Complex* x) const
{
    Complex sum = 0.0;
    for (size_t k = rowStart[i]; k < rowStart[i + 1]; ++k)
        sum += times(values[k], x[columns[k]]);
    return sum;
}

void ComplexSparseMatrix::multiply(const Complex* x, Complex* y) const
{
#pragma omp parallel if (rows() >= parallelMinimumRows)
#pragma omp single
    sumOverRows<0>(rows(), [&](int i, std::array<Complex, 0>&) { y[i] = rowTimes(i, x); });
}

bool ComplexSparseMatrix::solveBiCGStab(const std::vector<Complex>& b, std::vector<Complex>& x, double tolerance,
                                        int maxIterations) const
{
    // One thread runs the iteration; the others take the blocks of its passes as tasks.
    bool converged = false;
#pragma omp parallel if (rows() >= parallelMinimumRows)
#pragma omp single
    converged = iterateBiCGStab(b, x, tolerance, maxIterations);
    return converged;
}

bool ComplexSparseMatrix::iterateBiCGStab(const std::vector<Complex>& b, std::vector<Complex>& x, double tolerance,
                                          int maxIterations) const
{
    const int n = rows();
    const double bNorm2 =
        sumOverRows<1>(n, [&](int i, std::array<Complex, 1>& s) { s[0] += std::norm(b[i]); })[0].real();
    if (bNorm2 == 0.0) {
        x.assign(static_cast<size_t>(n), 0.0);
        return true;
    }
    const double goal = tolerance * tolerance * bNorm2;
    std::vector<Complex> r(static_cast<size_t>(n)), p(static_cast<size_t>(n), 0.0), v(static_cast<size_t>(n), 0.0),
        t(static_cast<size_t>(n));
    // The guess is first scaled to the multiple of itself with the least residual, so a guess
    // of the right shape but the wrong size, or a poor one, costs no iterations.
    const auto guess = sumOverRows<2>(n, [&](int i, std::array<Complex, 2>& s) {
        t[i] = rowTimes(i, x.data());
        s[0] += times(std::conj(t[i]), b[i]);
        s[1] += std::norm(t[i]);
    });
    const Complex scale = guess[1] == 0.0 ? Complex(0.0) : guess[0] / guess[1];
    double rNorm2 = sumOverRows<1>(n, [&](int i, std::array<Complex, 1>& s) {
                        x[i] = times(scale, x[i]);
                        r[i] = b[i] - times(scale, t[i]);
                        s[0] += std::norm(r[i]);
                    })[0].real();
    // The shadow residual: restarted from r when it has become nearly orthogonal to it.
    std::vector<Complex> shadow = r;
    double shadowNorm2 = rNorm2;
    Complex rho = rNorm2, rhoPrevious = 1.0, alpha = 1.0, omega = 1.0;
    constexpr double restartRatio = std::numeric_limits<double>::epsilon() * std::numeric_limits<double>::epsilon();
    for (int iteration = 0; iteration < maxIterations && rNorm2 > goal; ++iteration) {
        if (std::abs(rho) < restartRatio * shadowNorm2) {
            shadow = r;
            rho = shadowNorm2 = rNorm2;
        }
        const Complex beta = (rho / rhoPrevious) * (alpha / omega);
        rhoPrevious = rho;
        sumOverRows<0>(n, [&](int i, std::array<Complex, 0>&) { p[i] = r[i] + times(beta, p[i] - times(omega, v[i])); });
        const Complex shadowV = sumOverRows<1>(n, [&](int i, std::array<Complex, 1>& s) {
                                    v[i] = rowTimes(i, p.data());
                                    s[0] += times(std::conj(shadow[i]), v[i]);
                                })[0];
        if (shadowV == 0.0)
            return false;
        alpha = rho / shadowV;
        // r becomes the intermediate residual s; x takes the first half step.
        const double sNorm2 = sumOverRows<1>(n, [&](int i, std::array<Complex, 1>& s) {
                                  r[i] -= times(alpha, v[i]);
                                  x[i] += times(alpha, p[i]);
                                  s[0] += std::norm(r[i]);
                              })[0].real();
        if (sNorm2 <= goal)
            return true;
        const auto ts = sumOverRows<2>(n, [&](int i, std::array<Complex, 2>& s) {
            t[i] = rowTimes(i, r.data());
            s[0] += times(std::conj(t[i]), r[i]);
            s[1] += std::norm(t[i]);
        });
        if (ts[1] == 0.0)
            return false;
        omega = ts[0] / ts[1];
        const auto sums = sumOverRows<2>(n, [&](int i, std::array<Complex, 2>& s) {
            x[i] += times(omega, r[i]);
            r[i] -= times(omega, t[i]);
            s[0] += std::norm(r[i]);
            s[1] += times(std::conj(shadow[i]), r[i]);
        });
        rNorm2 = sums[0].real();
        rho = sums[1];
        if (!std::isfinite(rNorm2) || omega == 0.0)
            return false;
    }
    return rNorm2 <= goal;
}

} // namespace QuonMath
