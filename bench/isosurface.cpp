// Marching-tetrahedra extraction on a tetrahedralised ball of more than a million tetrahedra,
// on one thread and on all (the first argument), quiet and with every core kept busy by other
// processes (the second argument), against two floors on the same mesh: a bare pass that
// only reads every tetrahedron's four vertex values (the cost of reading the mesh once) and a
// few-line extraction over packed arrays; and, where VTK is installed, beside VTK's
// vtkContour3DLinearGrid on the same tetrahedra and scalar in every iteration, with the ratio.

#include "ShapeObjects/IsoSurface.h"
#include "BackgroundLoad.h"
#include "BallFixture.h"
#include "SideBySide.h"

#include <benchmark/benchmark.h>

#ifdef VELTRANE_VTK_REFERENCE
#include "VtkContour.h"
#include "VtkReference.h"
#endif

using namespace bench_ball;

namespace {

constexpr double isoLevel = 0.3;

void reportRates(benchmark::State& state, size_t triangles)
{
    const double tets = ball().mesh->tets.size();
    state.counters["triangles"] = double(triangles);
    state.counters["triangles/s"] =
        benchmark::Counter(double(triangles), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["tets/s"] = benchmark::Counter(tets, benchmark::Counter::kIsIterationInvariantRate);
}

// Each extraction is followed by VTK's vtkContour3DLinearGrid on the same tetrahedra, scalar,
// threads and load where VTK is installed (independent triangles: no point merging, normals or
// attributes).
void IsoSurfaceExtract(benchmark::State& state)
{
    BallFixture& b = ball();
    int triangles = 0;
    {
        const bench_load::RunConditions conditions(state);
        IsoSurface surface(b.mesh.get());
        const auto extract = [&] {
            benchmark::DoNotOptimize(triangles = surface.extract(isoLevel, b.values, nullptr));
        };
#ifdef VELTRANE_VTK_REFERENCE
        bench_vtk::Contour contour(vtkBall(), conditions.threads, isoLevel);
        SideBySide("vtk").run(state, extract, [&] { contour.run(); });
        state.counters["vtk_triangles"] = contour.triangles();
#else
        SideBySide::timeAlone(state, extract);
#endif
        conditions.report(state);
    }
    reportRates(state, triangles);
}

// The floor: read every tetrahedron's four vertex values through the mesh records and classify.
void ReadMeshOnce(benchmark::State& state)
{
    BallFixture& b = ball();
    size_t crossed = 0;
    for (auto _ : state) {
        crossed = 0;
        for (const Tet* t : b.mesh->tets) {
            int below = 0;
            for (int k = 0; k < 4; ++k)
                below += isoLevel >= b.values[t->vertices[k]];
            crossed += below % 4 != 0;
        }
        benchmark::DoNotOptimize(crossed);
    }
    state.counters["crossed tets"] = double(crossed);
    state.counters["tets/s"] =
        benchmark::Counter(double(b.mesh->tets.size()), benchmark::Counter::kIsIterationInvariantRate);
}

// A few-line extraction over packed arrays: one pass, the cut tetrahedra handed to the same
// polygonisation.
void PackedExtract(benchmark::State& state)
{
    BallFixture& b = ball();
    const std::vector<double>& value = b.values.values;
    IsoSurface surface(b.mesh.get());
    surface.isoValue = isoLevel;
    for (auto _ : state) {
        surface.triangles.clear();
        for (size_t t = 0; t < b.corners.size(); ++t) {
            const auto& c = b.corners[t];
            const double v[4] = {value[c[0]], value[c[1]], value[c[2]], value[c[3]]};
            const int below = (isoLevel >= v[0]) + (isoLevel >= v[1]) + (isoLevel >= v[2]) + (isoLevel >= v[3]);
            if (below % 4 == 0)
                continue;
            const Vector3 p[4] = {b.positions[c[0]], b.positions[c[1]], b.positions[c[2]], b.positions[c[3]]};
            surface.polygonizeTet(p, v, nullptr, b.mesh->tets[t]);
        }
        benchmark::DoNotOptimize(surface.triangles.data());
    }
    reportRates(state, surface.triangles.size());
}

} // namespace

// Threads (0: all) and load (1: one spinning process per core), ours and VTK's in turn.
void threadsAndLoad(benchmark::internal::Benchmark* b)
{
    b->ArgsProduct({{1, 4, 0}, {0, 1}})->ArgNames({"threads", "loaded"});
    b->Unit(benchmark::kMillisecond)->UseManualTime();
}
BENCHMARK(IsoSurfaceExtract)->Apply(threadsAndLoad);
BENCHMARK(ReadMeshOnce)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PackedExtract)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
