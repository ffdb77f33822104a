// The linear-field analysis on the default mesh and field (it runs on every coefficient edit, so it
// must stay interactive), the spatial-gradient cone, and sampling the invariant polynomials
// gradCrossPolys at 10^6 points beside a plain loop that computes ∇det T × ∇|T|² directly.
// Run from src/, where the default data lies at ../data.

#include "DefaultFieldFixture.h"
#include "Fields/FieldFiles.h"
#include "Fields/LinearFieldMath.h"
#include "Fields/LinearFieldPipeline.h"
#include "Fields/TensorField3D.h"

#include <benchmark/benchmark.h>

#include <random>

using QuonMath::Matrix33;
using QuonMath::Vector3;

namespace {

constexpr int samplePoints = 1000000;

const std::vector<Vector3>& samples()
{
    static const std::vector<Vector3> points = [] {
        std::mt19937 rng(1);
        std::uniform_real_distribution<double> u(-1.0, 1.0);
        std::vector<Vector3> p(samplePoints);
        for (Vector3& x : p)
            x = Vector3(u(rng), u(rng), u(rng));
        return p;
    }();
    return points;
}

void BM_AnalyzeLinearField(benchmark::State& state)
{
    DefaultField& d = defaultField();
    if (!d.field) {
        state.SkipWithError("the default mesh ../data/common_models/sphere_vec.tetobj is missing");
        return;
    }
    for (auto _ : state)
        analyzeLinearField(*d.field);
    state.counters["vertices"] = d.mesh->vertices.size();
}
BENCHMARK(BM_AnalyzeLinearField)->Unit(benchmark::kMillisecond);

void BM_AnalyzeSpatialGradientCone(benchmark::State& state)
{
    DefaultField& d = defaultField();
    if (!d.field) {
        state.SkipWithError("the default mesh is missing");
        return;
    }
    const auto& c = d.field->linCoeffs;
    for (auto _ : state)
        d.field->analyzeSpatialGradient(c.T0(), c.TX(), c.TY(), c.TZ());
    state.counters["directions"] = d.field->degenDirections.size();
}
BENCHMARK(BM_AnalyzeSpatialGradientCone)->Unit(benchmark::kMillisecond);

// The three polynomials the analysis builds, evaluated term by term.
void BM_InvariantPolynomialsEvaluate(benchmark::State& state)
{
    DefaultField& d = defaultField();
    if (!d.field) {
        state.SkipWithError("the default mesh is missing");
        return;
    }
    const auto& polys = d.field->gradCrossPolys;
    const std::vector<Vector3>& points = samples();
    std::vector<double> x(3);
    for (auto _ : state) {
        double sum = 0.0;
        for (const Vector3& p : points) {
            x[0] = p.x;
            x[1] = p.y;
            x[2] = p.z;
            sum += polys[0].evaluate(x) + polys[1].evaluate(x) + polys[2].evaluate(x);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * samplePoints);
}
BENCHMARK(BM_InvariantPolynomialsEvaluate)->Unit(benchmark::kMillisecond);

// Reference: the same three values from the tensor at each point, ∂N/∂x_k = 2⟨T, G_k⟩ and
// ∂D/∂x_k = ⟨cof T, G_k⟩ with G_k the spatial coefficient tensors.
void BM_InvariantCrossPlainLoop(benchmark::State& state)
{
    DefaultField& d = defaultField();
    if (!d.field) {
        state.SkipWithError("the default mesh is missing");
        return;
    }
    const auto& c = d.field->linCoeffs;
    const Matrix33 G[3] = {c.TX(), c.TY(), c.TZ()};
    const std::vector<Vector3>& points = samples();
    const auto frobenius = [](const Matrix33& a, const Matrix33& b) {
        return a.m00 * b.m00 + a.m01 * b.m01 + a.m02 * b.m02 + a.m10 * b.m10 + a.m11 * b.m11 + a.m12 * b.m12 +
               a.m20 * b.m20 + a.m21 * b.m21 + a.m22 * b.m22;
    };
    for (auto _ : state) {
        double sum = 0.0;
        for (const Vector3& p : points) {
            const Matrix33 T = c.at(p);
            const Matrix33 cof(
                T.m11 * T.m22 - T.m12 * T.m21, T.m12 * T.m20 - T.m10 * T.m22, T.m10 * T.m21 - T.m11 * T.m20,
                T.m02 * T.m21 - T.m01 * T.m22, T.m00 * T.m22 - T.m02 * T.m20, T.m01 * T.m20 - T.m00 * T.m21,
                T.m01 * T.m12 - T.m02 * T.m11, T.m02 * T.m10 - T.m00 * T.m12, T.m00 * T.m11 - T.m01 * T.m10);
            const Vector3 dN(2 * frobenius(T, G[0]), 2 * frobenius(T, G[1]), 2 * frobenius(T, G[2]));
            const Vector3 dD(frobenius(cof, G[0]), frobenius(cof, G[1]), frobenius(cof, G[2]));
            const Vector3 cross = Vector3::cross(dD, dN);
            sum += cross.x + cross.y + cross.z;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * samplePoints);
}
BENCHMARK(BM_InvariantCrossPlainLoop)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
