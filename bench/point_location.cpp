// Point location in the benchmark ball of more than a million tetrahedra, each of ours timed
// beside VTK in the same iteration where VTK is installed: walks to 20 000 points from a vertex,
// an edge or a face of a tetrahedron nearby (walkToContainingTet, as a tracer's next step would)
// and TetMesh::locatePoint through the point index, beside vtkStaticCellLocator::FindCell of the
// same points; the point index's build beside vtkStaticCellLocator's build. Each on one thread
// and on all (the points, or the build's passes, shared out), quiet and with every core kept
// busy by other processes. Also the packing of the tetrahedra that walks and index read (part of
// the mesh build), and the search of the whole list that the index replaced.

#include "BackgroundLoad.h"
#include "BallFixture.h"
#include "ShapeObjects/PackedTetMesh.h"
#include "ShapeObjects/TetPointIndex.h"
#include "ShapeObjects/TetWalks.h"
#include "math/ParallelPass.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <random>

#ifdef VELTRANE_VTK_REFERENCE
#include "VtkReference.h"

#include <vtkGenericCell.h>
#include <vtkSMPThreadLocalObject.h>
#include <vtkSMPTools.h>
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

template <class Work>
double secondsOf(Work&& work)
{
    const auto begin = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

// Per located point in microseconds, from the seconds of all iterations.
double microsecondsPerPoint(double seconds, const benchmark::State& state, size_t points)
{
    return 1e6 * seconds / (static_cast<double>(state.iterations()) * static_cast<double>(points));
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

// FindCell of every point, the points shared out over VTK's threads; the seconds it took.
double vtkFindCells(const std::vector<Vector3>& points, std::atomic<int>& found)
{
    vtkStaticCellLocator* locator = vtkLocator();
    vtkSMPThreadLocalObject<vtkGenericCell> cells;
    found = 0;
    return secondsOf([&] {
        vtkSMPTools::For(0, static_cast<vtkIdType>(points.size()), [&](vtkIdType first, vtkIdType last) {
            vtkGenericCell* cell = cells.Local();
            int here = 0;
            for (vtkIdType i = first; i < last; ++i) {
                double x[3] = {points[i].x, points[i].y, points[i].z}, pcoords[3], weights[4];
                here += locator->FindCell(x, 0.0, cell, pcoords, weights) >= 0;
            }
            found += here;
        });
    });
}
#endif

// The reference's time beside ours: its counters and the ratio ours / reference.
struct Beside {
    double ours = 0.0;
    double reference = 0.0;

    // Each iteration runs ours, then the reference, which returns its seconds, under the run's
    // threads and load; the benchmark's own time is ours.
    template <class Ours, class Reference>
    void run(benchmark::State& state, Ours&& runOurs, Reference&& runReference)
    {
        const bench_load::RunConditions conditions(state);
#ifdef VELTRANE_VTK_REFERENCE
        vtkSMPTools::Initialize(conditions.threads);
#endif
        for (auto _ : state) {
            const double seconds = secondsOf(runOurs);
            state.SetIterationTime(seconds);
            ours += seconds;
            reference += runReference();
        }
        conditions.report(state);
    }

    void report(benchmark::State& state, const char* unit, double scale) const
    {
        state.counters[std::string("ours ") + unit] = ours * scale;
#ifdef VELTRANE_VTK_REFERENCE
        state.counters[std::string("vtk ") + unit] = reference * scale;
        state.counters["ratio"] = ours / reference;
#endif
    }
};

// Runs locate(i) for every point i on the run's threads (true: found), then VTK's FindCell of
// the same points, each iteration; the time is ours, and the counters give both per point.
template <class Locate>
void locateBesideFindCell(benchmark::State& state, const std::vector<Vector3>& points, Locate&& locate)
{
#ifdef VELTRANE_VTK_REFERENCE
    vtkLocator();
    std::atomic<int> vtkFound{0};
#endif
    std::atomic<int> found{0};
    Beside time;
    time.run(
        state,
        [&] {
            found = 0;
            QuonMath::parallelFor(points.size(), [&](int i) {
                if (locate(i))
                    ++found;
            });
        },
        [&] {
#ifdef VELTRANE_VTK_REFERENCE
            return vtkFindCells(points, vtkFound);
#else
            return 0.0;
#endif
        });
    time.report(state, "us/point", microsecondsPerPoint(1.0, state, points.size()));
    state.counters["found"] = found.load();
#ifdef VELTRANE_VTK_REFERENCE
    state.counters["vtk found"] = vtkFound.load();
#endif
}

void WalkBesideFindCell(benchmark::State& state)
{
    const BallFixture& b = ball();
    const int kind = static_cast<int>(state.range(2));
    struct Walk {
        Vector3 start;
        Tet* startTet;
    };
    // Each walk starts at a corner (0), an edge midpoint (1), a face centroid (2) or the
    // centroid (3) of the tetrahedron holding a point a short way off its target.
    std::vector<Walk> walks;
    std::vector<Vector3> walked;
    for (const Vector3& p : targets()) {
        Tet* t = b.mesh->locatePoint(p * 0.97);
        if (!t)
            continue;
        const Vector3 corner = t->vertices[0]->position, next = t->vertices[1]->position;
        const Vector3 start = kind == 0   ? corner
                              : kind == 1 ? (corner + next) * 0.5
                              : kind == 2 ? t->faces[0]->centroid()
                                          : t->centroid();
        walks.push_back({start, t});
        walked.push_back(p);
    }
    const long before = walkSearchFallbacks();
    locateBesideFindCell(state, walked, [&](int i) {
        Tet* tet = nullptr;
        TetFace* exit = nullptr;
        walkToContainingTet(*b.mesh, walks[i].start, walks[i].startTet, walked[i], tet, exit);
        return tet != nullptr;
    });
    state.counters["fallbacks per walk"] =
        static_cast<double>(walkSearchFallbacks() - before) / static_cast<double>(state.iterations() * walks.size());
}

void LocatePointBesideFindCell(benchmark::State& state)
{
    const BallFixture& b = ball();
    locateBesideFindCell(state, targets(), [&](int i) { return b.mesh->locatePoint(targets()[i]) != nullptr; });
}

void PointIndexBesideVtkBuild(benchmark::State& state)
{
    BallFixture& b = ball();
    const std::vector<Vector3>& positions = b.mesh->packedTets().positions;
    const std::vector<std::array<int, 4>>& corners = b.mesh->packedTetCorners();
#ifdef VELTRANE_VTK_REFERENCE
    const auto grid = vtkBall();
#endif
    Beside time;
    time.run(
        state,
        [&] {
            TetPointIndex index;
            index.build(positions, corners);
            benchmark::DoNotOptimize(&index);
        },
        [&] {
#ifdef VELTRANE_VTK_REFERENCE
            return secondsOf([&] {
                vtkNew<vtkStaticCellLocator> locator;
                locator->SetDataSet(grid);
                locator->BuildLocator();
            });
#else
            return 0.0;
#endif
        });
    time.report(state, "ms", 1e3 / static_cast<double>(state.iterations()));
    state.counters["tets"] = static_cast<double>(b.mesh->tets.size());
}

// Packing the tetrahedra for walks and index: a step of the mesh build, timed on its own.
void PackTets(benchmark::State& state)
{
    BallFixture& b = ball();
    const std::vector<std::array<int, 4>>& corners = b.mesh->packedTetCorners();
    const bench_load::RunConditions conditions(state);
    for (auto _ : state) {
        PackedTetMesh packed;
        packed.build(b.mesh->vertices, b.mesh->tets, corners, b.mesh->faces.size());
        benchmark::DoNotOptimize(&packed);
    }
    conditions.report(state);
    state.counters["tets"] = static_cast<double>(b.mesh->tets.size());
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
    state.counters["per point"] = benchmark::Counter(
        static_cast<double>(points), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK(WalkBesideFindCell)
    ->ArgsProduct({{1, 0}, {0, 1}, {0, 1, 2, 3}})
    ->ArgNames({"threads", "loaded", "from"})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK(LocatePointBesideFindCell)
    ->Apply(bench_load::oneAndAllThreadsQuietAndLoaded)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK(PointIndexBesideVtkBuild)
    ->Apply(bench_load::oneAndAllThreadsQuietAndLoaded)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);
BENCHMARK(PackTets)->Apply(bench_load::oneAndAllThreadsQuietAndLoaded)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(LocateByListSearch)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_MAIN();
