// Tetrahedralising a closed sphere surface with TetGen and building the TetMesh of the result,
// with the time of each of our own build phases reported next to TetGen's; and point location
// by walking against the linear search.

#include "ShapeObjects/TetMesh.h"
#include "BackgroundLoad.h"
#include "ShapeObjects/MeshArraysElements.h"
#include "ShapeObjects/TetFastMarching.h"
#include "ShapeObjects/TetGenAdapter.h"
#include "ShapeObjects/TetGridFixture.h"
#include "ShapeObjects/TetWalks.h"
#include "ShapeObjects/TriMeshFixtures.h"
#include "gui/console/ConsoleLog.h"
#include "math/ParallelPass.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using QuonMath::Vector3;
using Clock = std::chrono::steady_clock;

// The build logs its counts; keep them out of the timings.
void silenceConsole()
{
    setConsoleSink([](const std::string&, bool) {});
}

// An icosphere as the point and triangle arrays TetGen takes.
MeshArrays icosphereArrays(int level)
{
    return triMeshArrays(*trimesh_fixtures::makeIcosphere(level));
}

// TetGen's tetrahedralisation of an icosphere, computed once per subdivision level.
const MeshArrays& sphereTetrahedralisation(int level, double* tetgenSeconds = nullptr)
{
    static std::map<int, std::pair<MeshArrays, double>> cache;
    auto found = cache.find(level);
    if (found == cache.end()) {
        const MeshArrays surface = icosphereArrays(level);
        MeshArrays data;
        std::string error;
        const auto start = Clock::now();
        tetgenTetrahedralize(surface, data, error);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        found = cache.emplace(level, std::make_pair(std::move(data), seconds)).first;
    }
    if (tetgenSeconds)
        *tetgenSeconds = found->second.second;
    return found->second.first;
}

std::unique_ptr<TetMesh> unbuiltMesh(const MeshArrays& data)
{
    auto mesh = std::make_unique<TetMesh>();
    appendTetElements(data, mesh->vertices, mesh->faces, mesh->tets);
    return mesh;
}

void BM_TetGenSphere(benchmark::State& state)
{
    silenceConsole();
    const MeshArrays surface = icosphereArrays(static_cast<int>(state.range(0)));
    MeshArrays data;
    std::string error;
    for (auto _ : state)
        tetgenTetrahedralize(surface, data, error);
    state.counters["tets"] = data.tets.size();
}

// Our whole build after TetGen, phase by phase, on the threads of the second argument (0: all),
// quiet or with every core kept busy by other processes (the third argument 1).
void BM_TetMeshBuildPhases(benchmark::State& state)
{
    silenceConsole();
    double tetgenSeconds = 0.0;
    const MeshArrays& data = sphereTetrahedralisation(static_cast<int>(state.range(0)), &tetgenSeconds);
    const int threads = bench_load::threadsOf(state.range(1));
    const ThreadCount count(threads);
    const BackgroundLoad load(bench_load::spinnersOf(state.range(2)));
    // The boundary-surface phase contains the surface's own TriMesh::build(true) (connectivity,
    // corners, frames, curvature; the line field's three smoothing solves are left until first
    // read). surfaceTriMeshBuild times that same build on a fresh copy of the surface, so the two
    // can be told apart (roughly: both fault in fresh memory); surfaceLineField then times the
    // smoothing the build left, which the mesh build does not pay.
    const char* names[] = {"geometry",
                           "connect",
                           "normals",
                           "boundaryDistance",
                           "visibility",
                           "boundarySurface",
                           "surfaceTriMeshBuild",
                           "surfaceLineField"};
    constexpr int phaseCount = 8;
    double phase[phaseCount] = {};
    for (auto _ : state) {
        state.PauseTiming();
        auto mesh = unbuiltMesh(data);
        state.ResumeTiming();
        auto mark = Clock::now();
        const auto lap = [&](int i) {
            const auto now = Clock::now();
            phase[i] += std::chrono::duration<double>(now - mark).count();
            mark = now;
        };
        mesh->computeBounds();
        lap(0);
        mesh->connect();
        lap(1);
        mesh->computeFaceNormals();
        lap(2);
        mesh->computeBoundaryDistance();
        lap(3);
        mesh->updateVisibility();
        lap(4);
        std::unique_ptr<TriMesh> surface(mesh->extractBoundarySurface());
        lap(5);
        auto copy = std::make_unique<TriMesh>(false, true);
        for (const Vertex* v : surface->vertices)
            copy->vertices.add(new Vertex(*v));
        for (const Triangle* t : surface->triangles)
            copy->triangles.add(new Triangle(copy->vertices[t->vertices[0]->index],
                                             copy->vertices[t->vertices[1]->index],
                                             copy->vertices[t->vertices[2]->index]));
        copy->deferLineField = surface->deferLineField;
        mark = Clock::now();
        copy->build(true);
        lap(6);
        copy->finishLineField();
        lap(7);
        state.PauseTiming();
        copy.reset();
        surface.reset();
        mesh.reset();
        state.ResumeTiming();
    }
    for (int i = 0; i < phaseCount; ++i)
        state.counters[names[i]] = benchmark::Counter(phase[i], benchmark::Counter::kAvgIterations);
    state.counters["tetgen"] = tetgenSeconds;
    state.counters["tets"] = data.tets.size();
    state.counters["threads"] = threads;
    bench_load::reportLoad(state, state.range(2));
}

// Random targets inside the sphere, and the tetrahedron around the centre to walk from.
struct LocationCase {
    std::unique_ptr<TetMesh> mesh;
    std::vector<Vector3> targets;
    Tet* start = nullptr;
};

LocationCase& locationCase(int level)
{
    static std::map<int, LocationCase> cases;
    LocationCase& c = cases[level];
    if (!c.mesh) {
        constexpr int pointCount = 10000;
        c.mesh = unbuiltMesh(sphereTetrahedralisation(level));
        c.mesh->build();
        std::mt19937 random(7);
        std::uniform_real_distribution<double> coordinate(-0.55, 0.55);
        while (static_cast<int>(c.targets.size()) < pointCount) {
            const Vector3 p(coordinate(random), coordinate(random), coordinate(random));
            if (c.mesh->locatePoint(p))
                c.targets.push_back(p);
        }
        c.start = c.mesh->locatePoint(0.01, 0.02, 0.03);
    }
    return c;
}

void BM_LocateByWalk(benchmark::State& state)
{
    silenceConsole();
    LocationCase& c = locationCase(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        for (const Vector3& target : c.targets) {
            Tet* tet = nullptr;
            TetFace* exit = nullptr;
            walkToContainingTet(*c.mesh, c.start->centroid(), c.start, target, tet, exit);
            benchmark::DoNotOptimize(tet);
        }
    }
    state.counters["points"] = c.targets.size();
    state.counters["tets"] = c.mesh->tets.size();
}

void BM_LocateBySearch(benchmark::State& state)
{
    silenceConsole();
    LocationCase& c = locationCase(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        for (const Vector3& target : c.targets)
            benchmark::DoNotOptimize(c.mesh->locatePoint(target));
    }
    state.counters["points"] = c.targets.size();
    state.counters["tets"] = c.mesh->tets.size();
}

// The grid cube's tetrahedra inside the unit ball: unlike the tetrahedralised sphere, most
// vertices lie inside, so the front crosses the whole mesh.
void BM_BoundaryDistanceMarching(benchmark::State& state)
{
    silenceConsole();
    const int n = static_cast<int>(state.range(0));
    auto cube = cubeTetMesh(n);
    MeshArrays ball;
    std::vector<int> renumbered(cube->vertices.size(), -1);
    for (const Tet* t : cube->tets) {
        if (!std::all_of(t->vertices.begin(), t->vertices.end(),
                         [](const TetVert* v) { return v->position.length() <= 1.0 + 1e-12; }))
            continue;
        std::array<int, 4> corners;
        for (int k = 0; k < 4; ++k) {
            int& id = renumbered[t->vertices[k]->index];
            if (id < 0) {
                id = static_cast<int>(ball.positions.size());
                ball.positions.push_back(t->vertices[k]->position);
            }
            corners[k] = id;
        }
        ball.tets.push_back(corners);
    }
    cube.reset();
    auto mesh = unbuiltMesh(ball);
    mesh->build();
    for (auto _ : state) {
        TetFastMarching marching(mesh.get());
        marching.seedBoundary();
        marching.march();
        benchmark::DoNotOptimize(marching.distance.values.data());
    }
    state.counters["tets"] = mesh->tets.size();
    state.counters["vertices"] = mesh->vertices.size();
}

} // namespace

// Level 8: 1 310 720 surface triangles, about 1.9 million tetrahedra.
BENCHMARK(BM_TetGenSphere)->Arg(5)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(1);
// Level 5 (about 30 000 tetrahedra) and 7 on 1, 2, 4 threads and all, quiet and loaded (so the
// loaded runs show whether more threads ever lose); level 8 quiet.
BENCHMARK(BM_TetMeshBuildPhases)
    ->ArgsProduct({{5, 7}, {1, 2, 4, 0}, {0, 1}})
    ->Args({8, 0, 0})
    ->ArgNames({"level", "threads", "loaded"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_LocateByWalk)->Arg(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LocateBySearch)->Arg(5)->Unit(benchmark::kMillisecond)->Iterations(1);
// 72³ cells of six tetrahedra, about 1.2 million of them inside the ball.
BENCHMARK(BM_BoundaryDistanceMarching)->Arg(72)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_MAIN();
