// The field's mode-surface build (buildModeSurface after releaseModeSurfaceTracers: the tracer from the field's
// reference tetrahedron) on the default field, mode 0.5, on the traced path (boundary variant 3)
// and on the complex-boundary path, at sphere texts "4" and "6" (36 and 144 samples), all threads.
// References in the same run: the tracer built straight from the same records without the driver,
// and the field's neutral-surface driver at the same sphere text (the other surface the same
// panel text drives).

#include "DefaultFieldFixture.h"
#include "Fields/ModeSurfaceDrivers.h"
#include "Fields/NeutralSurfaceDrivers.h"
#include "Fields/NeutralSurfaceState.h"
#include "neutral_tracer/ModeSurfaceTracer.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// Arguments: the sphere text (4 or 6) and the path (1 traced, 0 complex boundary).
TensorField3D* prepared(benchmark::State& state)
{
    TensorField3D* field = defaultField().field.get();
    if (!field) {
        state.SkipWithError("the default mesh is missing");
        return nullptr;
    }
    const std::string text = std::to_string(state.range(0));
    field->panelText.neutralSphereText = [text] { return text; };
    field->showModeSurfaceInTet = state.range(1) == 1;
    field->modeValue = 0.5;
    field->releaseModeSurfaceTracers();
    return field;
}

void BuildModeSurface(benchmark::State& state)
{
    TensorField3D* field = prepared(state);
    if (!field)
        return;
    size_t triangles = 0;
    for (auto _ : state) {
        field->releaseModeSurfaceTracers();
        field->buildModeSurface(modeSurfaceInput(*field, *field, *field, field->panelText), false);
        triangles = field->mode_surface_tracer ? field->mode_surface_tracer->mode_triangles.size() : 0;
    }
    state.counters["triangles"] = double(triangles);
}

void TracerAlone(benchmark::State& state)
{
    TensorField3D* field = prepared(state);
    if (!field)
        return;
    field->buildModeSurface(modeSurfaceInput(*field, *field, *field, field->panelText), false);
    const ModeSurfaceTracer& built = *field->mode_surface_tracer;
    const unsigned samples = static_cast<unsigned>(built.grid_samples_u);
    const bool trace = state.range(1) == 1;
    for (auto _ : state) {
        const ModeSurfaceTracer tracer(field->tracerVertexRecords, field->tracerFaceRecords, field->tracerTetRecords,
                                       samples, 3, 0.5, trace, false);
        benchmark::DoNotOptimize(tracer.mode_triangles.data());
    }
}

void BuildNeutralSurface(benchmark::State& state)
{
    TensorField3D* field = prepared(state);
    if (!field)
        return;
    for (auto _ : state) {
        field->neutralSurface().buildNeutralSurface(
            neutralSurfaceInput(field->neutralSurface(), *field, *field, field->panelText));
    }
}

} // namespace

BENCHMARK(BuildModeSurface)->ArgsProduct({{4, 6}, {1, 0}})->Unit(benchmark::kMillisecond);
BENCHMARK(TracerAlone)->ArgsProduct({{4, 6}, {1, 0}})->Unit(benchmark::kMillisecond);
BENCHMARK(BuildNeutralSurface)->ArgsProduct({{4, 6}, {1}})->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
