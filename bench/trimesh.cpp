// Building a large triangle mesh with geometry, one line-field smoothing of the build on its own,
// and one fast-marching pass over it, on icospheres of 81 920, 327 680 and 1 310 720 triangles.
// References in the same run: the connectivity build (edges, corners, normals) beside a plain
// serial pass that finds the same edges through a hash map and sums the same normals, and the
// march beside Dijkstra's algorithm over the edge graph with a binary heap. The largest build with
// geometry also runs on one thread and all, quiet and with every core kept busy by other
// processes, each build followed by the plain pass under the same conditions.

#include "BackgroundLoad.h"
#include "ShapeObjects/SurfaceFastMarching.h"
#include "ShapeObjects/TriMeshFixtures.h"
#include "gui/console/ConsoleLog.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <queue>
#include <unordered_map>
#include <utility>
#include <vector>

using QuonMath::Vector3;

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

// The reference: vertex–triangle lists, edges found by their sorted end points in a hash map,
// triangle normals and area-weighted vertex normals, in one thread over plain arrays.
struct PlainSurface {
    std::vector<Vector3> positions;
    std::vector<std::array<int, 3>> corners;

    explicit PlainSurface(const TriMesh& mesh)
    {
        for (const Vertex* v : mesh.vertices)
            positions.push_back(v->position);
        for (const Triangle* t : mesh.triangles)
            corners.push_back({t->vertices[0]->index, t->vertices[1]->index, t->vertices[2]->index});
    }

    void connect() const
    {
        std::vector<std::vector<int>> vertexTriangles(positions.size());
        std::unordered_map<uint64_t, int> edgeOf;
        edgeOf.reserve(corners.size() * 3 / 2);
        std::vector<std::array<int, 3>> triangleEdges(corners.size());
        std::vector<Vector3> vertexNormals(positions.size());
        for (size_t t = 0; t < corners.size(); ++t) {
            const std::array<int, 3>& c = corners[t];
            for (int k = 0; k < 3; ++k) {
                vertexTriangles[c[k]].push_back(static_cast<int>(t));
                const uint64_t a = std::min(c[k], c[(k + 1) % 3]), b = std::max(c[k], c[(k + 1) % 3]);
                triangleEdges[t][k] = edgeOf.emplace(a << 32 | b, static_cast<int>(edgeOf.size())).first->second;
            }
            const Vector3 n = Vector3::cross(positions[c[1]] - positions[c[0]], positions[c[2]] - positions[c[0]]);
            for (const int v : c)
                vertexNormals[v] += n;
        }
        for (Vector3& n : vertexNormals)
            n.normalize();
        benchmark::DoNotOptimize(vertexNormals.data());
        benchmark::DoNotOptimize(triangleEdges.data());
    }
};

// The same build on the threads of the second argument (0: all), loaded when the third is 1; each
// build is followed by the plain serial connectivity pass above under the same load, whose mean
// time and our ratio to it the counters give.
void BM_TriMeshBuildWithGeometryUnderLoad(benchmark::State& state)
{
    silenceConsole();
    auto mesh = trimesh_fixtures::makeIcosphere(static_cast<int>(state.range(0)));
    const int threads = bench_load::threadsOf(state.range(1));
    const ThreadCount count(threads);
    const PlainSurface plain(*mesh);
    const BackgroundLoad load(bench_load::spinnersOf(state.range(2)));
    double ours = 0.0;
    double reference = 0.0;
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        mesh->build(true);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        state.SetIterationTime(seconds);
        ours += seconds;
        const auto plainBegin = std::chrono::steady_clock::now();
        plain.connect();
        reference += std::chrono::duration<double>(std::chrono::steady_clock::now() - plainBegin).count();
    }
    state.counters["plain_ms"] = 1000.0 * reference / static_cast<double>(state.iterations());
    state.counters["ratio_to_plain"] = ours / reference;
    state.counters["triangles"] = mesh->triangles.size();
    state.counters["threads"] = threads;
    bench_load::reportLoad(state, state.range(2));
}

void BM_TriMeshBuildConnectivity(benchmark::State& state)
{
    silenceConsole();
    auto mesh = trimesh_fixtures::makeIcosphere(static_cast<int>(state.range(0)));
    for (auto _ : state)
        mesh->build(false);
    state.counters["triangles"] = mesh->triangles.size();
}

void BM_PlainConnectivityPass(benchmark::State& state)
{
    silenceConsole();
    auto mesh = trimesh_fixtures::makeIcosphere(static_cast<int>(state.range(0)));
    const PlainSurface plain(*mesh);
    for (auto _ : state)
        plain.connect();
    state.counters["triangles"] = plain.corners.size();
}

// One of the build's three line-field smoothings on its own: the assembly and the solve.
void BM_LineFieldSmoothing(benchmark::State& state)
{
    silenceConsole();
    auto mesh = trimesh_fixtures::makeIcosphere(static_cast<int>(state.range(0)));
    mesh->build(true);
    for (auto _ : state)
        mesh->smoothLineField(TriMesh::buildLineFieldWeight);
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

// The reference: Dijkstra's shortest paths along the edges from the same source.
void BM_EdgeGraphDijkstra(benchmark::State& state)
{
    silenceConsole();
    auto mesh = trimesh_fixtures::makeIcosphere(static_cast<int>(state.range(0)));
    mesh->build(false);
    using Entry = std::pair<double, int>;
    for (auto _ : state) {
        std::vector<double> distance(mesh->vertices.size(), 1e20);
        std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> queue;
        distance[0] = 0.0;
        queue.push({0.0, 0});
        while (!queue.empty()) {
            const auto [d, v] = queue.top();
            queue.pop();
            if (d > distance[v])
                continue;
            const Vertex* vertex = mesh->vertices[v];
            for (const Vertex* n : vertex->neighbors) {
                const double through = d + (n->position - vertex->position).length();
                if (through < distance[n->index]) {
                    distance[n->index] = through;
                    queue.push({through, n->index});
                }
            }
        }
        benchmark::DoNotOptimize(distance.data());
    }
    state.counters["triangles"] = mesh->triangles.size();
}

} // namespace

BENCHMARK(BM_TriMeshBuildWithGeometry)->DenseRange(6, 8)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oNLogN);
// On 1, 2, 4 and all threads, so the loaded runs show whether more threads ever lose.
BENCHMARK(BM_TriMeshBuildWithGeometryUnderLoad)
    ->ArgsProduct({{8}, {1, 2, 4, 0}, {0, 1}})
    ->ArgNames({"level", "threads", "loaded"})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);
BENCHMARK(BM_TriMeshBuildConnectivity)->DenseRange(6, 8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainConnectivityPass)->DenseRange(6, 8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LineFieldSmoothing)->DenseRange(6, 8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SurfaceFastMarchingOneSource)
    ->DenseRange(6, 8)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNLogN);
BENCHMARK(BM_EdgeGraphDijkstra)->DenseRange(6, 8)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
