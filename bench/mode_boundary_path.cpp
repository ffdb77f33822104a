// The mode surface's complex-boundary path (the tracer built with trace off: set-up, edge pass,
// complex boundary with its level sets or grid, boundary triangulation) on the field's tetrahedron
// of the default linear field, at the sampling counts of sphere texts "4" and "6" (36 and 144),
// for each boundary variant, quiet and with every core kept busy by other processes. The reference
// in the same run is the bare Delaunay triangulation (triangulate_boundary) of the same plane
// points, beside the variants whose triangles come from it (1, level sets, and 0, direction grid). Variant 3 adds no interior points: every triangle of
// its boundary has three boundary corners and none is kept, so a triangulating reference does not
// do its job and it is shown alone.

#include "BackgroundLoad.h"
#include "DefaultFieldFixture.h"
#include "Fields/ReferenceTetRecords.h"
#include "SideBySide.h"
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

// Arguments: the sampling count, the boundary variant and loaded (1: one spinning process per core).
// Variants 1 and 0 run beside the bare triangulation of their plane points, in turn in every
// iteration; variant 3 runs alone.
void ModeBoundaryPath(benchmark::State& state)
{
    if (!defaultField().field) {
        state.SkipWithError("the default mesh is missing");
        return;
    }
    const PathCase c(state);
    const BackgroundLoad load(bench_load::spinnersOf(state.range(2)));
    size_t triangles = 0, points = 0;
    const auto path = [&] {
        const ModeSurfaceTracer tracer = c.tracer(false);
        triangles = tracer.mode_triangles.size() + tracer.clipped_triangles.size();
        points = tracer.region_verts.size();
        benchmark::DoNotOptimize(tracer.region_verts.data());
    };
    if (c.variant == 3) {
        SideBySide::timeAlone(state, path);
    } else {
        ModeSurfaceTracer tracer = c.tracer(true);
        tracer.get_complex_boundary(0);
        const std::vector<QuonMath::Vector2> plane = tracer.boundary_plane_points(0);
        size_t planeTriangles = 0;
        SideBySide("bare_triangulation").run(state, path, [&] {
            const std::vector<triangulate::Triangle> t =
                triangulate::triangulate_boundary(plane.data(), static_cast<int>(plane.size()));
            planeTriangles = t.size();
            benchmark::DoNotOptimize(t.data());
        });
        state.counters["plane_points"] = double(plane.size());
        state.counters["plane_triangles"] = double(planeTriangles);
    }
    state.counters["points"] = double(points);
    state.counters["triangles"] = double(triangles);
    bench_load::reportLoad(state, state.range(2));
}

} // namespace

BENCHMARK(ModeBoundaryPath)
    ->ArgsProduct({{36, 144}, {3, 1, 0}, {0, 1}})
    ->ArgNames({"sampling", "variant", "loaded"})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

BENCHMARK_MAIN();
