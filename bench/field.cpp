// The tensor field on a mesh of a million vertices: its construction, and the per-vertex
// eigen-analysis that ends every design edit (updateTensorInfos) beside a plain all-threads loop
// of Eigen's closed-form 3×3 solver over the same tensors. And construction on the program's
// default mesh.

#include "../tests/ShapeObjects/TetGridFixture.h"
#include "Fields/TensorField3D.h"
#include "gui/console/ConsoleLog.h"

#include <Eigen/Eigenvalues>
#include <benchmark/benchmark.h>

#include <omp.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using QuonMath::Matrix33;

// A slab of 708 × 708 × 1 cells: 1005362 vertices and 3·10⁶ tetrahedra. A cube of as many
// vertices has twice the tetrahedra and needs some 17 GB built.
constexpr int slabCells = 708;

void silenceConsole()
{
    setConsoleSink([](const std::string&, bool) {});
}

TetMesh& millionVertexMesh()
{
    static const std::unique_ptr<TetMesh> mesh = [] {
        silenceConsole();
        auto built = boxTetMesh(slabCells, slabCells, 1);
        built->build();
        return built;
    }();
    return *mesh;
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

void BM_FieldConstructionMillionVertices(benchmark::State& state)
{
    TetMesh& mesh = millionVertexMesh();
    for (auto _ : state) {
        auto field = TensorField3D::create(nullptr, &mesh);
        benchmark::DoNotOptimize(field.get());
        state.PauseTiming();
        field.reset();
        state.ResumeTiming();
    }
    state.counters["vertices"] = mesh.vertices.size();
}
BENCHMARK(BM_FieldConstructionMillionVertices)->Unit(benchmark::kMillisecond)->Iterations(3);

// Both sides run once on one thread and once on all: on a shared machine the all-threads
// figures depend on the load.
void threadCounts(benchmark::internal::Benchmark* b)
{
    b->Arg(1)->Arg(omp_get_num_procs())->Unit(benchmark::kMillisecond)->UseRealTime();
}

// Sets the thread count for one benchmark and restores it afterwards.
class ThreadCount {
public:
    explicit ThreadCount(int threads) : previous(omp_get_max_threads()) { omp_set_num_threads(threads); }
    ~ThreadCount() { omp_set_num_threads(previous); }

private:
    int previous;
};

void BM_UpdateTensorInfos(benchmark::State& state)
{
    TetMesh& mesh = millionVertexMesh();
    auto field = TensorField3D::create(nullptr, &mesh);
    field->vertexTensors = sampleTensors(mesh.vertices.size());
    const ThreadCount threads(static_cast<int>(state.range(0)));
    for (auto _ : state)
        field->updateTensorInfos();
    state.counters["vertices"] = mesh.vertices.size();
}
BENCHMARK(BM_UpdateTensorInfos)->Apply(threadCounts);

// The reference: the closed-form solver alone, eigenvalues and eigenvectors kept per vertex.
void BM_EigenClosedFormLoop(benchmark::State& state)
{
    const size_t count = millionVertexMesh().vertices.size();
    const std::vector<Matrix33> tensors = sampleTensors(count);
    std::vector<Eigen::Vector3d> values(count);
    std::vector<Eigen::Matrix3d> vectors(count);
    const ThreadCount threads(static_cast<int>(state.range(0)));
    for (auto _ : state) {
#pragma omp parallel for schedule(static)
        for (long i = 0; i < static_cast<long>(count); ++i) {
            const Matrix33& T = tensors[i];
            Eigen::Matrix3d m;
            m << T.m00, T.m01, T.m02, T.m10, T.m11, T.m12, T.m20, T.m21, T.m22;
            Eigen::SelfAdjointEigenSolver<Eigen::Matrix3d> solver;
            solver.computeDirect(m);
            values[i] = solver.eigenvalues();
            vectors[i] = solver.eigenvectors();
        }
        benchmark::ClobberMemory();
    }
    state.counters["vertices"] = count;
}
BENCHMARK(BM_EigenClosedFormLoop)->Apply(threadCounts);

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
        auto field = TensorField3D::create(nullptr, &mesh);
        benchmark::DoNotOptimize(field.get());
    }
    state.counters["vertices"] = mesh.vertices.size();
}
BENCHMARK(BM_FieldConstructionDefaultMesh)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
