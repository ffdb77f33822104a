// The tensor field on a mesh of a million vertices: its construction, and the per-vertex
// eigen-analysis that ends every design edit (updateTensorInfos) beside a plain loop of Eigen's
// closed-form 3×3 solver over the same tensors, on one thread and on all. And construction on
// the program's default mesh.

#include "Fields/TensorField3D.h"
#include "ShapeObjects/TetGridFixture.h"
#include "gui/console/ConsoleLog.h"
#include "support/ThreadCount.h"

#include <Eigen/Eigenvalues>
#include <benchmark/benchmark.h>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/partitioner.h>

#include <array>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using QuonMath::Matrix33;

void silenceConsole()
{
    setConsoleSink([](const std::string&, bool) {});
}

// Meshes are built once per process; each benchmark names the one it runs on. A realistic mesh
// has five to six tetrahedra per vertex, and a built one costs some 2.7 kB per tetrahedron here,
// so a million vertices connected that way (16 GB) do not fit beside other work on a shared
// machine. The million-vertex runs therefore use separate tetrahedra (one per four vertices);
// the cube shows the per-tetrahedron share at the realistic ratio.
TetMesh& builtOnce(std::unique_ptr<TetMesh> (*make)())
{
    static std::map<std::unique_ptr<TetMesh> (*)(), std::unique_ptr<TetMesh>> meshes;
    std::unique_ptr<TetMesh>& mesh = meshes[make];
    if (!mesh) {
        silenceConsole();
        mesh = make();
        mesh->build();
    }
    return *mesh;
}

// 250000 separate tetrahedra on a 500 × 500 grid: 10⁶ vertices.
std::unique_ptr<TetMesh> millionVertices()
{
    constexpr int side = 500;
    constexpr double step = 1.0 / side;
    auto mesh = std::make_unique<TetMesh>();
    for (int i = 0; i < side; ++i)
        for (int j = 0; j < side; ++j) {
            const QuonMath::Vector3 base(i * step, j * step, 0.0);
            TetVert* v[4];
            const QuonMath::Vector3 corners[4] = {{0, 0, 0}, {0.5, 0, 0}, {0, 0.5, 0}, {0, 0, 0.5}};
            for (int k = 0; k < 4; ++k) {
                v[k] = new TetVert(base + corners[k] * step);
                mesh->vertices.add(v[k]);
            }
            mesh->tets.add(new Tet(v[0], v[1], v[2], v[3]));
        }
    return mesh;
}

// 51³ = 132651 vertices and 750000 tetrahedra.
std::unique_ptr<TetMesh> cube50()
{
    return cubeTetMesh(50);
}

// Random traceless symmetric tensors, one per vertex.
std::vector<Matrix33> sampleTensors(size_t count)
{
    std::mt19937 random(20260512);
    std::uniform_real_distribution<double> entry(-1.0, 1.0);
    std::vector<Matrix33> tensors(count);
    for (Matrix33& T : tensors) {
        const double a = entry(random), b = entry(random), c = entry(random), d = entry(random), e = entry(random);
        T = Matrix33(a, b, c, b, d, e, c, e, -(a + d));
    }
    return tensors;
}

void BM_FieldConstruction(benchmark::State& state, std::unique_ptr<TetMesh> (*make)())
{
    TetMesh& mesh = builtOnce(make);
    for (auto _ : state) {
        auto field = TensorField3D::create(&mesh);
        benchmark::DoNotOptimize(field.get());
        state.PauseTiming();
        field.reset();
        state.ResumeTiming();
    }
    state.counters["vertices"] = mesh.vertices.size();
    state.counters["tets"] = mesh.tets.size();
}
BENCHMARK_CAPTURE(BM_FieldConstruction, million_vertices, millionVertices)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// Both sides run once on one thread and once on all: on a shared machine the all-threads
// figures depend on the load.
void threadCounts(benchmark::internal::Benchmark* b)
{
    b->Arg(1)->Arg(availableThreads())->Unit(benchmark::kMillisecond)->UseRealTime();
}

void BM_UpdateTensorInfos(benchmark::State& state, std::unique_ptr<TetMesh> (*make)())
{
    TetMesh& mesh = builtOnce(make);
    auto field = TensorField3D::create(&mesh);
    field->vertexTensors = sampleTensors(mesh.vertices.size());
    const ThreadCount threads(static_cast<int>(state.range(0)));
    for (auto _ : state)
        field->updateTensorInfos();
    state.counters["vertices"] = mesh.vertices.size();
    state.counters["tets"] = mesh.tets.size();
}
BENCHMARK_CAPTURE(BM_UpdateTensorInfos, million_vertices, millionVertices)->Apply(threadCounts);
BENCHMARK_CAPTURE(BM_UpdateTensorInfos, cube50, cube50)->Apply(threadCounts);

// A reference pass: body(i) for every vertex's tensor, in a plain loop split evenly over the
// benchmark's threads.
template <class Body>
void timeVertexLoop(benchmark::State& state, size_t count, Body body)
{
    const ThreadCount threads(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        tbb::parallel_for(
            tbb::blocked_range<long>(0, static_cast<long>(count)),
            [&body](const tbb::blocked_range<long>& r) {
                for (long i = r.begin(); i < r.end(); ++i)
                    body(i);
            },
            tbb::static_partitioner());
        benchmark::ClobberMemory();
    }
    state.counters["vertices"] = count;
}

// The reference: Eigen's closed-form solver alone, eigenvalues and eigenvectors kept per vertex.
void BM_EigenClosedFormLoop(benchmark::State& state, std::unique_ptr<TetMesh> (*make)())
{
    const size_t count = builtOnce(make).vertices.size();
    const std::vector<Matrix33> tensors = sampleTensors(count);
    std::vector<Eigen::Vector3d> values(count);
    std::vector<Eigen::Matrix3d> vectors(count);
    timeVertexLoop(state, count, [&](long i) {
        const Matrix33& T = tensors[i];
        Eigen::Matrix3d m;
        m << T.m00, T.m01, T.m02, T.m10, T.m11, T.m12, T.m20, T.m21, T.m22;
        Eigen::SelfAdjointEigenSolver<Eigen::Matrix3d> solver;
        solver.computeDirect(m);
        values[i] = solver.eigenvalues();
        vectors[i] = solver.eigenvectors();
    });
}
BENCHMARK_CAPTURE(BM_EigenClosedFormLoop, million_vertices, millionVertices)->Apply(threadCounts);
BENCHMARK_CAPTURE(BM_EigenClosedFormLoop, cube50, cube50)->Apply(threadCounts);

// The same with the math library's own solver, which the field's analysis uses.
void BM_LibrarySolverLoop(benchmark::State& state, std::unique_ptr<TetMesh> (*make)())
{
    const size_t count = builtOnce(make).vertices.size();
    const std::vector<Matrix33> tensors = sampleTensors(count);
    std::vector<QuonMath::Vector3> values(count);
    std::vector<std::array<QuonMath::Vector3, 3>> vectors(count);
    timeVertexLoop(state, count, [&](long i) {
        auto& e = vectors[i];
        tensors[i].getEigenSystem(values[i].x, values[i].y, values[i].z, e[0], e[1], e[2]);
    });
}
BENCHMARK_CAPTURE(BM_LibrarySolverLoop, million_vertices, millionVertices)->Apply(threadCounts);
BENCHMARK_CAPTURE(BM_LibrarySolverLoop, cube50, cube50)->Apply(threadCounts);

// The analysis records alone, as updateTensorInfos makes them: updateTensorInfos minus this is
// the field's own share (the per-tetrahedron norms).
void BM_AnalysisRecordLoop(benchmark::State& state, std::unique_ptr<TetMesh> (*make)())
{
    const size_t count = builtOnce(make).vertices.size();
    const std::vector<Matrix33> tensors = sampleTensors(count);
    std::vector<QuonMath::Tensor3DInfo> records(count);
    timeVertexLoop(state, count, [&](long i) { records[i].compute(tensors[i], false); });
}
BENCHMARK_CAPTURE(BM_AnalysisRecordLoop, million_vertices, millionVertices)->Apply(threadCounts);
BENCHMARK_CAPTURE(BM_AnalysisRecordLoop, cube50, cube50)->Apply(threadCounts);

void BM_FieldConstructionDefaultMesh(benchmark::State& state)
{
    silenceConsole();
    std::string path = __FILE__;
    path = path.substr(0, path.rfind("bench/")) + "data/common_models/sphere_vec.tetobj";
    TetMesh mesh(path.c_str());
    if (!TensorField3D::canHoldField(&mesh)) {
        state.SkipWithError("the default mesh is missing: build the default_data target first");
        return;
    }
    for (auto _ : state) {
        auto field = TensorField3D::create(&mesh);
        benchmark::DoNotOptimize(field.get());
    }
    state.counters["vertices"] = mesh.vertices.size();
}
BENCHMARK(BM_FieldConstructionDefaultMesh)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
