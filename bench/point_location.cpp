// Point location in the benchmark ball of more than a million tetrahedra: TetMesh::locatePoint
// through its point index (the index build timed on its own), the search of the whole list it
// replaced, walks to the same points from a vertex, an edge or a face of a tetrahedron nearby
// (with the number that fell back to a search), and, where VTK is installed, vtkStaticCellLocator::FindCell on the same tetrahedra
// (its build timed on its own too). Times are per located point; the point sets are the same.

#include "BallFixture.h"
#include "ShapeObjects/TetPointIndex.h"
#include "ShapeObjects/TetWalks.h"

#include <benchmark/benchmark.h>

#include <random>

#ifdef VELTRANE_VTK_REFERENCE
#include "VtkReference.h"

#include <vtkGenericCell.h>
#include <vtkStaticCellLocator.h>
#endif

using namespace bench_ball;

namespace {

// Random points inside the ball, the same on every run.
const std::vector<Vector3>& targets()
{
    static const std::vector<Vector3> points = [] {
        std::vector<Vector3> p;
        std::mt19937 random(9);
        std::uniform_real_distribution<double> coordinate(-1.0, 1.0);
        while (p.size() < 20000) {
            const Vector3 q(coordinate(random), coordinate(random), coordinate(random));
            if (q.length() < 0.95)
                p.push_back(q);
        }
        return p;
    }();
    return points;
}

void perPoint(benchmark::State& state, size_t points)
{
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * points));
    state.counters["tets"] = static_cast<double>(ball().mesh->tets.size());
    state.counters["per point"] = benchmark::Counter(static_cast<double>(points),
                                                     benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}

void PointIndexBuild(benchmark::State& state)
{
    const BallFixture& b = ball();
    for (auto _ : state) {
        TetPointIndex index;
        index.build(b.mesh->tets);
        benchmark::DoNotOptimize(&index);
    }
    state.counters["tets"] = static_cast<double>(b.mesh->tets.size());
}

void LocatePoint(benchmark::State& state)
{
    const BallFixture& b = ball();
    int found = 0;
    for (auto _ : state) {
        found = 0;
        for (const Vector3& p : targets())
            found += b.mesh->locatePoint(p) != nullptr;
    }
    perPoint(state, targets().size());
    state.counters["found"] = found;
}

// What locatePoint did before the index: the whole list in order, on a few of the points.
void LocateByListSearch(benchmark::State& state)
{
    const BallFixture& b = ball();
    constexpr size_t points = 20;
    for (auto _ : state) {
        for (size_t i = 0; i < points; ++i) {
            double lambda[4];
            for (Tet* t : b.mesh->tets)
                if (t->barycentric(targets()[i], lambda)) {
                    benchmark::DoNotOptimize(t);
                    break;
                }
        }
    }
    perPoint(state, points);
}

// Walks to each point from a corner (0), an edge midpoint (1), a face centroid (2) or the
// centroid (3) of the tetrahedron holding a point a short way off, as a tracer's next step would.
void WalkFrom(benchmark::State& state)
{
    const BallFixture& b = ball();
    const int kind = static_cast<int>(state.range(0));
    struct Walk {
        Vector3 start;
        Tet* startTet;
        Vector3 target;
    };
    std::vector<Walk> walks;
    for (const Vector3& p : targets()) {
        Tet* t = b.mesh->locatePoint(p * 0.97);
        if (!t)
            continue;
        const Vector3 corner = t->vertices[0]->position, next = t->vertices[1]->position;
        const Vector3 start = kind == 0   ? corner
                              : kind == 1 ? (corner + next) * 0.5
                              : kind == 2 ? t->faces[0]->centroid()
                                          : t->centroid;
        walks.push_back({start, t, p});
    }
    const long before = walkSearchFallbacks();
    for (auto _ : state) {
        for (const Walk& w : walks) {
            Tet* tet = nullptr;
            TetFace* exit = nullptr;
            walkToContainingTet(*b.mesh, w.start, w.startTet, w.target, tet, exit);
            benchmark::DoNotOptimize(tet);
        }
    }
    perPoint(state, walks.size());
    state.counters["fallbacks per walk"] =
        static_cast<double>(walkSearchFallbacks() - before) / static_cast<double>(state.iterations() * walks.size());
}

#ifdef VELTRANE_VTK_REFERENCE
vtkStaticCellLocator* vtkLocator()
{
    static vtkNew<vtkStaticCellLocator> locator;
    if (!locator->GetDataSet()) {
        locator->SetDataSet(vtkBall());
        locator->BuildLocator();
    }
    return locator;
}

void VtkStaticCellLocatorBuild(benchmark::State& state)
{
    const auto grid = vtkBall();
    for (auto _ : state) {
        vtkNew<vtkStaticCellLocator> locator;
        locator->SetDataSet(grid);
        locator->BuildLocator();
    }
    state.counters["tets"] = static_cast<double>(grid->GetNumberOfCells());
}

void VtkFindCell(benchmark::State& state)
{
    vtkStaticCellLocator* locator = vtkLocator();
    vtkNew<vtkGenericCell> cell;
    int found = 0;
    for (auto _ : state) {
        found = 0;
        for (const Vector3& p : targets()) {
            double x[3] = {p.x, p.y, p.z}, pcoords[3], weights[4];
            found += locator->FindCell(x, 0.0, cell, pcoords, weights) >= 0;
        }
    }
    perPoint(state, targets().size());
    state.counters["found"] = found;
}
#endif

} // namespace

BENCHMARK(PointIndexBuild)->Unit(benchmark::kMillisecond);
BENCHMARK(LocatePoint)->Unit(benchmark::kMillisecond);
BENCHMARK(LocateByListSearch)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(WalkFrom)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
#ifdef VELTRANE_VTK_REFERENCE
BENCHMARK(VtkStaticCellLocatorBuild)->Unit(benchmark::kMillisecond);
BENCHMARK(VtkFindCell)->Unit(benchmark::kMillisecond);
#endif
BENCHMARK_MAIN();
