// Mode-surface extraction of the traced path (per-tetrahedron set-up, vertex invariants, edge,
// face and tetrahedron passes, boundary variant 3) on a tetrahedralised ball of about 10^5
// tetrahedra with a non-linear per-vertex field, on one thread and on all (the argument; the
// construction, its face pass and the marching tetrahedra also on 2 and 4 threads, each quiet and
// beside one spinning process per core, where all threads must not lose to fewer). The
// whole construction runs beside marching tetrahedra of mode − m on the same tetrahedra and, where
// VTK is installed, VTK's contour of the same scalar. The edge pass's reference is Eigen's bare
// GeneralizedEigenSolver (behind the dense solvers' plain call, which compiles it once) on the 6×6
// pencils of exactly the edges the pre-test sends to the solve;
// the face pass's is a brute-force sampler of the same faces: marching triangles of mode − m on a
// 128 × 128 subdivision of each face that holds a curve. All run in the same program. The set-up
// also counts the crossings a dense sampling of the mode along every edge finds and the pass
// misses, and measures how far the traced curves', the patches' and the sampler's points are off
// the surface. The tracers' redo alone (every tetrahedron the surface crosses on the subdivision
// it needs), one thread and all, beside the marching tetrahedra in the same run.

#include "BackgroundLoad.h"
#include "BallFixture.h"
#include "ShapeObjects/IsoSurface.h"
#include "math/DenseSolvers.h"
#include "math/ParallelPass.h"
#include "neutral_tracer/ModeFaceTracing.h"
#include "neutral_tracer/ModeMeshFixture.h"
#include "neutral_tracer/ModeSurfaceParams.h"
#include "neutral_tracer/ModeSurfaceTracer.h"
#include "support/ThreadCount.h"

#include <benchmark/benchmark.h>

#ifdef VELTRANE_VTK_REFERENCE
#include "VtkContour.h"
#endif

#include <cmath>
#include <cstdio>
#include <memory>
#include <numeric>
#include <set>

namespace {

constexpr double modeValue = 0.35;
// Samples of the mode along every edge for the count of missed crossings.
constexpr int denseSamples = 1000;
// Subdivisions of a face edge for the marching-triangles sampler.
constexpr int faceSamples = 128;

// A field whose mode varies non-linearly across the ball.
QuonMath::Vector5d ballTensor(const QuonMath::Vector3& p)
{
    return mode_mesh::wavyTensor(QuonMath::Vector3(2.0 * p.x, 1.5 * p.y + 0.3, 2.5 * p.z));
}

struct ModeBall {
    std::unique_ptr<TetMesh> tetMesh;
    QuonMath::GPAttribute<TetVert, double> modeOffsets; // mode − m at every vertex
    mode_mesh::ModeMesh mesh;
    std::unique_ptr<ModeSurfaceTracer> tracer;
    std::vector<ModePencil> pencils; // of the edges the pre-test passes
    size_t edgeVerts = 0;            // the edge pass's vertices, first in mode_tets_verts
    std::vector<int> curveFaces;     // the faces that hold a curve

    ModeBall()
    {
        const ConsoleSink previous = setConsoleSink([](const std::string&, bool) {});
        std::unique_ptr<TriMesh> surface(bench_ball::concentricSpheres(11, 48));
        tetMesh = std::make_unique<TetMesh>(0.01, surface.get());
        setConsoleSink(previous);
        std::vector<QuonMath::Vector3> positions;
        modeOffsets.init(tetMesh->vertices, 0.0);
        for (TetVert* v : tetMesh->vertices) {
            positions.push_back(v->position);
            modeOffsets[v] = mode_of_tensor(QuonMath::tensor5_to_matrix(ballTensor(v->position))) - modeValue;
        }
        std::vector<std::array<int, 4>> corners;
        for (Tet* t : tetMesh->tets)
            corners.push_back(
                {t->vertices[0]->index, t->vertices[1]->index, t->vertices[2]->index, t->vertices[3]->index});
        mesh = mode_mesh::fromTets(positions, corners, ballTensor);
        tracer =
            std::make_unique<ModeSurfaceTracer>(mesh.vertices, mesh.faces, mesh.tets, 4, 3, modeValue, true, false);
        size_t hits = 0, missed = 0;
        for (const auto& [key, info] : tracer->edge_infos) {
            hits += info.num_hits;
            const Eigen::Matrix3d A = QuonMath::tensor5_to_matrix(mesh.vertices[key.first].coeffs);
            const Eigen::Matrix3d B = QuonMath::tensor5_to_matrix(mesh.vertices[key.second].coeffs);
            int changes = 0;
            double previousValue = mode_of_tensor(A) - modeValue;
            for (int i = 1; i <= denseSamples; ++i) {
                const double t = double(i) / denseSamples;
                const double value = mode_of_tensor((1 - t) * A + t * B) - modeValue;
                changes += (value > 0) != (previousValue > 0);
                previousValue = value;
            }
            missed += std::max(0, changes - info.num_hits);
            if (tracer->edge_brackets_mode(key.first, key.second))
                pencils.push_back(mode_pencil(A, B, modeValue));
        }
        std::printf("ball: %zu vertices, %zu tetrahedra, %zu edges; %zu edges (%.1f%%) go to the 6x6 solve; "
                    "%zu crossings, %zu missed against %d samples per edge\n",
                    mesh.vertices.size(), mesh.tets.size(), tracer->edge_infos.size(), pencils.size(),
                    100.0 * pencils.size() / tracer->edge_infos.size(), hits, missed, denseSamples);
        double traced = 0.0;
        size_t points = 0;
        for (size_t f = 0; f < tracer->face_infos.size(); ++f) {
            const ModeFaceInfo& fi = tracer->face_infos[f];
            if (!fi.curves.empty())
                curveFaces.push_back(static_cast<int>(f));
            for (const std::vector<ModeFacePoint>& curve : fi.curves)
                for (const ModeFacePoint& p : curve) {
                    const Eigen::Vector3d b(p.barycentric[0], p.barycentric[1], p.barycentric[2]);
                    traced = std::max(traced, std::abs(mode_of_tensor(faceTensor(static_cast<int>(f), b)) - modeValue));
                    ++points;
                }
        }
        double sampled = 0.0;
        for (int f : curveFaces)
            sampled = std::max(sampled, sampleFace(f, true).error);
        // Against the field the tracer traces: linear in each tetrahedron between its corners'
        // tensors (the ball's own field bends between them).
        double patchError = 0.0;
        for (const ModeSurfaceTriangle& tri : tracer->mode_triangles)
            for (int v : tri.vertices)
                patchError = std::max(
                    patchError,
                    std::abs(tracer->mode_and_gradient(tri.tet, toEigen(tracer->mode_tets_verts[v].position)).first -
                             modeValue));
        std::printf("tetrahedra: %zu triangles, largest |mode - m| of their corners in their tetrahedron's linear "
                    "field %.2e (chord midpoints included); %zu done on a subdivision\n",
                    tracer->mode_triangles.size(), patchError, tracer->subdivided_tets.size());
        std::printf("faces: %zu of %zu hold curves, %zu curve points, %zu problematic tets; largest |mode - m|: "
                    "traced %.2e, sampler (%dx%d) %.2e\n",
                    curveFaces.size(), mesh.faces.size(), points, tracer->problematic_tets.size(), traced, faceSamples,
                    faceSamples, sampled);
        // The passes' benchmarks start from the edge pass's result: its crossings alone, first.
        tracer->mode_tets_verts.clear();
        tracer->record_verts.clear();
        for (auto& entry : tracer->edge_infos)
            entry.second.num_hits = 0;
        tracer->find_edge_intersections();
        edgeVerts = tracer->mode_tets_verts.size();
    }

    Eigen::Matrix3d faceTensor(int f, const Eigen::Vector3d& b) const
    {
        Eigen::Matrix3d T = Eigen::Matrix3d::Zero();
        for (int k = 0; k < 3; ++k)
            T += b(k) * QuonMath::tensor5_to_matrix(mesh.vertices[mesh.faces[f].vertices[k]].coeffs);
        return T;
    }

    struct Sampled {
        int segments = 0;
        double error = 0.0; // largest |mode − m| at the interpolated points, when asked
    };

    // Marching triangles of mode − m over the face's subdivision into faceSamples² triangles.
    Sampled sampleFace(int f, bool measure) const
    {
        constexpr int n = faceSamples;
        std::array<Eigen::Matrix3d, 3> corners;
        for (int k = 0; k < 3; ++k)
            corners[k] = QuonMath::tensor5_to_matrix(mesh.vertices[mesh.faces[f].vertices[k]].coeffs);
        auto weights = [](int i, int j) {
            return Eigen::Vector3d(double(i) / n, double(j) / n, double(n - i - j) / n);
        };
        auto tensorAt = [&](const Eigen::Vector3d& b) {
            return b(0) * corners[0] + b(1) * corners[1] + b(2) * corners[2];
        };
        std::vector<double> value((n + 1) * (n + 1));
        for (int j = 0; j <= n; ++j)
            for (int i = 0; i + j <= n; ++i)
                value[j * (n + 1) + i] = mode_of_tensor(tensorAt(weights(i, j))) - modeValue;
        Sampled out;
        auto cell = [&](const std::array<std::pair<int, int>, 3>& c) {
            int crossings = 0;
            for (int e = 0; e < 3; ++e) {
                const auto [i0, j0] = c[e];
                const auto [i1, j1] = c[(e + 1) % 3];
                const double v0 = value[j0 * (n + 1) + i0], v1 = value[j1 * (n + 1) + i1];
                if ((v0 > 0.0) == (v1 > 0.0))
                    continue;
                ++crossings;
                if (measure) {
                    const double s = v0 / (v0 - v1);
                    const Eigen::Vector3d b = (1.0 - s) * weights(i0, j0) + s * weights(i1, j1);
                    out.error = std::max(out.error, std::abs(mode_of_tensor(tensorAt(b)) - modeValue));
                }
            }
            out.segments += crossings / 2;
        };
        for (int j = 0; j < n; ++j)
            for (int i = 0; i + j < n; ++i) {
                cell({std::pair{i, j}, std::pair{i + 1, j}, std::pair{i, j + 1}});
                if (i + j + 2 <= n)
                    cell({std::pair{i + 1, j}, std::pair{i + 1, j + 1}, std::pair{i, j + 1}});
            }
        return out;
    }
};

ModeBall& modeBall()
{
    static ModeBall ball;
    return ball;
}

int threadsOf(const benchmark::State& state)
{
    return state.range(0) > 0 ? static_cast<int>(state.range(0)) : availableThreads();
}

// Arguments: threads (0 for all) and loaded (1: one spinning process per core beside the run).
void ModeSurfaceConstruction(benchmark::State& state)
{
    ModeBall& b = modeBall();
    const bench_load::RunConditions conditions(state);
    size_t verts = 0, triangles = 0;
    for (auto _ : state) {
        const ModeSurfaceTracer tracer(b.mesh.vertices, b.mesh.faces, b.mesh.tets, 4, 3, modeValue, true, false);
        benchmark::DoNotOptimize(verts = tracer.mode_tets_verts.size());
        triangles = tracer.mode_triangles.size();
    }
    state.counters["vertices"] = double(verts);
    state.counters["triangles"] = double(triangles);
    conditions.report(state);
}

void ModeSurfaceEdgePass(benchmark::State& state)
{
    ModeBall& b = modeBall();
    const ThreadCount count(threadsOf(state));
    ModeSurfaceTracer& tracer = *b.tracer;
    for (auto _ : state) {
        state.PauseTiming();
        tracer.mode_tets_verts.clear();
        for (auto& entry : tracer.edge_infos)
            entry.second.num_hits = 0;
        state.ResumeTiming();
        tracer.find_edge_intersections();
    }
    state.counters["crossings"] = double(tracer.mode_tets_verts.size());
    state.counters["edges"] = double(tracer.edge_infos.size());
    state.counters["threads"] = threadsOf(state);
}

// The face pass alone, from the edge pass's result; the rate is the time per face that holds a curve.
void ModeSurfaceFacePass(benchmark::State& state)
{
    ModeBall& b = modeBall();
    const bench_load::RunConditions conditions(state);
    ModeSurfaceTracer& tracer = *b.tracer;
    for (auto _ : state) {
        state.PauseTiming();
        tracer.mode_tets_verts.resize(b.edgeVerts);
        for (ModeFaceInfo& fi : tracer.face_infos)
            fi.curves.clear();
        tracer.problematic_tets.clear();
        state.ResumeTiming();
        tracer.find_face_intersections();
    }
    state.counters["curve_faces"] = double(b.curveFaces.size());
    state.counters["per_curve_face"] = benchmark::Counter(
        double(b.curveFaces.size()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    conditions.report(state);
}

// The face pass's reference: marching triangles on a 128 × 128 subdivision of the same faces.
void MarchingTrianglesSampler(benchmark::State& state)
{
    ModeBall& b = modeBall();
    const ThreadCount count(threadsOf(state));
    std::vector<int> segments(b.curveFaces.size());
    for (auto _ : state) {
        QuonMath::parallelFor(b.curveFaces.size(),
                              [&](int i) { segments[i] = b.sampleFace(b.curveFaces[i], false).segments; });
        benchmark::DoNotOptimize(segments.data());
    }
    state.counters["curve_faces"] = double(b.curveFaces.size());
    state.counters["per_curve_face"] = benchmark::Counter(
        double(b.curveFaces.size()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["threads"] = threadsOf(state);
}

// The reference of the whole construction: marching tetrahedra of mode − m over the same tetrahedra
// (the job of the field's mode iso-surface, on the values it would compute).
void ModeIsoSurfaceMarchingTets(benchmark::State& state)
{
    ModeBall& b = modeBall();
    const bench_load::RunConditions conditions(state);
    IsoSurface surface(b.tetMesh.get());
    int triangles = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(triangles = surface.extract(0.0, b.modeOffsets, nullptr));
    state.counters["triangles"] = triangles;
    conditions.report(state);
}

// The redo the tracers fall back on where they cannot trace, alone: every tetrahedron the traced
// surface crosses made on the fewest of 12, 24 and 48 steps that follow the surface within half a
// per cent (finest_needed_patch), on one thread and on all; the same triangles either way.
void ModeSubdivisionRedo(benchmark::State& state)
{
    ModeBall& b = modeBall();
    static const std::vector<int> crossed = [&b] {
        std::set<int> tets;
        for (const ModeSurfaceTriangle& t : b.tracer->mode_triangles)
            tets.insert(t.tet);
        return std::vector<int>(tets.begin(), tets.end());
    }();
    const ThreadCount count(threadsOf(state));
    const TensorLevel level{TensorLevel::Mode, modeValue};
    std::vector<size_t> sizes;
    for (auto _ : state)
        sizes = QuonMath::parallelCollect<size_t>(crossed.size(), [&](int i, std::vector<size_t>& out) {
            const TetLevelFunction function(mode_mesh::subdivisionTetOf(b.mesh, crossed[i]), level);
            out.push_back(function.finest_needed_patch().triangles.size());
        });
    state.counters["tetrahedra"] = double(crossed.size());
    state.counters["triangles"] = double(std::accumulate(sizes.begin(), sizes.end(), size_t(0)));
    state.counters["threads"] = threadsOf(state);
}

#ifdef VELTRANE_VTK_REFERENCE
// VTK's contour of the same scalar on the same tetrahedra: independent triangles, no normals.
void VtkContourOfTheMode(benchmark::State& state)
{
    ModeBall& b = modeBall();
    const int threads = threadsOf(state);
    static const vtkSmartPointer<vtkUnstructuredGrid> grid = [&b] {
        std::vector<double> offsets;
        for (TetVert* v : b.tetMesh->vertices)
            offsets.push_back(b.modeOffsets[v]);
        return bench_vtk::tetGrid(b.mesh.vertices, b.mesh.tets, offsets);
    }();
    bench_vtk::timeContour(state, grid, threads);
}
#endif

// The reference: only the generalized eigen-solves of the pencils the edge pass solves.
void EigenGeneralizedSolves(benchmark::State& state)
{
    ModeBall& b = modeBall();
    const ThreadCount count(threadsOf(state));
    std::vector<double> firstAlpha(b.pencils.size());
    for (auto _ : state) {
        QuonMath::parallelFor(b.pencils.size(), [&](int i) {
            firstAlpha[i] = QuonMath::generalizedEigen<6>(b.pencils[i].M, b.pencils[i].N, true).alphas(0).real();
        });
        benchmark::DoNotOptimize(firstAlpha.data());
    }
    state.counters["pencils"] = double(b.pencils.size());
    state.counters["threads"] = threadsOf(state);
}

} // namespace

// One to all threads, quiet and loaded: under load all threads must not lose to fewer.
void threadsQuietAndLoaded(benchmark::internal::Benchmark* b)
{
    b->ArgsProduct({{1, 2, 4, 0}, {0, 1}})->ArgNames({"threads", "loaded"});
}

BENCHMARK(ModeSurfaceConstruction)->Apply(threadsQuietAndLoaded)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ModeSurfaceEdgePass)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(EigenGeneralizedSolves)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ModeIsoSurfaceMarchingTets)->Apply(threadsQuietAndLoaded)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ModeSubdivisionRedo)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
#ifdef VELTRANE_VTK_REFERENCE
BENCHMARK(VtkContourOfTheMode)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif
BENCHMARK(ModeSurfaceFacePass)->Apply(threadsQuietAndLoaded)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(MarchingTrianglesSampler)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
