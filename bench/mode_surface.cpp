// Mode-surface extraction up to the edge crossings (per-tetrahedron set-up, vertex invariants,
// edge pass) on a tetrahedralised ball of about 10^5 tetrahedra with a non-linear per-vertex field,
// on one thread and on all (the argument). The reference is Eigen's bare GeneralizedEigenSolver on
// the 6×6 pencils of exactly the edges the pre-test sends to the solve, in the same run. The set-up
// also counts the crossings a dense sampling of the mode along every edge finds and the pass misses.

#include "BallFixture.h"
#include "math/ParallelPass.h"
#include "neutral_tracer/ModeMeshFixture.h"
#include "neutral_tracer/ModeSurfaceParams.h"
#include "neutral_tracer/ModeSurfaceTracer.h"
#include "support/ThreadCount.h"

#include <benchmark/benchmark.h>

#include <Eigen/Eigenvalues>


#include <cmath>
#include <cstdio>
#include <memory>

namespace {

constexpr double modeValue = 0.35;
// Samples of the mode along every edge for the count of missed crossings.
constexpr int denseSamples = 1000;

// A field whose mode varies non-linearly across the ball.
QuonMath::Vector5d ballTensor(const QuonMath::Vector3& p)
{
    return mode_mesh::wavyTensor(QuonMath::Vector3(2.0 * p.x, 1.5 * p.y + 0.3, 2.5 * p.z));
}

struct ModeBall {
    mode_mesh::ModeMesh mesh;
    std::unique_ptr<ModeSurfaceTracer> tracer;
    std::vector<ModePencil> pencils; // of the edges the pre-test passes

    ModeBall()
    {
        const ConsoleSink previous = setConsoleSink([](const std::string&, bool) {});
        std::unique_ptr<TriMesh> surface(bench_ball::concentricSpheres(11, 48));
        TetMesh tetMesh(0.01, surface.get());
        setConsoleSink(previous);
        std::vector<QuonMath::Vector3> positions;
        for (TetVert* v : tetMesh.vertices)
            positions.push_back(v->position);
        std::vector<std::array<int, 4>> corners;
        for (Tet* t : tetMesh.tets)
            corners.push_back(
                {t->vertices[0]->index, t->vertices[1]->index, t->vertices[2]->index, t->vertices[3]->index});
        mesh = mode_mesh::fromTets(positions, corners, ballTensor);
        tracer =
            std::make_unique<ModeSurfaceTracer>(mesh.vertices, mesh.faces, mesh.tets, 4, 0, modeValue, true, false);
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

void ModeSurfaceConstruction(benchmark::State& state)
{
    ModeBall& b = modeBall();
    const ThreadCount count(threadsOf(state));
    size_t verts = 0;
    for (auto _ : state) {
        const ModeSurfaceTracer tracer(b.mesh.vertices, b.mesh.faces, b.mesh.tets, 4, 0, modeValue, true, false);
        benchmark::DoNotOptimize(verts = tracer.mode_tets_verts.size());
    }
    state.counters["crossings"] = double(verts);
    state.counters["threads"] = threadsOf(state);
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

// The reference: only the generalized eigen-solves of the pencils the edge pass solves.
void EigenGeneralizedSolves(benchmark::State& state)
{
    ModeBall& b = modeBall();
    const ThreadCount count(threadsOf(state));
    std::vector<double> firstAlpha(b.pencils.size());
    for (auto _ : state) {
        QuonMath::parallelFor(b.pencils.size(), [&](int i) {
            const Eigen::GeneralizedEigenSolver<ModePencil::Matrix6d> solver(b.pencils[i].M, b.pencils[i].N, true);
            firstAlpha[i] = solver.alphas()(0).real();
        });
        benchmark::DoNotOptimize(firstAlpha.data());
    }
    state.counters["pencils"] = double(b.pencils.size());
    state.counters["threads"] = threadsOf(state);
}

} // namespace

BENCHMARK(ModeSurfaceConstruction)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ModeSurfaceEdgePass)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(EigenGeneralizedSolves)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
