// The mode surface's complex-boundary path (the tracer built with trace off: set-up, edge pass,
// complex boundary with its level sets or grid, boundary triangulation) on the field's tetrahedron
// of the default linear field, at the sampling counts of sphere texts "4" and "6" (36 and 144),
// for each boundary variant. The reference in the same run is the bare Delaunay triangulation
// (triangulate_boundary) of the same plane points, beside the variants whose triangles come from
// it (1, level sets, and 0, direction grid). Variant 3 adds no interior points: every triangle of
// its boundary has three boundary corners and none is kept, so a triangulating reference does not
// do its job and it is shown alone.

#include "DefaultFieldFixture.h"
#include "Fields/ReferenceTetRecords.h"
#include "neutral_tracer/ModeMeshFixture.h"
#include "neutral_tracer/ModeSurfaceTracer.h"
#include "neutral_tracer/Triangulate.h"

#include <benchmark/benchmark.h>

namespace {

constexpr double modeValue = 0.5;

// Arguments: the sampling count and the boundary variant.
struct PathCase {
    mode_mesh::ModeMesh mesh;
    unsigned sampling;
    int variant;
    explicit PathCase(const benchmark::State& state)
        : sampling(static_cast<unsigned>(state.range(0))), variant(static_cast<int>(state.range(1)))
    {
        const TensorField3D& field = *defaultField().field;
        const NeutralTetInput tet = referenceNeutralTet(field, field);
        mesh = mode_mesh::singleTet(tet.points, tet.coeffs);
    }
    ModeSurfaceTracer tracer(bool trace) const
    {
        return ModeSurfaceTracer(mesh.vertices, mesh.faces, mesh.tets, sampling, variant, modeValue, trace, false);
    }
};

void ModeBoundaryPath(benchmark::State& state)
{
    if (!defaultField().field) {
        state.SkipWithError("the default mesh is missing");
        return;
    }
    const PathCase c(state);
    size_t triangles = 0, points = 0;
    for (auto _ : state) {
        const ModeSurfaceTracer tracer = c.tracer(false);
        triangles = tracer.mode_triangles.size() + tracer.clipped_triangles.size();
        points = tracer.region_verts.size();
        benchmark::DoNotOptimize(tracer.region_verts.data());
    }
    state.counters["points"] = double(points);
    state.counters["triangles"] = double(triangles);
}

// The reference: the Delaunay triangulation of the path's plane points alone.
void BareBoundaryTriangulation(benchmark::State& state)
{
    if (!defaultField().field) {
        state.SkipWithError("the default mesh is missing");
        return;
    }
    const PathCase c(state);
    ModeSurfaceTracer tracer = c.tracer(true);
    tracer.get_complex_boundary(0);
    const std::vector<QuonMath::Vector2> points = tracer.boundary_plane_points(0);
    size_t triangles = 0;
    for (auto _ : state) {
        const std::vector<triangulate::Triangle> plane =
            triangulate::triangulate_boundary(points.data(), static_cast<int>(points.size()));
        triangles = plane.size();
        benchmark::DoNotOptimize(plane.data());
    }
    state.counters["points"] = double(points.size());
    state.counters["triangles"] = double(triangles);
}

} // namespace

BENCHMARK(ModeBoundaryPath)->ArgsProduct({{36, 144}, {3, 1, 0}})->Unit(benchmark::kMillisecond);
BENCHMARK(BareBoundaryTriangulation)->ArgsProduct({{36, 144}, {1, 0}})->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
