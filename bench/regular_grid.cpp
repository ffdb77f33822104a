// The field's regular grid of 128³ cells over the program's default ball (buildRegularGrid:
// point location per tetrahedron, interpolation and eigenvectors per cell, flood fill and clip
// test), on one thread and on all. Beside it, the reference: the same lattice located cell by
// cell through the mesh's point index, interpolated and eigen-solved, without flood fill or clip.

#include "Fields/TensorField3D.h"
#include "ShapeObjects/TetMesh.h"
#include "gui/console/ConsoleLog.h"
#include "math/ParallelPass.h"
#include "support/ThreadCount.h"

#include <benchmark/benchmark.h>


#include <memory>
#include <string>
#include <vector>

namespace {

using QuonMath::Matrix33;
using QuonMath::Vector3;

constexpr int gridSize = 128;

struct DefaultBallField {
    std::unique_ptr<TetMesh> mesh;
    std::unique_ptr<TensorField3D> field;

    DefaultBallField()
    {
        setConsoleSink([](const std::string&, bool) {});
        std::string path = __FILE__;
        // The data path is built from this source file's own path: everything before its last
        // "bench/", followed by the model's location under data.
        path = path.substr(0, path.rfind("bench/")) + "data/common_models/sphere_vec.tetobj";
        mesh = std::make_unique<TetMesh>(path.c_str());
        field = TensorField3D::create(mesh.get());
        if (!field)
            return;
        for (const TetVert* v : mesh->vertices) {
            const Vector3& p = v->position;
            // The nine values form a symmetric tensor (off-diagonal pairs 0.3 + y, z and x − z
            // match across the diagonal), so the eigen-solve yields real eigenvalues and
            // orthogonal eigenvectors.
            field->vertexTensors[v] = {p.x, 0.3 + p.y, p.z, 0.3 + p.y, 0.5 - p.x, p.x - p.z, p.z, p.x - p.z, -0.5};
        }
        field->updateTensorInfos();
    }
};

DefaultBallField& defaultBall()
{
    // A function-local static, so the mesh is loaded and the field built once, on first use, and
    // shared by both benchmarks at every thread count.
    static DefaultBallField ball;
    return ball;
}

void threadCounts(benchmark::internal::Benchmark* b)
{
    // Each benchmark runs twice: once on a single thread and once on all available threads.
    b->Arg(1)->Arg(availableThreads());
}

void BM_BuildRegularGrid(benchmark::State& state)
{
    DefaultBallField& ball = defaultBall();
    if (!ball.field) {
        state.SkipWithError("the default mesh is missing: build the default_data target first");
        return;
    }
    ThreadCount threads(static_cast<int>(state.range(0)));
    for (auto _ : state)
        ball.field->buildRegularGrid(gridSize);
    // This reads the grid left by the last timed iteration, so it has to run before
    // clearRegularGrid empties it.
    int inside = 0;
    for (auto& plane : ball.field->regularGrid)
        for (auto& row : plane)
            for (const GridCell& c : row)
                inside += c.inside;
    ball.field->clearRegularGrid();
    state.counters["inside_cells"] = inside;
    // Rate counter: cells per iteration times iterations, divided by real time; one iteration here
    // is 128³ = 2,097,152 cells.
    state.counters["cells_per_s"] =
        benchmark::Counter(double(gridSize) * gridSize * gridSize * state.iterations(), benchmark::Counter::kIsRate);
}

void BM_PointIndexGridReference(benchmark::State& state)
{
    DefaultBallField& ball = defaultBall();
    if (!ball.field) {
        state.SkipWithError("the default mesh is missing: build the default_data target first");
        return;
    }
    ThreadCount threads(static_cast<int>(state.range(0)));
    // Spacing that spans [−1, 1] with 128 points: i = 0 gives −1, and i = 127 gives −1 + 127·2/127
    // = 1.
    const double h = 2.0 / (gridSize - 1);
    // Allocated once outside the timed loop and overwritten on each iteration.
    std::vector<GridCell> cells(size_t(gridSize) * gridSize * gridSize);
    for (auto _ : state) {
        // Each task owns the plane i, so its indices (i·128 + j)·128 + k never overlap another
        // task's.
        QuonMath::parallelFor(gridSize, [&](int i) {
            for (int j = 0; j < gridSize; ++j)
                for (int k = 0; k < gridSize; ++k) {
                    GridCell& c = cells[(size_t(i) * gridSize + j) * gridSize + k];
                    c.position = Vector3(-1.0 + i * h, -1.0 + j * h, -1.0 + k * h);
                    c.tet = ball.mesh->locatePoint(c.position);
                    c.inside = c.tet != nullptr;
                    if (!c.tet)
                        continue;
                    double w[4];
                    c.tet->barycentric(c.position, w);
                    Matrix33 T;
                    for (int v = 0; v < 4; ++v)
                        T = T + ball.field->vertexTensors[c.tet->vertices[v]] * w[v];
                    // Only five entries are stored: the diagonal m00 and m11 and the off-diagonals
                    // m01, m02 and m12; m22 is not kept.
                    c.tensor = {T.m00, T.m01, T.m02, T.m11, T.m12};
                    double l0, l1, l2;
                    T.getEigenSystem(l0, l1, l2, c.eigenvectors[0], c.eigenvectors[1], c.eigenvectors[2]);
                }
        });
        // Marks the cell buffer as used, so the compiler cannot drop the loop's writes.
        benchmark::DoNotOptimize(cells.data());
    }
    state.counters["cells_per_s"] =
        benchmark::Counter(double(cells.size()) * state.iterations(), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_BuildRegularGrid)->Apply(threadCounts)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PointIndexGridReference)->Apply(threadCounts)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
