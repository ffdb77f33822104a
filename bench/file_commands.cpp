// The File menu's heavy commands beside references doing the same job in the same run: the
// main-view snapshot (64 jittered passes and the redraw, 65 renders at 1024 × 1024) against 65
// plain renders of the same scene into the same kind of target; the 128³ ".tensGrid" export
// against one formatted loop writing the same numbers; element and view files of 10^4 elements.
// Needs an X display (xvfb-run) and runs from src/, where the default data and shaders are found.

#include "Fields/BoundSurfTensorField.h"
#include "Fields/ElementFiles.h"
#include "Fields/ExportFiles.h"
#include "Fields/TensorElem2D.h"
#include "Fields/TensorField3D.h"
#include "OpenGL/SceneFiles.h"
#include "QuonOGL/src/OGLFrameBuffer.h"
#include "QuonOGL/src/OGLRenderBuffer.h"
#include "QuonOGL/src/OGLTexture.h"
#include "ShapeObjects/TetMesh.h"
#include "ShapeObjects/TriMesh.h"
#include "ShownScene.h"
#include "support/ConsoleCapture.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

constexpr int snapshotSize = 1024;
constexpr int snapshotRenders = 65;

void BM_Snapshot(benchmark::State& state)
{
    ShownScene s(true);
    if (!shadersLoaded(s.scene.painter.get(), state))
        return;
    const std::string path = folder().path("shot.ppm");
    for (auto _ : state) {
        s.scene.saveImage(path);
        glFinish();
    }
}

// The reference: 65 renders of the same scene at 1024 × 1024 into one off-screen target, no
// jitter, no accumulation, no read-back or file.
void BM_PlainRenders(benchmark::State& state)
{
    ShownScene s(true);
    if (!shadersLoaded(s.scene.painter.get(), state))
        return;
    Scene& scene = s.scene;
    const OGLTexture color(snapshotSize, snapshotSize, nullptr, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, GL_LINEAR,
                           GL_LINEAR, GL_TEXTURE_2D, GL_REPEAT, GL_REPEAT);
    const OGLRenderBuffer depth(snapshotSize, snapshotSize, GL_DEPTH_COMPONENT);
    OGLFrameBuffer target(color, depth);
    for (auto _ : state) {
        scene.setViewportSize(snapshotSize, snapshotSize);
        target.bind();
        for (int i = 0; i < snapshotRenders; ++i) {
            scene.setModelView(true);
            scene.render();
        }
        target.unbind();
        scene.setViewportSize(windowSize, windowSize);
        glFinish();
    }
}

struct GridField {
    GridField() : mesh(Scene::defaultTetMeshPath), field(TensorField3D::create(&mesh))
    {
        field->buildRegularGrid(128);
    }
    TetMesh mesh;
    std::unique_ptr<TensorField3D> field;
};

GridField& gridField()
{
    static GridField g;
    return g;
}

void BM_TensGridExport128(benchmark::State& state)
{
    const TensorField3D& field = *gridField().field;
    const std::string path = folder().path("g.tensGrid");
    for (auto _ : state)
        writeTensGridFile(path.c_str(), field);
}

// The reference: one plain formatted loop over the grid writing the same lines.
void BM_TensGridPlainLoop(benchmark::State& state)
{
    const TensorField3D& field = *gridField().field;
    const std::string path = folder().path("plain.tensGrid");
    for (auto _ : state) {
        std::FILE* f = std::fopen(path.c_str(), "w");
        const int n = field.regularGridSize;
        std::fprintf(f, "%d\n# i j k inDomain <a b c d e>\n", n);
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j)
                for (int k = 0; k < n; ++k) {
                    const GridCell& c = field.regularGrid[i][j][k];
                    std::fprintf(f, "%d %d %d %f <%f %f %f %f %f>\n", i, j, k, static_cast<double>(c.inside),
                                 c.tensor[0], c.tensor[1], c.tensor[2], c.tensor[3], c.tensor[4]);
                }
        std::fclose(f);
    }
}

// 10^4 point elements of the surface field on the default mesh, written, then read back (the
// read adds them and applies all, which solves the surface field).
struct SurfaceElements {
    SurfaceElements() : mesh(Scene::defaultTetMeshPath), field(mesh.boundarySurface)
    {
        const auto& triangles = mesh.boundarySurface->triangles;
        for (int i = 0; i < 10000; ++i) {
            Triangle* t = triangles[i % static_cast<int>(triangles.size())];
            field.elements.add(new TensorElem2D(t, 0, t->localCentroid.x, t->localCentroid.y, 0.1));
        }
    }
    TetMesh mesh;
    BoundSurfTensorField field;
};

void BM_Elem2dWrite10k(benchmark::State& state)
{
    SurfaceElements s;
    const std::string path = folder().path("e.tensElem2d");
    for (auto _ : state)
        writeTensElem2dFile(path.c_str(), s.field);
}

void BM_Elem2dRead10k(benchmark::State& state)
{
    SurfaceElements s;
    const std::string path = folder().path("r.tensElem2d");
    writeTensElem2dFile(path.c_str(), s.field);
    ConsoleCapture quiet;
    for (auto _ : state) {
        state.PauseTiming();
        s.field.elements.deleteAll();
        state.ResumeTiming();
        readTensElem2dFile(path.c_str(), s.field);
    }
}

void BM_ViewFileWriteRead(benchmark::State& state)
{
    SceneTestCanvas canvas(nullptr, windowSize, windowSize);
    Scene scene(&canvas, windowSize, windowSize, windowSize, windowSize);
    const std::string path = folder().path("v.trans");
    for (auto _ : state) {
        writeSceneViewFile(path.c_str(), scene);
        readSceneViewFile(path.c_str(), scene);
    }
}

} // namespace

BENCHMARK(BM_Snapshot)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PlainRenders)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TensGridExport128)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TensGridPlainLoop)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Elem2dWrite10k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Elem2dRead10k)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ViewFileWriteRead)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
