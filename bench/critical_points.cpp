// The critical points of the mode: the analysis of the default linear field (which now also
// prints the neutral curves and critical points at infinity) beside those two steps alone, so the
// analysis without them is the difference; and the critical-point search on every face of the
// default mesh, with the default field's vertex tensors, as the face pass calls it (inside only),
// on 1 thread and on all. Run from src/, where the default data lies at ../data.

#include "DefaultFieldFixture.h"
#include "Fields/LinearFieldPipeline.h"
#include "Fields/TensorField3D.h"
#include "math/ParallelPass.h"
#include "neutral_tracer/ConicPencils.h"
#include "neutral_tracer/ModeCriticalPoints.h"
#include "support/ThreadCount.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using Matrix53 = Eigen::Matrix<double, 5, 3>;

struct FaceInput {
    Eigen::Matrix3d positions;
    Matrix53 tensors;
};

const std::vector<FaceInput>& faceInputs(TensorField3D& field, const TetMesh& mesh)
{
    static const std::vector<FaceInput> inputs = [&] {
        analyzeLinearField(field);
        std::vector<FaceInput> in;
        for (const TetFace* f : mesh.faces) {
            FaceInput face;
            for (int i = 0; i < 3; ++i) {
                const TetVert* v = f->vertices[i];
                face.positions.col(i) << v->position.x, v->position.y, v->position.z;
                const QuonMath::Matrix33& T = field.vertexTensors[v];
                face.tensors.col(i) << T.m00, T.m01, T.m02, T.m11, T.m12;
            }
            in.push_back(face);
        }
        return in;
    }();
    return inputs;
}

Matrix53 infinityTensors(const TensorField3D& field)
{
    Matrix53 G;
    for (int i = 0; i < 5; ++i)
        for (int k = 0; k < 3; ++k)
            G(i, k) = field.linCoeffs(i, k);
    return G;
}

void BM_AnalyzeLinearFieldWithInfinitySteps(benchmark::State& state)
{
    DefaultField& d = defaultField();
    if (!d.field) {
        state.SkipWithError("the default mesh ../data/common_models/sphere_vec.tetobj is missing");
        return;
    }
    for (auto _ : state)
        analyzeLinearField(*d.field);
    state.counters["critical points"] = d.field->criticalPoints.size();
}
BENCHMARK(BM_AnalyzeLinearFieldWithInfinitySteps)->Unit(benchmark::kMillisecond);

// The two steps alone: half-turn test and critical points of TX, TY, TZ.
void BM_InfinityStepsAlone(benchmark::State& state)
{
    DefaultField& d = defaultField();
    if (!d.field) {
        state.SkipWithError("the default mesh is missing");
        return;
    }
    const Matrix53 G = infinityTensors(*d.field);
    std::vector<ModeCriticalPoint> points;
    for (auto _ : state) {
        benchmark::DoNotOptimize(sample_frame_half_turn(G));
        points.clear();
        find_critical_points(Eigen::Matrix3d::Constant(10000.0), G, points, false, 0);
    }
    state.counters["critical points"] = points.size();
}
BENCHMARK(BM_InfinityStepsAlone)->Unit(benchmark::kMicrosecond);

// Every face of the default mesh; the argument is the thread count (0: all).
void BM_CriticalPointsPerFace(benchmark::State& state)
{
    DefaultField& d = defaultField();
    if (!d.field) {
        state.SkipWithError("the default mesh is missing");
        return;
    }
    const std::vector<FaceInput>& faces = faceInputs(*d.field, *d.mesh);
    const ThreadCount threads(state.range(0) > 0 ? static_cast<int>(state.range(0)) : availableThreads());
    size_t found = 0;
    for (auto _ : state) {
        const std::vector<ModeCriticalPoint> points =
            QuonMath::parallelCollect<ModeCriticalPoint>(faces.size(), [&](int f, std::vector<ModeCriticalPoint>& out) {
                find_critical_points(faces[f].positions, faces[f].tensors, out, true, f);
            });
        found = points.size();
    }
    state.counters["faces"] = faces.size();
    state.counters["points"] = found;
    state.counters["time per face"] = benchmark::Counter(
        double(faces.size()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CriticalPointsPerFace)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
