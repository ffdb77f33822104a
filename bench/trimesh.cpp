// Building a large triangle mesh with geometry, one line-field smoothing of the build on its own,
// and one fast-marching pass over it, on icospheres of 81 920, 327 680 and 1 310 720 triangles.

#include "ShapeObjects/TriMeshFixtures.h"
#include "ShapeObjects/SurfaceFastMarching.h"
#include "gui/console/ConsoleLog.h"

#include <benchmark/benchmark.h>

namespace {

// The build logs its counts; keep them out of the timings.
void silenceConsole()
{
    setConsoleSink([](const std::string&, bool) {});
}

void BM_TriMeshBuildWithGeometry(benchmark::State& state)
{
    silenceConsole();
    auto mesh = trimesh_fixtures::makeIcosphere(static_cast<int>(state.range(0)));
    for (auto _ : state)
        mesh->build(true);
    state.SetComplexityN(mesh->triangles.size());
    state.counters["triangles"] = mesh->triangles.size();
}

// One of the build's three line-field smoothings on its own: the assembly and the solve.
void BM_LineFieldSmoothing(benchmark::State& state)
{
    silenceConsole();
    auto mesh = trimesh_fixtures::makeIcosphere(static_cast<int>(state.range(0)));
    mesh->build(true);
    for (auto _ : state)
        mesh->smoothLineField(50.0);
    state.counters["triangles"] = mesh->triangles.size();
}

void BM_SurfaceFastMarchingOneSource(benchmark::State& state)
{
    silenceConsole();
    auto mesh = trimesh_fixtures::makeIcosphere(static_cast<int>(state.range(0)));
    mesh->build(true);
    SurfaceFastMarching marching(mesh.get());
    for (auto _ : state) {
        marching.reset();
        marching.addSource(mesh->vertices[0], 0.0);
        marching.march(1e20);
    }
    state.SetComplexityN(mesh->triangles.size());
    state.counters["triangles"] = mesh->triangles.size();
}

} // namespace

BENCHMARK(BM_TriMeshBuildWithGeometry)->DenseRange(6, 8)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oNLogN);
BENCHMARK(BM_LineFieldSmoothing)->DenseRange(6, 8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SurfaceFastMarchingOneSource)
    ->DenseRange(6, 8)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNLogN);

BENCHMARK_MAIN();
