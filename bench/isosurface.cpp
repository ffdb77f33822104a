// Marching-tetrahedra extraction on a tetrahedralised ball of more than a million tetrahedra,
// against two floors on the same mesh: a bare pass that only reads every tetrahedron's four
// vertex values (the cost of reading the mesh once) and a few-line extraction over packed arrays.

#include "ShapeObjects/IsoSurface.h"
#include "ShapeObjects/TetMesh.h"
#include "ShapeObjects/Triangle.h"
#include "ShapeObjects/TriMesh.h"
#include "ShapeObjects/Vertex.h"
#include "gui/console/ConsoleLog.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using QuonMath::GPAttribute;
using QuonMath::GPVector;
using QuonMath::Vector3;

namespace {

constexpr double isoLevel = 0.3;

// Concentric latitude–longitude spheres, each closed, with a resolution proportional to its
// radius, so that TetGen fills the ball with layers of well-shaped tetrahedra.
TriMesh* concentricSpheres(int shells, int outerRings)
{
    GPVector<Vertex> vertices;
    GPVector<Triangle> triangles;
    vertices.trackIndex = true;
    triangles.trackIndex = true;
    for (int s = 1; s <= shells; ++s) {
        const double r = double(s) / shells;
        const int rings = std::max(3, int(outerRings * r));
        const int around = 2 * rings;
        Vertex* north = new Vertex(0, 0, r);
        vertices.add(north);
        std::vector<std::vector<Vertex*>> ring(rings - 1);
        for (int i = 1; i < rings; ++i)
            for (int j = 0; j < around; ++j) {
                const double theta = M_PI * i / rings, phi = 2.0 * M_PI * j / around;
                ring[i - 1].push_back(new Vertex(r * std::sin(theta) * std::cos(phi),
                                                 r * std::sin(theta) * std::sin(phi), r * std::cos(theta)));
                vertices.add(ring[i - 1].back());
            }
        Vertex* south = new Vertex(0, 0, -r);
        vertices.add(south);
        for (int j = 0; j < around; ++j) {
            const int k = (j + 1) % around;
            triangles.add(new Triangle(north, ring.front()[j], ring.front()[k]));
            triangles.add(new Triangle(south, ring.back()[k], ring.back()[j]));
            for (size_t i = 0; i + 1 < ring.size(); ++i) {
                triangles.add(new Triangle(ring[i][j], ring[i + 1][j], ring[i + 1][k]));
                triangles.add(new Triangle(ring[i][j], ring[i + 1][k], ring[i][k]));
            }
        }
    }
    return new TriMesh(vertices, triangles, false, true);
}

// The smooth scalar whose level set is extracted: a wavy ellipsoid.
double smoothScalar(const Vector3& p)
{
    return p.x * p.x + 0.5 * p.y * p.y + 0.8 * p.z * p.z + 0.05 * std::sin(6.0 * p.x) * std::cos(5.0 * p.y);
}

struct BallFixture {
    std::unique_ptr<TetMesh> mesh;
    GPAttribute<TetVert, double> values;
    // The same mesh packed: four vertex indices per tetrahedron, positions and values by index.
    std::vector<std::array<int, 4>> corners;
    std::vector<Vector3> positions;

    BallFixture()
    {
        // The builds log their counts; keep them out of the report.
        const ConsoleSink previous = setConsoleSink([](const std::string&, bool) {});
        std::unique_ptr<TriMesh> surface(concentricSpheres(24, 110));
        mesh = std::make_unique<TetMesh>(0.01, surface.get());
        setConsoleSink(previous);
        values.init(mesh->vertices, 0.0);
        for (TetVert* v : mesh->vertices) {
            values[v] = smoothScalar(v->position);
            positions.push_back(v->position);
        }
        for (Tet* t : mesh->tets)
            corners.push_back({t->vertices[0]->index, t->vertices[1]->index, t->vertices[2]->index,
                               t->vertices[3]->index});
        std::printf("ball: %u vertices, %u tetrahedra\n", mesh->vertices.size(), mesh->tets.size());
    }
};

BallFixture& ball()
{
    static BallFixture fixture;
    return fixture;
}

void reportRates(benchmark::State& state, size_t triangles)
{
    const double tets = ball().mesh->tets.size();
    state.counters["triangles"] = double(triangles);
    state.counters["triangles/s"] = benchmark::Counter(double(triangles), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["tets/s"] = benchmark::Counter(tets, benchmark::Counter::kIsIterationInvariantRate);
}

void IsoSurfaceExtract(benchmark::State& state)
{
    BallFixture& b = ball();
    IsoSurface surface(b.mesh.get());
    int triangles = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(triangles = surface.extract(isoLevel, b.values, nullptr));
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

BENCHMARK(IsoSurfaceExtract)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ReadMeshOnce)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PackedExtract)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
