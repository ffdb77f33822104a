// The 3×3 symmetric eigen-analysis of 10^6 random tensors, a third of them with near-repeated
// eigenvalues, on one thread: Matrix33::symmetricEigen beside Eigen's closed form alone.

#include "math/Matrix33.h"

#include <Eigen/Eigenvalues>
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

using QuonMath::Matrix33;
using QuonMath::Vector3;

namespace {

// Both the size of the tensor list and the item count reported per iteration.
constexpr int tensorCount = 1000000;

// Q·diag(λ)·Qᵀ for a random rotation Q (from a normalised random quaternion).
Matrix33 rotated(const double lambda[3], std::mt19937& rng)
{
    std::normal_distribution<double> normal;
    double q[4];
    double n = 0;
    for (double& c : q) {
        c = normal(rng);
        n += c * c;
    }
    // Normalising four independent normal samples gives a uniformly random unit quaternion, hence
    // a uniformly random rotation.
    n = std::sqrt(n);
    const double w = q[0] / n, x = q[1] / n, y = q[2] / n, z = q[3] / n;
    // The rotation matrix of the unit quaternion (w, x, y, z).
    const double R[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y - w * z), 2 * (x * z + w * y)},
                            {2 * (x * y + w * z), 1 - 2 * (x * x + z * z), 2 * (y * z - w * x)},
                            {2 * (x * z - w * y), 2 * (y * z + w * x), 1 - 2 * (x * x + y * y)}};
    Matrix33 t;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            t.at(i, j) = R[i][0] * lambda[0] * R[j][0] + R[i][1] * lambda[1] * R[j][1] + R[i][2] * lambda[2] * R[j][2];
    return t;
}

// Two thirds with uniform entries in [−1, 1]; every third tensor has two eigenvalues 1e-12 to
// 1e-4 apart, relative to its norm.
const std::vector<Matrix33>& tensors()
{
    // Built once and shared by both benchmarks; each calls this before its timing loop, so
    // construction is never timed.
    static const std::vector<Matrix33> all = [] {
        // A fixed seed gives every run and both benchmarks the same tensors.
        std::mt19937 rng(12);
        std::uniform_real_distribution<double> entry(-1.0, 1.0);
        std::uniform_real_distribution<double> exponent(-12.0, -4.0);
        std::vector<Matrix33> t(tensorCount);
        for (int i = 0; i < tensorCount; ++i) {
            if (i % 3 == 2) {
                const double l = entry(rng);
                // The first two eigenvalues differ by 10^e for e drawn from [−12, −4].
                const double lambda[3] = {l, l + std::pow(10.0, exponent(rng)), entry(rng)};
                t[i] = rotated(lambda, rng);
            } else {
                const double a = entry(rng), b = entry(rng), c = entry(rng);
                // Mirrored off-diagonal entries make the tensor symmetric; a braced list evaluates
                // its entry(rng) calls left to right, so the draws are reproducible.
                t[i] = {entry(rng), a, b, a, entry(rng), c, b, c, entry(rng)};
            }
        }
        return t;
    }();
    return all;
}

void SymmetricEigen(benchmark::State& state)
{
    const std::vector<Matrix33>& t = tensors();
    Vector3 values;
    Matrix33 vectors;
    for (auto _ : state) {
        for (const Matrix33& m : t) {
            m.symmetricEigen(values, vectors);
            benchmark::DoNotOptimize(values);
            benchmark::DoNotOptimize(vectors);
        }
    }
    // Counting tensors makes the reported rate per eigen-analysis.
    state.SetItemsProcessed(state.iterations() * tensorCount);
}

void EigenClosedForm(benchmark::State& state)
{
    const std::vector<Matrix33>& t = tensors();
    Eigen::SelfAdjointEigenSolver<Eigen::Matrix3d> solver;
    for (auto _ : state) {
        for (const Matrix33& m : t) {
            // Reads nine consecutive doubles from m00; since the tensor is symmetric, Eigen's
            // column-major reading gives the same matrix.
            const Eigen::Matrix3d a = Eigen::Map<const Eigen::Matrix3d>(&m.m00);
            solver.computeDirect(a, Eigen::ComputeEigenvectors);
            benchmark::DoNotOptimize(solver.eigenvalues().data());
            benchmark::DoNotOptimize(solver.eigenvectors().data());
        }
    }
    state.SetItemsProcessed(state.iterations() * tensorCount);
}

} // namespace

BENCHMARK(EigenClosedForm)->Unit(benchmark::kMillisecond);
BENCHMARK(SymmetricEigen)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
