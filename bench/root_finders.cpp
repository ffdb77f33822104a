// Roots per second of the closed-form cubic solvers on random cubics (half with three real
// roots, half with one), beside Eigen's polynomial solver (companion-matrix eigenvalues) on the
// same cubics in the same run. rpoly on degree 20: bench/rpoly.cpp (each of Eigen's solvers, the
// references, is half a minute of compile time).

#include "math/RootFinders.h"

#include <benchmark/benchmark.h>
#include <unsupported/Eigen/Polynomials>

#include <array>
#include <random>
#include <vector>

using namespace QuonMath;

namespace {

constexpr int cubicCount = 100000;

// Monic coefficients (a, b, c) of x³ + a·x² + b·x + c: roots r0, r1, r2 in [−10, 10], or r0 and
// the pair s ± i·t.
const std::vector<std::array<double, 3>>& monicCubics()
{
    static const std::vector<std::array<double, 3>> all = [] {
        std::mt19937 rng(12);
        std::uniform_real_distribution<double> value(-10.0, 10.0);
        std::vector<std::array<double, 3>> cubics(cubicCount);
        for (int i = 0; i < cubicCount; ++i) {
            const double r0 = value(rng), s = value(rng), t = value(rng);
            // (x − s)(x − t) for real roots s and t, (x − s)² + t² for the pair s ± i·t.
            const bool pair = i % 2 == 0;
            const double qb = pair ? -2 * s : -(s + t), qc = pair ? s * s + t * t : s * t;
            cubics[i] = {qb - r0, qc - r0 * qb, -r0 * qc};
        }
        return cubics;
    }();
    return all;
}

void SolveCubic(benchmark::State& state)
{
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> lead(0.5, 2.0);
    std::vector<double> leads(cubicCount);
    for (double& a : leads)
        a = lead(rng);
    long long roots = 0;
    for (auto _ : state) {
        for (int i = 0; i < cubicCount; ++i) {
            const std::array<double, 3>& m = monicCubics()[i];
            const double a = leads[i];
            unsigned count = 0;
            Vector3 x;
            solveCubic(a, a * m[0], a * m[1], a * m[2], count, x);
            benchmark::DoNotOptimize(x);
            roots += count;
        }
    }
    state.SetItemsProcessed(roots);
}

void SolveMonicCubic(benchmark::State& state)
{
    long long roots = 0;
    for (auto _ : state) {
        for (const std::array<double, 3>& m : monicCubics()) {
            double x0, x1, x2;
            roots += solveMonicCubic(m[0], m[1], m[2], x0, x1, x2);
            benchmark::DoNotOptimize(x0);
            benchmark::DoNotOptimize(x1);
            benchmark::DoNotOptimize(x2);
        }
    }
    state.SetItemsProcessed(roots);
}

// The reference: Eigen's solver on the same monic cubics, counting the real roots it finds.
void EigenCubic(benchmark::State& state)
{
    Eigen::PolynomialSolver<double, 3> solver;
    long long roots = 0;
    for (auto _ : state) {
        for (const std::array<double, 3>& m : monicCubics()) {
            // Eigen takes the coefficients lowest degree first.
            solver.compute(Eigen::Vector4d(m[2], m[1], m[0], 1.0));
            std::vector<double> real;
            solver.realRoots(real);
            roots += static_cast<long long>(real.size());
            benchmark::DoNotOptimize(real.data());
        }
    }
    state.SetItemsProcessed(roots);
}

} // namespace

BENCHMARK(SolveCubic)->Unit(benchmark::kMillisecond);
BENCHMARK(SolveMonicCubic)->Unit(benchmark::kMillisecond);
BENCHMARK(EigenCubic)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
