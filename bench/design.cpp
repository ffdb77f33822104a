// The field design: the vertex-constraint solve and one smoothing step on a mesh of a million
// vertices, each beside Eigen's BiCGSTAB on the same matrix and right-hand side (same start,
// tolerance and iteration limit) with both iteration counts, on one thread and on all, quiet and
// with a spinning process per core (Eigen runs on one thread); the same two operations as the
// field runs them on a connected tetrahedral cube; and the application of a curve element that
// crosses the cube, beside a brute-force pass over every vertex.
//
// A built TetMesh costs some 2.7 kB per tetrahedron, so a connected mesh of a million vertices
// (six million tetrahedra) does not fit beside other work. The million-vertex runs therefore give
// the design systems the neighbourhoods of the 100³-cell cube directly (the lattice with the
// fourteen neighbours of its six-tetrahedra cells, checked against a built cube at start) and run
// the very assembly, solver and write-back that the field's solves run.

#include "BackgroundLoad.h"
#include "EigenBiCGSTAB.h"
#include "Fields/CurveCoordinates.h"
#include "Fields/DesignOperations.h"
#include "Fields/DesignSystems.h"
#include "Fields/SolverSettings.h"
#include "Fields/TensorField3D.h"
#include "ShapeObjects/TetGridFixture.h"
#include "gui/console/ConsoleLog.h"
#include "math/GeometryHelpers.h"
#include "math/MathOutput.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

using QuonMath::Matrix33;
using QuonMath::SparseMatrixN;
using QuonMath::SparseTranspose;
using QuonMath::Vector3;
using QuonMath::VectorN;

namespace {

// 101³ = 1 030 301 vertices.
constexpr int latticeCells = 100;
// The connected tetrahedral cube: 51³ = 132 651 vertices, 750 000 tetrahedra.
constexpr int cubeCells = 50;
// The smoothing weight the benchmarks ask for.
constexpr double smoothWeight = 1.0;
// Constraints lie in tubes of this radius around two lines, as curve elements leave them.
constexpr double tubeRadius = 0.06;

void silenceConsole()
{
    setConsoleSink([](const std::string&, bool) {});
}

double secondsSince(std::chrono::steady_clock::time_point begin)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

// The vertex neighbourhoods of cubeTetMesh(n): steps whose nonzero components share one sign.
VertexNeighbourhoods latticeNeighbourhoods(int n)
{
    const int side = n + 1;
    const auto at = [side](int i, int j, int k) { return (i * side + j) * side + k; };
    VertexNeighbourhoods graph;
    graph.positions.resize(static_cast<size_t>(side) * side * side);
    graph.start.assign(graph.positions.size() + 1, 0);
    std::vector<std::array<int, 3>> steps;
    for (int a = -1; a <= 1; ++a)
        for (int b = -1; b <= 1; ++b)
            for (int c = -1; c <= 1; ++c)
                if ((a || b || c) && std::min({a, b, c}) * std::max({a, b, c}) >= 0)
                    steps.push_back({a, b, c});
    for (int i = 0; i < side; ++i)
        for (int j = 0; j < side; ++j)
            for (int k = 0; k < side; ++k) {
                const int v = at(i, j, k);
                graph.positions[v] = Vector3(2.0 * i / n - 1.0, 2.0 * j / n - 1.0, 2.0 * k / n - 1.0);
                for (const auto& s : steps) {
                    const int p = i + s[0], q = j + s[1], r = k + s[2];
                    if (p >= 0 && p < side && q >= 0 && q < side && r >= 0 && r < side)
                        graph.neighbours.push_back(at(p, q, r));
                }
                graph.start[v + 1] = static_cast<int32_t>(graph.neighbours.size());
            }
    graph.computeWeights();
    return graph;
}

// The lattice stands for the built cube only if every vertex has the same neighbours in both.
void checkLatticeAgainstBuiltCube()
{
    constexpr int cells = 4;
    auto mesh = cubeTetMesh(cells);
    mesh->build();
    const VertexNeighbourhoods built = vertexNeighbourhoodsOf(*mesh);
    const VertexNeighbourhoods lattice = latticeNeighbourhoods(cells);
    bool same = built.vertexCount() == lattice.vertexCount();
    for (int v = 0; same && v < built.vertexCount(); ++v) {
        const auto set = [v](const VertexNeighbourhoods& g) {
            return std::set<int32_t>(g.neighbours.begin() + g.start[v], g.neighbours.begin() + g.start[v + 1]);
        };
        same = set(built) == set(lattice) && (built.positions[v] - lattice.positions[v]).length() < 1e-12;
    }
    if (!same) {
        std::fprintf(stderr, "the lattice does not have the built cube's neighbourhoods\n");
        std::exit(1);
    }
}

Matrix33 designTensor(const Vector3& p)
{
    const double a = 0.5 + 0.3 * p.y, b = 0.2 * p.z, c = -0.1 + 0.2 * p.x, d = -0.4 + 0.1 * p.x * p.y;
    return {a, b, c, b, d, 0.3 * p.z, c, 0.3 * p.z, -(a + d)};
}

// Two tubes crossing the cube, fixed at design tensors; everything else zero and free.
void setDesign(const std::vector<Vector3>& positions, std::vector<int>& constrained, std::vector<Matrix33>& tensors)
{
    const Vector3 a0(-1.0, 0.3, 0.0), a1(1.0, 0.3, 0.2), b0(0.4, -1.0, -0.3), b1(-0.2, 1.0, -0.3);
    constrained.assign(positions.size(), 0);
    tensors.assign(positions.size(), Matrix33());
    for (size_t v = 0; v < positions.size(); ++v) {
        Vector3 q;
        const double d = std::min(QuonMath::closestPointOnSegment(a0, a1, positions[v], q),
                                  QuonMath::closestPointOnSegment(b0, b1, positions[v], q));
        if (d < tubeRadius) {
            constrained[v] = 1;
            tensors[v] = designTensor(positions[v]);
        }
    }
}

struct Lattice {
    VertexNeighbourhoods graph;
    std::vector<int> constrained;
    std::vector<Matrix33> tensors;
};

std::unique_ptr<Lattice>& latticeHolder()
{
    static std::unique_ptr<Lattice> lattice;
    return lattice;
}

Lattice& lattice()
{
    std::unique_ptr<Lattice>& held = latticeHolder();
    if (!held) {
        silenceConsole();
        checkLatticeAgainstBuiltCube();
        held = std::make_unique<Lattice>();
        held->graph = latticeNeighbourhoods(latticeCells);
    }
    setDesign(held->graph.positions, held->constrained, held->tensors);
    return *held;
}

// Times of our runs (whole operation and solver alone) and of Eigen's, with both answers.
struct BesideEigen {
    double ours = 0.0;
    double solverOnly = 0.0;
    // Matrix, right-hand side and start, before the solver.
    double assembly = 0.0;
    double eigen = 0.0;
    double residual = 0.0;
    bench_eigen::Run reference;

    void report(benchmark::State& state, int vertices) const
    {
        const double runs = static_cast<double>(state.iterations());
        state.counters["vertices"] = vertices;
        state.counters["unknowns"] = 5.0 * vertices;
        state.counters["iterations"] = bench_eigen::PrintedIterations::last();
        state.counters["residual"] = residual;
        state.counters["solver_ms"] = 1000.0 * solverOnly / runs;
        state.counters["assembly_ms"] = 1000.0 * assembly / runs;
        state.counters["eigen_ms"] = 1000.0 * eigen / runs;
        state.counters["eigen_iterations"] = reference.iterations;
        state.counters["eigen_residual"] = reference.residual;
        state.counters["ratio_to_eigen"] = ours / eigen;
        state.counters["solver_ratio_to_eigen"] = solverOnly / eigen;
    }
};

std::vector<char> fixedOf(const std::vector<int>& constrained)
{
    return std::vector<char>(constrained.begin(), constrained.end());
}

// Ours first (its matrices freed before Eigen's are made, to keep the peak memory low), then
// Eigen on the same system, each run in turn so both see the same load.
void BM_SolveVertexConstraints(benchmark::State& state)
{
    Lattice& l = lattice();
    const int32_t n = 5 * l.graph.vertexCount();
    const bench_eigen::PrintedIterations printed;
    BesideEigen times;
    const bench_load::RunConditions conditions(state);
    for (auto _ : state) {
        setDesign(l.graph.positions, l.constrained, l.tensors);
        const auto begin = std::chrono::steady_clock::now();
        {
            SparseMatrixN A(n);
            VectorN b(n), x(n);
            assembleVertexConstraintSystem(l.graph, fixedOf(l.constrained), l.tensors, A, b, x);
            const auto solveBegin = std::chrono::steady_clock::now();
            times.assembly += secondsSince(begin);
            A.solveInPlace(b, x, designSolveIterations, 1, designSolveTolerance);
            times.solverOnly += secondsSince(solveBegin);
            writeTensorsFromFive(x, l.tensors);
            const double seconds = secondsSince(begin);
            state.SetIterationTime(seconds);
            times.ours += seconds;
            times.residual = bench_eigen::relativeResidual(A, b, x);
        }
        setDesign(l.graph.positions, l.constrained, l.tensors);
        VectorN b(n), start(n);
        bench_eigen::RowMajorMatrix eigenMatrix;
        {
            SparseMatrixN A(n);
            assembleVertexConstraintSystem(l.graph, fixedOf(l.constrained), l.tensors, A, b, start);
            eigenMatrix = bench_eigen::toEigenRowMajor(A);
        }
        times.reference =
            bench_eigen::solveBiCGSTAB(eigenMatrix, b, start, designSolveTolerance, designSolveIterations);
        times.eigen += times.reference.seconds;
    }
    times.report(state, l.graph.vertexCount());
    conditions.report(state);
}

// One smoothing step from the design above with noise on the free vertices; both solvers start
// from zero, as the field's step does.
void BM_SmoothFieldStep(benchmark::State& state)
{
    Lattice& l = lattice();
    const int32_t n = 5 * l.graph.vertexCount();
    for (size_t v = 0; v < l.tensors.size(); ++v) {
        if (!l.constrained[v])
            l.tensors[v] = designTensor(l.graph.positions[v]) * std::sin(37.0 * v);
    }
    const std::vector<Matrix33> field = l.tensors;
    const bench_eigen::PrintedIterations printed;
    BesideEigen times;
    double transposeSeconds = 0.0;
    const bench_load::RunConditions conditions(state);
    for (auto _ : state) {
        l.tensors = field;
        const auto begin = std::chrono::steady_clock::now();
        VectorN b(n);
        {
            SparseMatrixN A(n);
            assembleSmoothingSystem(l.graph, l.constrained, smoothWeight, A);
            smoothingRightSide(l.graph, l.constrained, smoothWeight, l.tensors, b);
            const auto solveBegin = std::chrono::steady_clock::now();
            times.assembly += secondsSince(begin);
            // The field's step solves from zero without printing; printing the count costs nothing.
            VectorN x(n);
            A.solveInPlace(b, x, designSmoothIterations, 1, designSolveTolerance);
            times.solverOnly += secondsSince(solveBegin);
            writeTensorsFromFive(x, l.tensors);
            const double seconds = secondsSince(begin);
            state.SetIterationTime(seconds);
            times.ours += seconds;
            times.residual = bench_eigen::relativeResidual(A, b, x);
            // On more than one thread the solver stores Aᵀ once per solve; how much of a step that is.
            const auto transposeBegin = std::chrono::steady_clock::now();
            const SparseTranspose transpose(A);
            benchmark::DoNotOptimize(transpose.rowProduct(0, x.values.data()));
            transposeSeconds += secondsSince(transposeBegin);
        }
        bench_eigen::RowMajorMatrix eigenMatrix;
        {
            SparseMatrixN A(n);
            assembleSmoothingSystem(l.graph, l.constrained, smoothWeight, A);
            eigenMatrix = bench_eigen::toEigenRowMajor(A);
        }
        times.reference =
            bench_eigen::solveBiCGSTAB(eigenMatrix, b, VectorN(), designSolveTolerance, designSmoothIterations);
        times.eigen += times.reference.seconds;
    }
    times.report(state, l.graph.vertexCount());
    state.counters["transpose_ms"] = 1000.0 * transposeSeconds / static_cast<double>(state.iterations());
    conditions.report(state);
}

// The connected cube with its field; the lattice is let go first.
struct Cube {
    std::unique_ptr<TetMesh> mesh;
    std::unique_ptr<TensorField3D> field;
};

Cube& cube()
{
    static std::unique_ptr<Cube> made;
    if (!made) {
        latticeHolder().reset();
        silenceConsole();
        made = std::make_unique<Cube>();
        made->mesh = cubeTetMesh(cubeCells);
        made->mesh->build();
        made->field = TensorField3D::create(made->mesh.get());
    }
    return *made;
}

void setCubeDesign(TensorField3D& field)
{
    std::vector<Vector3> positions;
    for (const TetVert* v : field.mesh->vertices)
        positions.push_back(v->position);
    setDesign(positions, field.constrainedFlags.values, field.vertexTensors.values);
    field.updateTensorInfos();
}

// The field's own solve and smoothing step: neighbourhoods from the mesh, system, solver,
// write-back and the closing analysis of every vertex tensor.
void BM_FieldSolveVertexConstraints(benchmark::State& state)
{
    TensorField3D& field = *cube().field;
    field.designMode = 0;
    const bench_eigen::PrintedIterations printed;
    for (auto _ : state) {
        state.PauseTiming();
        setCubeDesign(field);
        state.ResumeTiming();
        solveVertexConstraints(field, field, field);
    }
    state.counters["vertices"] = field.mesh->vertices.size();
    state.counters["iterations"] = bench_eigen::PrintedIterations::last();
}

void BM_FieldSmoothFieldStep(benchmark::State& state)
{
    TensorField3D& field = *cube().field;
    for (auto _ : state) {
        state.PauseTiming();
        setCubeDesign(field);
        state.ResumeTiming();
        smoothField(field, field, smoothWeight, 1);
    }
    state.counters["vertices"] = field.mesh->vertices.size();
}

// A curve crossing the cube, points every 0.02 as a finished sketch leaves them.
TensorCurveElem* crossingElement(double influence)
{
    const Vector3 a(-0.95, -0.3, -0.2), b(0.95, 0.35, 0.25);
    auto* e = new TensorCurveElem(a);
    e->curve->addPoint(b);
    e->curve->resample(0.02, 10.0);
    e->curve->computeFrames();
    e->addOConst(e->curve->head);
    e->addOConst(e->curve->tail);
    e->interpolateOrientations();
    e->singType = 2;
    e->lpFactor = 0.3;
    e->influenceDist = influence;
    return e;
}

// Fast marching to the influence distance, curve coordinates, frame smoothing and the tensors of
// the vertices reached.
void BM_ApplyCurveElement(benchmark::State& state)
{
    TensorField3D& field = *cube().field;
    const std::unique_ptr<TensorCurveElem> element(crossingElement(state.range(0) / 100.0));
    resetCurveCoordinates(field, field);
    field.fastMarching->reset();
    for (auto _ : state)
        applyCurveElement(field, field, field, element.get());
    field.releaseCurveCoordinates();
    state.counters["vertices"] = field.mesh->vertices.size();
    state.counters["touched"] = field.fastMarching->touched.size();
    state.counters["curve_points"] = element->curve->count;
}

// The same reach by brute force: the exact distance of every vertex to every segment, and the
// element's pattern in a frame across the nearest segment for those within the distance.
void BM_CurveElementBruteForceReference(benchmark::State& state)
{
    TensorField3D& field = *cube().field;
    const std::unique_ptr<TensorCurveElem> element(crossingElement(state.range(0) / 100.0));
    std::vector<const StreamPoint*> points;
    for (const StreamPoint* p = element->curve->head; p; p = p->next)
        points.push_back(p);
    long reached = 0;
    for (auto _ : state) {
        reached = 0;
        for (TetVert* v : field.mesh->vertices) {
            double best = 1e300;
            size_t segment = 0;
            Vector3 foot;
            for (size_t i = 0; i + 1 < points.size(); ++i) {
                Vector3 q;
                const double d =
                    QuonMath::closestPointOnSegment(points[i]->position, points[i + 1]->position, v->position, q);
                if (d < best) {
                    best = d;
                    segment = i;
                    foot = q;
                }
            }
            if (best > element->influenceDist)
                continue;
            ++reached;
            const Vector3 X = points[segment]->LX;
            const Vector3 Y = Vector3::cross(X, points[segment + 1]->position - points[segment]->position).normalized();
            const Vector3 Z = Vector3::cross(Y, X);
            const Vector3 o = v->position - foot;
            Matrix33 L;
            curveElementLocalTensor(*element, L, Vector3::dot(o, X), Vector3::dot(o, Y));
            const Matrix33 F(X.x, Y.x, Z.x, X.y, Y.y, Z.y, X.z, Y.z, Z.z);
            field.vertexTensors[v] = field.vertexTensors[v] + F * L * F.transpose();
        }
    }
    state.counters["vertices"] = field.mesh->vertices.size();
    state.counters["reached"] = reached;
}

} // namespace

BENCHMARK(BM_SolveVertexConstraints)
    ->Apply(bench_load::oneAndAllThreadsQuietAndLoaded)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SmoothFieldStep)
    ->Apply(bench_load::oneAndAllThreadsQuietAndLoaded)
    ->Iterations(2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FieldSolveVertexConstraints)->Iterations(2)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FieldSmoothFieldStep)->Iterations(2)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ApplyCurveElement)->Arg(10)->Arg(30)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CurveElementBruteForceReference)->Arg(10)->Arg(30)->UseRealTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
