// The field's mode-surface products on the default mesh and field, all threads: the same-frame
// search over every direction of the degenerate cone at every mode value of the sweep, and the
// mode surface sampled at the mesh vertices beside the marching-tetrahedra surface of the mode on
// the same mesh. Run from src/, where the default data lies at ../data.

#include "DefaultFieldFixture.h"
#include "Fields/InvariantIsoSurfaces.h"
#include "Fields/LinearFieldPipeline.h"
#include "Fields/ModeProducts.h"
#include "Fields/ModeSurfaceDrivers.h"
#include "Fields/SameFramePoints.h"
#include "Fields/TensorField3D.h"

#include <benchmark/benchmark.h>

namespace {

TensorField3D* fieldOrSkip(benchmark::State& state)
{
    DefaultField& d = defaultField();
    if (!d.field)
        state.SkipWithError("the default mesh ../data/common_models/sphere_vec.tetobj is missing");
    return d.field.get();
}

void BM_SameFrameAllDirectionsModeSweep(benchmark::State& state)
{
    TensorField3D* field = fieldOrSkip(state);
    if (!field)
        return;
    field->modeValue = 0.5;
    field->buildModeSurface(modeSurfaceInput(*field, *field, *field, field->panelText), false);
    SameFramePoints& points = field->sameFramePoints();
    SameFramePointsInput input = sameFramePointsInput(points, *field, *field, *field, field->panelText);
    input.all = true;
    input.onModeSurface = false;
    for (auto _ : state)
        points.findSameFrameVertices(input, *field);
    state.counters["directions"] = points.sameFrameDirections.size();
    state.counters["points"] = points.sameFrameVerts.size();
}
BENCHMARK(BM_SameFrameAllDirectionsModeSweep)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TetMeshModeSurface(benchmark::State& state)
{
    TensorField3D* field = fieldOrSkip(state);
    if (!field)
        return;
    field->modeValue = 0.5;
    for (auto _ : state)
        buildTetMeshModeSurface(*field, *field, *field, *field);
    state.counters["vertices"] = field->tetMeshModeSurface->vertices.size();
    state.counters["triangles"] = field->tetMeshModeSurface->triangles.size();
}
BENCHMARK(BM_TetMeshModeSurface)->Unit(benchmark::kMillisecond)->UseRealTime();

// The reference: the marching-tetrahedra surface of mode − modeValue over the same mesh.
void BM_ModeIsoSurfaceReference(benchmark::State& state)
{
    TensorField3D* field = fieldOrSkip(state);
    if (!field)
        return;
    field->modeValue = 0.5;
    analyzeLinearField(*field);
    InvariantIsoSurfaces& surfaces = field->isoSurfaces();
    for (auto _ : state) {
        surfaces.invalidateIsoSurfaces();
        surfaces.extractModeIsoSurface(invariantIsoSurfacesInput(*field, *field, *field, *field));
    }
}
BENCHMARK(BM_ModeIsoSurfaceReference)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
