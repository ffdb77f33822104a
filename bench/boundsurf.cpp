// The boundary-surface field on geodesic icospheres: the harmonic solve of a design beside
// Eigen's BiCGSTAB on the same system (same start, tolerance and iteration limit; Eigen on one
// thread, ours on one and on all, quiet and with a spinning process per core), and the
// singularity search in triangles per second at two sizes.

#include "../tests/ShapeObjects/TriMeshFixtures.h"
#include "BackgroundLoad.h"
#include "EigenBiCGSTAB.h"
#include "SurfaceFieldMesh.h"
#include "Fields/BoundSurfTensorField.h"
#include "Fields/SolverSettings.h"
#include "gui/console/ConsoleLog.h"
#include "math/MathOutput.h"
#include "math/SparseMatrixN.h"
#include "math/VectorN.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

using QuonMath::SparseMatrixN;
using QuonMath::Vector2;
using QuonMath::Vector3;
using QuonMath::VectorN;

namespace {

// 10·317² + 2 = 1 004 892 vertices, and a sphere of a quarter of that.
constexpr int largeFrequency = 317;
constexpr int smallFrequency = 159;
// Every this many vertices one is fixed by the design; the rest is interpolated.
constexpr int constraintStride = 97;
void silenceConsole()
{
    setConsoleSink([](const std::string&, bool) {});
}

// The line field of a fixed direction projected onto the tangent planes, turned by a smooth
// wave so that the sphere carries a few singularities.
Vector2 designValue(const Vertex* v)
{
    const Vector3 direction = Vector3(0.3, 0.2, 1.0).normalized();
    const Vector2 d = v->worldToTangent(v->projectToTangentPlane(direction));
    const Vector3& p = v->position;
    const double a = 2.0 * std::atan2(d.y, d.x) + 3.0 * std::sin(4.0 * p.x + 2.0 * p.y);
    return {std::cos(a), std::sin(a)};
}

struct SphereField {
    std::unique_ptr<TriMesh> mesh;
    std::unique_ptr<BoundSurfTensorField> field;

    explicit SphereField(int frequency) : mesh(surfaceForField(trimesh_fixtures::makeGeodesicSphere(frequency)))
    {
        field = std::make_unique<BoundSurfTensorField>(mesh.get());
    }

    // Every vertex at its design value.
    void setDesign()
    {
        for (Vertex* v : mesh->vertices) {
            const Vector2 value = designValue(v);
            field->setVertexValue(v, value.x, value.y);
        }
    }

    // As a design leaves it before the solve: a sparse set of fixed vertices, the rest zero.
    void setConstraints()
    {
        for (Vertex* v : mesh->vertices) {
            const bool fixed = v->index % constraintStride == 0;
            field->vertexConstrained[v] = fixed;
            const Vector2 value = fixed ? designValue(v) : Vector2();
            field->setVertexValue(v, value.x, value.y);
            field->vertexMean[v] = fixed ? 1.0 : 0.0;
        }
    }
};

// One sphere at a time: a sphere of a million vertices takes most of the memory a machine shared
// with other work can give.
SphereField& sphere(int frequency)
{
    static int madeFrequency = 0;
    static std::unique_ptr<SphereField> made;
    if (frequency != madeFrequency) {
        silenceConsole();
        made.reset();
        made = std::make_unique<SphereField>(frequency);
        madeFrequency = frequency;
    }
    return *made;
}

// The solve's system, for Eigen; the field's own solve builds it again.
struct DesignSystem {
    int n;
    VectorN rightSide;
    VectorN start;
    bench_eigen::RowMajorMatrix eigenMatrix;

    explicit DesignSystem(SphereField& s)
        : n(3 * static_cast<int>(s.mesh->vertices.size())), rightSide(n), start(n)
    {
        s.setConstraints();
        SparseMatrixN matrix(n);
        s.field->buildSolveSystem(matrix, rightSide, start);
        eigenMatrix = bench_eigen::toEigenRowMajor(matrix);
    }

    double residual(const double* x) const { return bench_eigen::relativeResidual(eigenMatrix, rightSide, x); }
};

void BM_BuildSolveSystem(benchmark::State& state)
{
    SphereField& s = sphere(largeFrequency);
    s.setConstraints();
    for (auto _ : state) {
        SparseMatrixN matrix(3 * static_cast<int>(s.mesh->vertices.size()));
        VectorN rightSide(matrix.n), start(matrix.n);
        s.field->buildSolveSystem(matrix, rightSide, start);
        benchmark::DoNotOptimize(matrix.values.data());
    }
    state.counters["vertices"] = s.mesh->vertices.size();
}

// The whole solve as the design panel runs it (system, solver, values written back), each run
// followed by Eigen on the same system, so both see the same load on the machine.
void BM_SolveBesideEigen(benchmark::State& state)
{
    SphereField& s = sphere(largeFrequency);
    const DesignSystem system(s);
    const bench_eigen::PrintedIterations printed;
    double ours = 0.0;
    double eigen = 0.0;
    int eigenIterations = 0;
    double eigenResidual = 0.0;
    const bench_load::RunConditions conditions(state);
    for (auto _ : state) {
        s.setConstraints();
        const auto begin = std::chrono::steady_clock::now();
        s.field->solve();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        state.SetIterationTime(seconds);
        ours += seconds;
        const bench_eigen::Run run =
            bench_eigen::solveBiCGSTAB(system.eigenMatrix, system.rightSide, system.start, surfaceSolveTolerance, surfaceSolveIterations);
        eigen += run.seconds;
        eigenIterations = run.iterations;
        eigenResidual = run.residual;
    }
    std::vector<double> solved(static_cast<size_t>(system.n));
    for (const Vertex* v : s.mesh->vertices) {
        solved[3 * v->index] = s.field->vertexValue[v].x;
        solved[3 * v->index + 1] = s.field->vertexValue[v].y;
        solved[3 * v->index + 2] = s.field->vertexMean[v];
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["iterations"] = bench_eigen::PrintedIterations::last();
    state.counters["residual"] = system.residual(solved.data());
    state.counters["eigen_ms"] = 1000.0 * eigen / runs;
    state.counters["eigen_iterations"] = eigenIterations;
    state.counters["eigen_residual"] = eigenResidual;
    state.counters["ratio_to_eigen"] = ours / eigen;
    state.counters["unknowns"] = system.n;
    conditions.report(state);
}

void BM_FindSingularities(benchmark::State& state)
{
    SphereField& s = sphere(static_cast<int>(state.range(0)));
    s.setDesign();
    for (auto _ : state)
        s.field->findSingularities();
    state.SetItemsProcessed(state.iterations() * s.mesh->triangles.size());
    state.SetComplexityN(s.mesh->triangles.size());
    state.counters["triangles"] = s.mesh->triangles.size();
    state.counters["singularities"] = s.field->singularities.size();
}

} // namespace

BENCHMARK(BM_FindSingularities)
    ->Arg(smallFrequency)
    ->Arg(largeFrequency)
    ->MinTime(3.0)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_BuildSolveSystem)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SolveBesideEigen)->Apply(bench_load::oneAndAllThreadsQuietAndLoaded)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
