#include "math/ComplexSparseMatrix.h"

#include "math/ParallelPass.h"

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

// A round in single precision aims to cut |r|² by this factor (|r| by 10⁴), well above what its
// rounding limits it to on the smoothing systems (condition about 100).
constexpr double singleRoundReduction = 1e-8;
// Rounds go on while each cuts |r|² at least this much; then double precision takes over.
constexpr double singleRoundGain = 1e-2;

// a·b without the checks for infinite and NaN parts that the library's complex product makes
// through a call per product: in a sparse product that call costs more than the memory.
template <class Real>
inline std::complex<Real> times(const std::complex<Real>& a, const std::complex<Real>& b)
{
    return {a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real()};
}

template <class Real>
inline Complex widened(const std::complex<Real>& a)
{
    return {a.real(), a.imag()};
}

// Runs work(i, sums) for every row i and returns the sums of all rows, added per block in row
// order and then block by block; the blocks run on the parallel pass's mechanism.
template <int N, class Work>
std::array<Complex, N> sumOverRows(int n, Work work)
{
    const int blocks = (n + blockRows - 1) / blockRows;
    std::vector<std::array<Complex, N>> partial(static_cast<size_t>(blocks));
    parallelChunks(blocks, 1, parallelMinimumRows / blockRows, [&](long first, long last) {
        for (long k = first; k < last; ++k) {
            std::array<Complex, N> sums{};
            const int end = std::min(n, static_cast<int>(k + 1) * blockRows);
            for (int i = static_cast<int>(k) * blockRows; i < end; ++i)
                work(i, sums);
            partial[k] = sums;
        }
    });
    std::array<Complex, N> total{};
    for (const auto& sums : partial)
        for (int j = 0; j < N; ++j)
            total[j] += sums[j];
    return total;
}

// The matrix's rows with entries in precision Real.
template <class Real>
struct Rows {
    int n;
    const size_t* start;
    const int* columns;
    const std::complex<Real>* values;

    std::complex<Real> times(int i, const std::complex<Real>* x) const
    {
        std::complex<Real> sum = 0;
        for (size_t k = start[i]; k < start[i + 1]; ++k)
            sum += QuonMath::times(values[k], x[columns[k]]);
        return sum;
    }
};

struct Progress {
    int iterations = 0;
    double rNorm2 = 0.0;
};

// The work vectors of BiCGSTAB steps in precision Real, made once per solve.
template <class Real>
struct StepVectors {
    using Value = std::complex<Real>;
    FilledLaterArray<Value> p, v, t, shadow;

    explicit StepVectors(int n) : p(static_cast<size_t>(n)), v(p.size()), t(p.size()), shadow(p.size()) {}
};

// BiCGSTAB steps on A·x = b in precision Real, from x with its residual r and |r|² given, until
// |r|² <= goal, maxIterations steps or a breakdown. Sums are taken in double precision, block by
// block, so they do not depend on the thread count.
template <class Real>
Progress iterate(const Rows<Real>& A, std::complex<Real>* x, std::complex<Real>* r, StepVectors<Real>& work,
                 double rNorm2, double goal, int maxIterations)
{
    using Value = std::complex<Real>;
    const int n = A.n;
    Value* p = work.p.data();
    Value* v = work.v.data();
    Value* t = work.t.data();
    // The shadow residual: restarted from r when it has become nearly orthogonal to it.
    Value* shadow = work.shadow.data();
    const auto restartShadow = [&] { sumOverRows<0>(n, [&](int i, std::array<Complex, 0>&) { shadow[i] = r[i]; }); };
    sumOverRows<0>(n, [&](int i, std::array<Complex, 0>&) {
        p[i] = Value(0);
        v[i] = Value(0);
        shadow[i] = r[i];
    });
    double shadowNorm2 = rNorm2;
    Complex rho = rNorm2, rhoPrevious = 1.0, alpha = 1.0, omega = 1.0;
    constexpr double restartRatio = std::numeric_limits<double>::epsilon() * std::numeric_limits<double>::epsilon();
    Progress progress{0, rNorm2};
    while (progress.iterations < maxIterations && progress.rNorm2 > goal) {
        ++progress.iterations;
        if (std::abs(rho) < restartRatio * shadowNorm2) {
            restartShadow();
            rho = shadowNorm2 = progress.rNorm2;
        }
        const Value beta = Value((rho / rhoPrevious) * (alpha / omega));
        const Value omegaR = Value(omega);
        rhoPrevious = rho;
        sumOverRows<0>(n,
                       [&](int i, std::array<Complex, 0>&) { p[i] = r[i] + times(beta, p[i] - times(omegaR, v[i])); });
        const Complex shadowV = sumOverRows<1>(n, [&](int i, std::array<Complex, 1>& s) {
            v[i] = A.times(i, p);
            s[0] += widened(times(std::conj(shadow[i]), v[i]));
        })[0];
        if (shadowV == 0.0)
            break;
        alpha = rho / shadowV;
        const Value alphaR = Value(alpha);
        // r becomes the intermediate residual s. x takes its first half step together with the
        // second, in the same order, so each step passes over x once; a step that ends here
        // takes it alone.
        const auto firstHalfStepOnly = [&] {
            sumOverRows<0>(n, [&](int i, std::array<Complex, 0>&) { x[i] += times(alphaR, p[i]); });
        };
        const double sNorm2 = sumOverRows<1>(n,
                                             [&](int i, std::array<Complex, 1>& s) {
                                                 r[i] -= times(alphaR, v[i]);
                                                 s[0] += std::norm(widened(r[i]));
                                             })[0]
                                  .real();
        progress.rNorm2 = sNorm2;
        if (sNorm2 <= goal) {
            firstHalfStepOnly();
            break;
        }
        const auto ts = sumOverRows<2>(n, [&](int i, std::array<Complex, 2>& s) {
            t[i] = A.times(i, r);
            s[0] += widened(times(std::conj(t[i]), r[i]));
            s[1] += std::norm(widened(t[i]));
        });
        if (ts[1] == 0.0) {
            firstHalfStepOnly();
            break;
        }
        omega = ts[0] / ts[1];
        const Value omegaStep = Value(omega);
        const auto sums = sumOverRows<2>(n, [&](int i, std::array<Complex, 2>& s) {
            x[i] += times(alphaR, p[i]);
            x[i] += times(omegaStep, r[i]);
            r[i] -= times(omegaStep, t[i]);
            s[0] += std::norm(widened(r[i]));
            s[1] += widened(times(std::conj(shadow[i]), r[i]));
        });
        progress.rNorm2 = sums[0].real();
        rho = sums[1];
        if (!std::isfinite(progress.rNorm2) || omega == 0.0)
            break;
    }
    return progress;
}

} // namespace

void ComplexSparseMatrix::multiply(const Complex* x, Complex* y) const
{
    const Rows<double> A{rows(), rowStart.data(), columns.data(), values.data()};
    sumOverRows<0>(rows(), [&](int i, std::array<Complex, 0>&) { y[i] = A.times(i, x); });
}

bool ComplexSparseMatrix::solveBiCGStab(const std::vector<Complex>& b, std::vector<Complex>& x, double tolerance,
                                        int maxIterations) const
{
    const int n = rows();
    const Rows<double> A{n, rowStart.data(), columns.data(), values.data()};
    const double bNorm2 =
        sumOverRows<1>(n, [&](int i, std::array<Complex, 1>& s) { s[0] += std::norm(b[i]); })[0].real();
    if (bNorm2 == 0.0) {
        x.assign(static_cast<size_t>(n), 0.0);
        return true;
    }
    const double goal = tolerance * tolerance * bNorm2;
    // t takes x's place when a round gains, so it is a vector of the caller's kind.
    std::vector<Complex> t(static_cast<size_t>(n));
    FilledLaterArray<Complex> r(static_cast<size_t>(n)), u(static_cast<size_t>(n));
    // The guess is first scaled to the multiple of itself with the least residual, so a guess
    // of the right shape but the wrong size, or a poor one, costs no iterations.
    const auto guess = sumOverRows<2>(n, [&](int i, std::array<Complex, 2>& s) {
        t[i] = A.times(i, x.data());
        s[0] += times(std::conj(t[i]), b[i]);
        s[1] += std::norm(t[i]);
    });
    const Complex scale = guess[1] == 0.0 ? Complex(0.0) : guess[0] / guess[1];
    double rNorm2 = sumOverRows<1>(n,
                                   [&](int i, std::array<Complex, 1>& s) {
                                       x[i] = times(scale, x[i]);
                                       r[i] = b[i] - times(scale, t[i]);
                                       s[0] += std::norm(r[i]);
                                   })[0]
                        .real();

    // Corrections are solved in single precision, whose steps move half the bytes of double
    // ones, each to a residual single precision still resolves; the residual is then taken
    // again in double precision. When a round stops gaining, double-precision steps finish.
    using Single = std::complex<float>;
    const Rows<float> singleA{n, rowStart.data(), columns.data(), singleValues.data()};
    StepVectors<float> singleWork(n);
    FilledLaterArray<Single> correction(static_cast<size_t>(n)), singleResidual(static_cast<size_t>(n));
    int iterations = 0;
    int firstRound = 0;
    while (rNorm2 > goal && iterations < maxIterations) {
        sumOverRows<0>(n, [&](int i, std::array<Complex, 0>&) {
            correction[i] = 0.0f;
            singleResidual[i] = Single(r[i]);
        });
        // Every round aims at the same reduction, so one that needs far more steps than the
        // first has met the limit of single precision.
        const int roundLimit =
            firstRound == 0 ? maxIterations - iterations : std::min(maxIterations - iterations, 2 * firstRound);
        const Progress round = iterate(singleA, correction.data(), singleResidual.data(), singleWork, rNorm2,
                                       std::max(goal, singleRoundReduction * rNorm2), roundLimit);
        iterations += std::max(round.iterations, 1);
        if (firstRound == 0)
            firstRound = std::max(round.iterations, 1);
        // The corrected guess and its residual become x and r only if they are better.
        sumOverRows<0>(n, [&](int i, std::array<Complex, 0>&) { t[i] = x[i] + widened(correction[i]); });
        const double corrected = sumOverRows<1>(n,
                                                [&](int i, std::array<Complex, 1>& s) {
                                                    u[i] = b[i] - A.times(i, t.data());
                                                    s[0] += std::norm(u[i]);
                                                })[0]
                                     .real();
        if (!(corrected < rNorm2))
            break;
        x.swap(t);
        r.swap(u);
        const bool gaining = corrected < singleRoundGain * rNorm2;
        rNorm2 = corrected;
        if (!gaining)
            break;
    }
    if (rNorm2 > goal && iterations < maxIterations) {
        StepVectors<double> work(n);
        rNorm2 = iterate(A, x.data(), r.data(), work, rNorm2, goal, maxIterations - iterations).rNorm2;
    }
    return rNorm2 <= goal;
}

} // namespace QuonMath
