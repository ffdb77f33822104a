// Roots per second of rpoly on random polynomials of degree 20, beside Eigen's polynomial solver
// (companion-matrix eigenvalues) on the same polynomials in the same run.

#include "math/JenkinsTraub.h"

#include <benchmark/benchmark.h>
#include <unsupported/Eigen/Polynomials>

#include <array>
#include <random>
#include <vector>

using namespace QuonMath;

namespace {

// Each iteration solves all 1000 polynomials, so it asks for 1000 × 20 = 20000 roots.
constexpr int rpolyCount = 1000;
constexpr int rpolyDegree = 20;

// Standard normal coefficients, leading first.
const std::vector<std::array<double, rpolyDegree + 1>>& degree20Polynomials()
{
    // Built once on the first call and kept, so both benchmarks solve the same polynomials, and
    // the fixed seed gives the same set in every run.
    static const std::vector<std::array<double, rpolyDegree + 1>> all = [] {
        std::mt19937 rng(20);
        std::normal_distribution<double> normal;
        std::vector<std::array<double, rpolyDegree + 1>> polynomials(rpolyCount);
        for (auto& p : polynomials)
            for (double& c : p)
                c = normal(rng);
        return polynomials;
    }();
    return all;
}

void RpolyDegree20(benchmark::State& state)
{
    const auto& polynomials = degree20Polynomials();
    long long roots = 0;
    double zr[rpolyDegree], zi[rpolyDegree];
    for (auto _ : state) {
        for (const auto& p : polynomials) {
            // Reset for every polynomial, and the value held after the call is the one counted as
            // roots.
            int degree = rpolyDegree;
            rpoly(p.data(), degree, zr, zi);
            // Marks the root arrays as used so the solver calls are not optimised away.
            benchmark::DoNotOptimize(zr);
            benchmark::DoNotOptimize(zi);
            roots += degree;
        }
    }
    // Items are roots, so the reported rate is roots per second.
    state.SetItemsProcessed(roots);
}

void EigenDegree20(benchmark::State& state)
{
    Eigen::PolynomialSolver<double, rpolyDegree> solver;
    long long roots = 0;
    for (auto _ : state) {
        for (const auto& p : degree20Polynomials()) {
            // Eigen takes the constant term first, so the order is reversed: lowestFirst[0] =
            // p[20] and lowestFirst[20] = p[0]. This copy runs inside the timed loop.
            Eigen::Matrix<double, rpolyDegree + 1, 1> lowestFirst;
            for (int k = 0; k <= rpolyDegree; ++k)
                lowestFirst[k] = p[rpolyDegree - k];
            solver.compute(lowestFirst);
            benchmark::DoNotOptimize(solver.roots().data());
            // Always the full degree, unlike the rpoly count.
            roots += rpolyDegree;
        }
    }
    state.SetItemsProcessed(roots);
}

} // namespace

BENCHMARK(RpolyDegree20)->Unit(benchmark::kMillisecond);
BENCHMARK(EigenDegree20)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
