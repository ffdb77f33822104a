// Neutral-surface extraction through the angle grid's stage chain at the field's default sampling
// (sphere level 4, 36 grid steps per π) on a tetrahedralised ball of 3 745 tetrahedra (the set-up
// prints the count) with a non-linear per-vertex field, on one thread and on all (the argument).
// The reference in the same run is marching tetrahedra of det T over the same tetrahedra (the
// field's iso-surface pass on the same values), and VTK's contour of det T where VTK is
// installed. The set-up checks that one thread and all threads give the same vertex array, and
// prints the load average it ran under.
// The icosphere's chain (the whole sphere of directions per tetrahedron, tens of times the grid's
// work) on the ball's first tetrahedra, one thread and all, the same checked.
// The field's driver on the default field at sphere levels 4 and 6, each variant, all threads,
// beside the floor of the same job: the tracer's set-up over the same tetrahedron without a pass.
// The parameterised surface on the same ball (the tetrahedra sharing their vertices, faces and
// edges), one thread and all, quiet and loaded, each build beside the contour of det T; and its driver at levels 4 and 6 beside the classified driver above.
// Its set-up prints how the ball's tetrahedra were done (traced, redone and why, on how many
// steps) and a fingerprint of every output list, the same for one thread and all: a change meant
// to leave the output alone shows it by the same fingerprint before and after.

#include "BackgroundLoad.h"
#include "BallFixture.h"
#include "DefaultFieldFixture.h"
#include "Fields/NeutralSurfaceDrivers.h"
#include "Fields/NeutralSurfaceState.h"
#include "Fields/ReferenceTetRecords.h"
#include "ShapeObjects/IsoSurface.h"
#include "SideBySide.h"
#include "neutral_tracer/ModeMeshFixture.h"
#include "neutral_tracer/NeutralSurfaceParamTracer.h"
#include "neutral_tracer/NeutralSurfaceTracer.h"
#include "support/ThreadCount.h"

#include <Eigen/LU>
#include <benchmark/benchmark.h>

#ifdef VELTRANE_VTK_REFERENCE
#include "VtkContour.h"
#endif

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>

namespace {

// The driver's sampling at the default sphere level 4.
constexpr unsigned level = 4;
constexpr unsigned resolution = 36;

QuonMath::Vector5d ballTensor(const QuonMath::Vector3& p)
{
    return mode_mesh::wavyTensor(QuonMath::Vector3(2.0 * p.x, 1.5 * p.y + 0.3, 2.5 * p.z));
}

// The parameterised surface's counts on the ball: level 1 of the sphere text.
constexpr int paramSamples = 4;
// The ball's first tetrahedra that the icosphere's chain runs on.
constexpr size_t icosphereTets = 200;

struct NeutralBall {
    std::unique_ptr<TetMesh> tetMesh;
    std::vector<NeutralTetInput> tets;
    // The same tetrahedra as shared input arrays, with det T at every vertex.
    mode_mesh::ModeMesh mesh;
    std::vector<double> determinants;
    QuonMath::GPAttribute<TetVert, double> detAttribute;

    NeutralBall()
    {
        const ConsoleSink previous = setConsoleSink([](const std::string&, bool) {});
        std::unique_ptr<TriMesh> surface(bench_ball::concentricSpheres(4, 16));
        tetMesh = std::make_unique<TetMesh>(0.01, surface.get());
        setConsoleSink(previous);
        std::vector<QuonMath::Vector3> positions;
        detAttribute.init(tetMesh->vertices, 0.0);
        for (TetVert* v : tetMesh->vertices) {
            positions.push_back(v->position);
            determinants.push_back(QuonMath::tensor5_to_matrix(ballTensor(v->position)).determinant());
            detAttribute[v] = determinants.back();
        }
        std::vector<std::array<int, 4>> corners;
        for (Tet* t : tetMesh->tets)
            corners.push_back(
                {t->vertices[0]->index, t->vertices[1]->index, t->vertices[2]->index, t->vertices[3]->index});
        mesh = mode_mesh::fromTets(positions, corners, ballTensor);
        for (Tet* t : tetMesh->tets) {
            NeutralTetInput in;
            for (int k = 0; k < 4; ++k) {
                in.points[k] = t->vertices[k]->position;
                in.coeffs[k] = ballTensor(in.points[k]);
            }
            tets.push_back(in);
        }
        for (const bool icosphere : {false, true}) {
            std::vector<NeutralSurfaceVertex> vertices[2];
            size_t clips[2];
            for (int run = 0; run < 2; ++run) {
                const ThreadCount count(run == 0 ? 1 : availableThreads());
                NeutralSurfaceTracer tracer = make(icosphere);
                icosphere ? tracer.fill_vertex_buffer_a() : tracer.fill_vertex_buffer_b();
                vertices[run] = tracer.vertex_data;
                clips[run] = tracer.clip_triangles.size();
            }
            const bool same = vertices[0].size() == vertices[1].size() && clips[0] == clips[1] &&
                              std::memcmp(vertices[0].data(), vertices[1].data(),
                                          vertices[0].size() * sizeof(NeutralSurfaceVertex)) == 0;
            std::string load;
            std::getline(std::ifstream("/proc/loadavg"), load);
            std::printf("ball%s: %zu tetrahedra, %zu triangles (%zu inside) at level %u; one thread and %d threads "
                        "%s; load average %s\n",
                        icosphere ? ", icosphere" : "", icosphere ? icosphereTets : tets.size(), vertices[0].size() / 3,
                        clips[0], level, availableThreads(), same ? "identical" : "DIFFER", load.c_str());
        }
    }
    NeutralSurfaceParamTracer makeParam() const
    {
        return NeutralSurfaceParamTracer(mesh.vertices, mesh.faces, mesh.tets, 4 * paramSamples, paramSamples,
                                         paramSamples, M_PI / paramSamples);
    }
    // One thread and all give the same vertices, normals and triangles. Prints a fingerprint of
    // every output list, so that a change meant to leave the output alone can show it does, and
    // how the tetrahedra were done: a part traced and kept, redone after a problem (by problem), or
    // redone so that it joins a redone neighbour, and the steps the redone parts took.
    void checkParam() const
    {
        std::vector<NeutralParamVertex> verts[2];
        std::vector<std::array<int, 3>> triangles[2];
        std::uint64_t fingerprints[2];
        for (int run = 0; run < 2; ++run) {
            const ThreadCount count(run == 0 ? 1 : availableThreads());
            const NeutralSurfaceParamTracer tracer = makeParam();
            verts[run] = tracer.neutral_verts;
            triangles[run] = tracer.neutral_triangles;
            fingerprints[run] = fingerprint(tracer);
            if (run == 0)
                printParamClasses(tracer);
        }
        bool same = verts[0].size() == verts[1].size() && triangles[0] == triangles[1] &&
                    fingerprints[0] == fingerprints[1];
        for (size_t i = 0; same && i < verts[0].size(); ++i)
            same = verts[0][i].pos == verts[1][i].pos && verts[0][i].normal == verts[1][i].normal &&
                   verts[0][i].dir == verts[1][i].dir && verts[0][i].kind == verts[1][i].kind;
        std::printf("parameterised on the ball: %zu vertices, %zu triangles, output fingerprint %016llx; one "
                    "thread and %d threads %s\n",
                    verts[0].size(), triangles[0].size(), static_cast<unsigned long long>(fingerprints[0]),
                    availableThreads(), same ? "identical" : "DIFFER");
    }
    // FNV-1a over the bytes of every vertex field, triangle and tetrahedron list.
    static std::uint64_t fingerprint(const NeutralSurfaceParamTracer& tracer)
    {
        std::uint64_t h = 0xcbf29ce484222325ull;
        const auto add = [&h](const void* data, size_t size) {
            const unsigned char* bytes = static_cast<const unsigned char*>(data);
            for (size_t i = 0; i < size; ++i)
                h = (h ^ bytes[i]) * 0x100000001b3ull;
        };
        for (const NeutralParamVertex& v : tracer.neutral_verts) {
            for (const QuonMath::Vector3* x : {&v.pos, &v.dir, &v.normal})
                add(x, sizeof *x);
            for (const int i : {v.kind, v.ref0, v.ref1})
                add(&i, sizeof i);
        }
        add(tracer.neutral_triangles.data(), tracer.neutral_triangles.size() * sizeof(std::array<int, 3>));
        for (const NeutralTetProblem& p : tracer.problematic_tets) {
            add(&p.tet, sizeof p.tet);
            add(p.reason, std::strlen(p.reason));
        }
        for (const std::vector<int>* list : {&tracer.subdivided_tets, &tracer.rejoined_tets, &tracer.off_surface_tets,
                                             &tracer.unjoined_tets})
            add(list->data(), list->size() * sizeof(int));
        return h;
    }
    static void printParamClasses(const NeutralSurfaceParamTracer& tracer)
    {
        std::map<std::string, int> problems;
        for (const NeutralTetProblem& p : tracer.problematic_tets)
            ++problems[p.reason];
        std::map<int, int> steps;
        for (const int t : tracer.subdivided_tets)
            ++steps[tracer.tet_infos[t].divisions];
        int dependent = 0, crossing = 0;
        for (const NeutralSurfaceParamTracer::NeutralParamTetInfo& info : tracer.tet_infos) {
            dependent += info.dependent;
            crossing += info.sheets_cross;
        }
        std::printf("parameterised on the ball: %zu tetrahedra; %d dependent, %d with crossing sheets; redone: %zu, "
                    "of them %zu to join a redone neighbour, %zu off the surface, %zu not joined\n",
                    tracer.tets.size(), dependent, crossing, tracer.subdivided_tets.size(),
                    tracer.rejoined_tets.size(), tracer.off_surface_tets.size(), tracer.unjoined_tets.size());
        for (const auto& [reason, count] : problems)
            std::printf("  problem \"%s\": %d\n", reason.c_str(), count);
        for (const auto& [divisions, count] : steps)
            std::printf("  redone on %d steps: %d\n", divisions, count);
    }
    // All tetrahedra, or the first icosphereTets for the icosphere's chain.
    NeutralSurfaceTracer make(bool icosphere = false) const
    {
        const size_t count = icosphere ? icosphereTets : tets.size();
        return NeutralSurfaceTracer(level, resolution, resolution, tets.data(), tets.data() + count);
    }
};

NeutralBall& ball()
{
    static NeutralBall b;
    return b;
}

// The threads of argument `arg` (0: all).
int threadsOf(const benchmark::State& state, int arg = 0)
{
    return state.range(arg) > 0 ? static_cast<int>(state.range(arg)) : availableThreads();
}

// Arguments: 1 for the icosphere's chain (A) on the first tetrahedra, 0 for the grid's (B) on all;
// threads (0: all).
void NeutralChain(benchmark::State& state)
{
    NeutralBall& b = ball();
    const bool icosphere = state.range(0) != 0;
    const ThreadCount count(threadsOf(state, 1));
    int triangles = 0;
    for (auto _ : state) {
        NeutralSurfaceTracer tracer = b.make(icosphere);
        icosphere ? tracer.fill_vertex_buffer_a() : tracer.fill_vertex_buffer_b();
        benchmark::DoNotOptimize(triangles = tracer.tri_count);
    }
    state.counters["triangles"] = triangles;
    state.counters["threads"] = threadsOf(state, 1);
}

// The reference: marching tetrahedra of det T over the same tetrahedra.
void MarchingTetsOfTheDeterminant(benchmark::State& state)
{
    NeutralBall& b = ball();
    const ThreadCount count(threadsOf(state));
    IsoSurface surface(b.tetMesh.get());
    int triangles = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(triangles = surface.extract(0.0, b.detAttribute, nullptr));
    state.counters["triangles"] = triangles;
    state.counters["threads"] = threadsOf(state);
}

#ifdef VELTRANE_VTK_REFERENCE
const vtkSmartPointer<vtkUnstructuredGrid>& determinantGrid()
{
    NeutralBall& b = ball();
    static const vtkSmartPointer<vtkUnstructuredGrid> grid =
        bench_vtk::tetGrid(b.mesh.vertices, b.mesh.tets, b.determinants);
    return grid;
}
#endif

// Arguments: threads (0: all) and loaded (1: one spinning process per core). Each build is followed
// by the contour of det T under the same conditions: VTK's where VTK is installed, else ours
// (marching tetrahedra).
void NeutralParamBall(benchmark::State& state)
{
    NeutralBall& b = ball();
    static const bool checked = (b.checkParam(), true);
    (void)checked;
    const bench_load::RunConditions conditions(state);
    size_t triangles = 0;
    // Its failures print per tetrahedron.
    std::fflush(stdout);
    const auto build = [&] {
        const NeutralSurfaceParamTracer tracer = b.makeParam();
        benchmark::DoNotOptimize(triangles = tracer.neutral_triangles.size());
    };
#ifdef VELTRANE_VTK_REFERENCE
    bench_vtk::Contour contour(determinantGrid(), conditions.threads);
    SideBySide("vtk_contour_of_det").run(state, build, [&] { contour.run(); });
#else
    IsoSurface surface(b.tetMesh.get());
    SideBySide("contour_of_det").run(state, build, [&] { surface.extract(0.0, b.detAttribute, nullptr); });
#endif
    state.counters["triangles"] = double(triangles);
    conditions.report(state);
}

#ifdef VELTRANE_VTK_REFERENCE
void VtkContourOfTheDeterminant(benchmark::State& state)
{
    bench_vtk::timeContour(state, determinantGrid(), threadsOf(state));
}
#endif

} // namespace

// The parameterised surface's driver at the sphere level of the argument, all threads.
void NeutralParamDriver(benchmark::State& state)
{
    TensorField3D* field = defaultField().field.get();
    if (!field) {
        state.SkipWithError("the default mesh is missing");
        return;
    }
    const std::string level = std::to_string(state.range(0));
    field->panelText.neutralSphereText = [level] { return level; };
    for (auto _ : state) {
        field->neutralSurface().invalidateNeutralParamSurface();
        field->neutralSurface().buildNeutralParamSurface(
            neutralSurfaceInput(field->neutralSurface(), *field, *field, field->panelText), false);
    }
    state.counters["triangles"] =
        double(field->neutralSurface().neutral_surface_param_tracer->neutral_triangles.size());
    state.counters["problematic"] =
        double(field->neutralSurface().neutral_surface_param_tracer->problematic_tets.size());
}

// Arguments: the sphere level, then 1 for the icosphere variant, 0 for the angle grid.
void NeutralDriver(benchmark::State& state)
{
    TensorField3D* field = defaultField().field.get();
    if (!field) {
        state.SkipWithError("the default mesh is missing");
        return;
    }
    const std::string level = std::to_string(state.range(0));
    field->panelText.neutralSphereText = [level] { return level; };
    field->neutralSurface().showIcosParameterization = state.range(1) != 0;
    for (auto _ : state) {
        field->neutralSurface().buildNeutralSurface(
            neutralSurfaceInput(field->neutralSurface(), *field, *field, field->panelText));
    }
    state.counters["triangles"] = field->neutralSurface().neutralTracer->tri_count;
}

// The reference: the driver's tracer set-up (icosphere and tetrahedron record), no pass.
void NeutralDriverSetupOnly(benchmark::State& state)
{
    TensorField3D* field = defaultField().field.get();
    if (!field) {
        state.SkipWithError("the default mesh is missing");
        return;
    }
    const unsigned level = static_cast<unsigned>(state.range(0));
    const unsigned samples = static_cast<unsigned>(PanelTextValues::samplingCount(static_cast<int>(level)));
    const NeutralTetInput tet = referenceNeutralTet(*field, *field);
    for (auto _ : state) {
        NeutralSurfaceTracer tracer(level, samples, samples, &tet, &tet + 1);
        benchmark::DoNotOptimize(tracer.sphere_verts.data());
    }
}

BENCHMARK(NeutralDriver)->Args({4, 0})->Args({4, 1})->Args({6, 0})->Args({6, 1})->Unit(benchmark::kMillisecond);
BENCHMARK(NeutralDriverSetupOnly)->Arg(4)->Arg(6)->Unit(benchmark::kMillisecond);
BENCHMARK(NeutralParamDriver)->Arg(4)->Arg(6)->Unit(benchmark::kMillisecond);
BENCHMARK(NeutralParamBall)
    ->Apply(bench_load::oneAndAllThreadsQuietAndLoaded)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK(NeutralChain)
    ->ArgsProduct({{0, 1}, {1, 0}})
    ->ArgNames({"icosphere", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(MarchingTetsOfTheDeterminant)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
#ifdef VELTRANE_VTK_REFERENCE
BENCHMARK(VtkContourOfTheDeterminant)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif
BENCHMARK_MAIN();
