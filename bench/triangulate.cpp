// The triangulation helpers on the sizes the surface extractions give them: a closed loop of 50 to
// 200 points around a hemisphere of the stereographic plane with 0, 1 000 or 10 000 interior samples
// (free points for triangulate_region, the triangle callback's points for triangulate_and_refine),
// and one refinement run. The reference in the same run: a bare CGAL constrained Delaunay insertion
// of the same points and constraints with the same kernel, and CGAL's mesher alone with the same
// criteria on the bare triangulation.

#include "math/Constants.h"
#include "neutral_tracer/TriangulateCdt.h"

#include <CGAL/Delaunay_mesher_2.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <numeric>
#include <random>
#include <vector>

using QuonMath::Vector2;
using QuonMath::Vector3;
using namespace triangulate;

namespace {

constexpr int refineLoopPoints = 100;

// The unit circle (the equator) with `loopPoints` points, then `samples` random points inside it.
std::vector<Vector2> loopAndSamples(int loopPoints, int samples)
{
    std::vector<Vector2> points;
    for (int i = 0; i < loopPoints; ++i) {
        const double a = 2 * QuonMath::pi * i / loopPoints;
        points.emplace_back(std::cos(a), std::sin(a));
    }
    std::mt19937 rng(35);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int i = 0; i < samples; ++i) {
        const double r = 0.95 * std::sqrt(unit(rng)), a = 2 * QuonMath::pi * unit(rng);
        points.emplace_back(r * std::cos(a), r * std::sin(a));
    }
    return points;
}

std::vector<std::vector<int>> closedChain(int loopPoints)
{
    std::vector<int> chain(loopPoints + 1);
    std::iota(chain.begin(), chain.end() - 1, 0);
    chain.back() = 0;
    return {chain};
}

void setCounters(benchmark::State& state, std::size_t triangles)
{
    state.counters["triangles"] = double(triangles);
    state.SetItemsProcessed(state.iterations() * (state.range(0) + state.range(1)));
}

void TriangulateRegion(benchmark::State& state)
{
    const int loop = int(state.range(0));
    const std::vector<Vector2> points = loopAndSamples(loop, int(state.range(1)));
    const TriangleCallback nothing = [](const Triangle*, std::size_t) { return std::vector<Vector2>(); };
    std::size_t triangles = 0;
    for (auto _ : state)
        triangles =
            triangulate_region(points.data(), int(points.size()), &loop, 1, false, nothing, 0.0, nullptr).size();
    setCounters(state, triangles);
}

void TriangulateAndRefine(benchmark::State& state)
{
    const int loop = int(state.range(0));
    const std::vector<Vector2> points = loopAndSamples(loop, int(state.range(1)));
    const std::vector<Vector2> samples(points.begin() + loop, points.end());
    const TriangleCallback addSamples = [&](const Triangle*, std::size_t) { return samples; };
    const std::vector<std::vector<int>> loops = closedChain(loop);
    std::size_t triangles = 0;
    for (auto _ : state)
        triangles = triangulate_and_refine(points.data(), loop, loops, false, false, addSamples, 0.0, nullptr).size();
    setCounters(state, triangles);
}

// The reference: CGAL's own types with the same kernel and intersection tag, its range insertion
// of the samples and its closed polyline constraint of the loop.
void BareCgalInsertion(benchmark::State& state)
{
    using BareCdt =
        CGAL::Constrained_Delaunay_triangulation_2<CGAL::Epeck, CGAL::Default, CGAL::Exact_intersections_tag>;
    const int loop = int(state.range(0));
    const std::vector<Vector2> input = loopAndSamples(loop, int(state.range(1)));
    std::size_t triangles = 0;
    for (auto _ : state) {
        // From the same plain doubles the helpers are given.
        std::vector<BareCdt::Point> points;
        points.reserve(input.size());
        for (const Vector2& p : input)
            points.emplace_back(p.x, p.y);
        BareCdt cdt;
        cdt.insert(points.begin() + loop, points.end());
        cdt.insert_constraint(points.begin(), points.begin() + loop, true);
        triangles = cdt.number_of_faces();
    }
    setCounters(state, triangles);
}

void RefineAcceptingAll(benchmark::State& state)
{
    const std::vector<Vector2> points = loopAndSamples(refineLoopPoints, 0);
    const std::vector<std::vector<int>> loops = closedChain(refineLoopPoints);
    const double refineSize = state.range(0) / 1000.0; // chord length on the unit sphere
    std::size_t triangles = 0;
    for (auto _ : state)
        triangles = triangulate_and_refine(points.data(), refineLoopPoints, loops, true, false, nullptr, refineSize,
                                           [](const Vector3&) { return true; })
                        .size();
    state.counters["triangles"] = double(triangles);
}

// The reference: the bare insertion, then CGAL's mesher with the same criteria and no seeds.
void BareCgalRefinement(benchmark::State& state)
{
    const std::vector<Vector2> points = loopAndSamples(refineLoopPoints, 0);
    const double refineSize = state.range(0) / 1000.0; // chord length on the unit sphere
    std::size_t triangles = 0;
    for (auto _ : state) {
        std::vector<Cdt::Point> loop;
        for (const Vector2& p : points)
            loop.emplace_back(p.x, p.y);
        Cdt cdt;
        cdt.insert_constraint(loop.begin(), loop.end(), true);
        CGAL::refine_Delaunay_mesh_2(cdt, SphereSizeCriteria(0.125, refineSize * refineSize));
        triangles = cdt.number_of_faces();
    }
    state.counters["triangles"] = double(triangles);
}

void loopSizes(benchmark::internal::Benchmark* b)
{
    for (const int loop : {50, 200})
        for (const int samples : {0, 1000, 10000})
            b->Args({loop, samples});
}

} // namespace

BENCHMARK(TriangulateRegion)->Apply(loopSizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(TriangulateAndRefine)->Apply(loopSizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BareCgalInsertion)->Apply(loopSizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(RefineAcceptingAll)->Arg(400)->Arg(200)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BareCgalRefinement)->Arg(400)->Arg(200)->Arg(100)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
