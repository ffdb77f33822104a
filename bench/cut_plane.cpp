// A cut-plane slider step with "Show Tets" on, on the default mesh and on a box of a million
// tetrahedra: Scene::setCutPlaneOffset (mesh visibility, the field's grid clip) with the clean
// cut off and on, then the same step with its frame, beside TetMesh::updateVisibility alone as
// the reference. Needs an X display (xvfb-run) and runs from src/. The large scene is built once
// and holds some 5 GB (the mesh, its face batch and the field): run it alone.

#include "OpenGL/Scene.h"
#include "OpenGL/SceneTestCanvas.h"
#include "ShadersLoaded.h"
#include "ShapeObjects/TetGridFixture.h"
#include "ShapeObjects/TetMesh.h"
#include "support/GLTestContext.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int windowSize = 800;

GLTestContext& context()
{
    static GLTestContext window(windowSize, windowSize);
    return window;
}

struct CutScene {
    SceneTestCanvas canvas{&context(), windowSize, windowSize};
    Scene scene{&canvas, windowSize, windowSize, windowSize, windowSize};
    explicit CutScene(bool large)
    {
        scene.makeCurrent();
        if (large) {
            // 56³ cells of six tetrahedra: 1 053 696.
            auto mesh = cubeTetMesh(56);
            mesh->build();
            scene.setTetMesh(mesh.release());
        }
        scene.tetMesh->showTets = true;
    }
};

// The scene of the benchmark's arguments (mesh, clean cut); each mesh is built once.
Scene& cutScene(const benchmark::State& state)
{
    static std::unique_ptr<CutScene> scenes[2];
    const bool large = state.range(0) != 0;
    if (!scenes[large])
        scenes[large] = std::make_unique<CutScene>(large);
    Scene& scene = scenes[large]->scene;
    scene.makeCurrent();
    scene.tetMesh->cleanCut = state.range(1) != 0;
    return scene;
}

// Alternating offsets, so every step moves the plane through the mesh.
double offsetOf(long step)
{
    return step % 2 ? 0.1 : -0.1;
}

void BM_CutPlaneStep(benchmark::State& state)
{
    if (!context().isValid()) {
        state.SkipWithError(context().reason().c_str());
        return;
    }
    Scene& scene = cutScene(state);
    const bool withFrame = state.range(2) != 0;
    if (withFrame && !shadersLoaded(scene.painter.get(), state))
        return;
    long step = 0;
    for (auto _ : state) {
        scene.setCutPlaneOffset(offsetOf(step++));
        if (withFrame) {
            scene.render();
            glFinish();
        }
    }
    state.counters["tets"] = static_cast<double>(scene.tetMesh->tets.size());
}

// The reference: the mesh's visibility alone, the same offsets.
void BM_UpdateVisibilityAlone(benchmark::State& state)
{
    if (!context().isValid()) {
        state.SkipWithError(context().reason().c_str());
        return;
    }
    TetMesh& mesh = *cutScene(state).tetMesh;
    long step = 0;
    for (auto _ : state) {
        mesh.cutOffset = offsetOf(step++);
        mesh.updateVisibility();
    }
}

} // namespace

BENCHMARK(BM_CutPlaneStep)
    ->ArgNames({"large", "clean", "frame"})
    ->ArgsProduct({{0, 1}, {0, 1}, {0, 1}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdateVisibilityAlone)
    ->ArgNames({"large", "clean"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
