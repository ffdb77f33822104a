// Hyperstreamline tracing (one whole run of the tracer's worker, from start to the last line)
// over the program's default ball and over a cube of more than a million tetrahedra, with lines
// and points per second. Beside it, the reference: the same steps again (the walk to each next
// point and the eigenvector choice there) without seeding or separation tests, which is the
// floor a run cannot go below.

#include "Fields/HyperstreamlineTracer.h"
#include "Fields/TensorField3D.h"
#include "ShapeObjects/TetGridFixture.h"
#include "ShapeObjects/TetMesh.h"
#include "gui/console/ConsoleLog.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>

namespace {

using QuonMath::Matrix33;
using QuonMath::Vector3;

// A smooth traceless field whose eigenvectors turn across the ball.
Matrix33 smoothTensor(const Vector3& p)
{
    return {p.x, 0.3 + p.y, p.z, 0.3 + p.y, 0.5 - p.x, p.x - p.z, p.z, p.x - p.z, -0.5};
}

struct TracedField {
    TetMesh* mesh = nullptr;
    std::unique_ptr<TensorField3D> field;

    explicit TracedField(TetMesh* m) : mesh(m)
    {
        setConsoleSink([](const std::string&, bool) {});
        field = TensorField3D::create(mesh);
        if (!field)
            return;
        for (const TetVert* v : mesh->vertices)
            field->vertexTensors[v] = smoothTensor(v->position);
        field->updateTensorInfos();
    }
};

TracedField& defaultBall()
{
    static std::unique_ptr<TetMesh> mesh;
    static std::unique_ptr<TracedField> traced;
    if (!traced) {
        setConsoleSink([](const std::string&, bool) {});
        std::string path = __FILE__;
        path = path.substr(0, path.rfind("bench/")) + "data/common_models/sphere_vec.tetobj";
        mesh = std::make_unique<TetMesh>(path.c_str());
        traced = std::make_unique<TracedField>(mesh.get());
    }
    return *traced;
}

// 56³ cells of six tetrahedra: 1053696 tetrahedra, about 2.9 GB once built. Made without
// TetGen, whose working copy would add a gigabyte to the peak.
TracedField& millionCube()
{
    static std::unique_ptr<TetMesh> mesh;
    static std::unique_ptr<TracedField> traced;
    if (!traced) {
        setConsoleSink([](const std::string&, bool) {});
        mesh = cubeTetMesh(56);
        mesh->build();
        traced = std::make_unique<TracedField>(mesh.get());
    }
    return *traced;
}

struct RunCounts {
    double lines = 0, points = 0;
};

RunCounts countPublished(const HyperstreamlineTracer& tracer)
{
    std::shared_lock<std::shared_mutex> reading(tracer.streamlinesLock);
    RunCounts counts;
    for (const Hyperstreamline* line : tracer.streamlines) {
        counts.lines += 1;
        counts.points += line->count;
    }
    return counts;
}

void BM_TraceHyperstreamlines(benchmark::State& state, TracedField& (*which)())
{
    TracedField& traced = which();
    if (!traced.field) {
        state.SkipWithError("the mesh is missing: build the default_data target first");
        return;
    }
    HyperstreamlineTracer& tracer = *traced.field->streamTracer;
    RunCounts counts;
    for (auto _ : state) {
        tracer.startTracing();
        tracer.waitForRun();
        counts = countPublished(tracer);
    }
    state.counters["tets"] = traced.mesh->tets.size();
    state.counters["lines"] = counts.lines;
    state.counters["points"] = counts.points;
    state.counters["lines_per_s"] = benchmark::Counter(counts.lines * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["points_per_s"] = benchmark::Counter(counts.points * state.iterations(), benchmark::Counter::kIsRate);
}

// The reference: every step of the published lines walked and its direction chosen again.
void BM_StepsWithoutSeparationReference(benchmark::State& state, TracedField& (*which)())
{
    TracedField& traced = which();
    if (!traced.field) {
        state.SkipWithError("the mesh is missing: build the default_data target first");
        return;
    }
    HyperstreamlineTracer& tracer = *traced.field->streamTracer;
    tracer.startTracing();
    tracer.waitForRun();
    const RunCounts counts = countPublished(tracer);
    std::shared_lock<std::shared_mutex> reading(tracer.streamlinesLock);
    for (auto _ : state) {
        for (const Hyperstreamline* line : tracer.streamlines) {
            Vector3 direction = line->head->LZ;
            for (const StreamPoint* p = line->head; p->next; p = p->next) {
                double s;
                TetFace* exit;
                Tet* t = walkToPoint(*traced.mesh, p->tet, p->position, p->next->position, s, exit);
                if (t)
                    direction = tracer.tensorDirection(p->next->position, t, direction);
            }
            benchmark::DoNotOptimize(direction);
        }
    }
    state.counters["points_per_s"] = benchmark::Counter(counts.points * state.iterations(), benchmark::Counter::kIsRate);
}

BENCHMARK_CAPTURE(BM_TraceHyperstreamlines, default_ball, defaultBall)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_StepsWithoutSeparationReference, default_ball, defaultBall)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_TraceHyperstreamlines, million_cube, millionCube)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);
BENCHMARK_CAPTURE(BM_StepsWithoutSeparationReference, million_cube, millionCube)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);

} // namespace

BENCHMARK_MAIN();
