// A cut-plane slider step on the default mesh with "Show Tets" on: Scene::setCutPlaneOffset
// (mesh visibility, the field's grid clip) with the clean cut off and on, then the same step
// with its frame, beside TetMesh::updateVisibility alone as the reference. Needs an X display
// (xvfb-run) and runs from src/.

#include "OpenGL/Scene.h"
#include "OpenGL/SceneTestCanvas.h"
#include "ShapeObjects/TetMesh.h"
#include "support/GLTestContext.h"

#include <benchmark/benchmark.h>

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
    explicit CutScene(bool cleanCut)
    {
        scene.makeCurrent();
        scene.tetMesh->showTets = true;
        scene.tetMesh->cleanCut = cleanCut;
    }
};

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
    CutScene cut(state.range(0) != 0);
    const bool withFrame = state.range(1) != 0;
    long step = 0;
    for (auto _ : state) {
        cut.scene.setCutPlaneOffset(offsetOf(step++));
        if (withFrame) {
            cut.scene.render();
            glFinish();
        }
    }
    state.counters["tets"] = static_cast<double>(cut.scene.tetMesh->tets.size());
}

// The reference: the mesh's visibility alone, the same offsets.
void BM_UpdateVisibilityAlone(benchmark::State& state)
{
    if (!context().isValid()) {
        state.SkipWithError(context().reason().c_str());
        return;
    }
    CutScene cut(state.range(0) != 0);
    TetMesh& mesh = *cut.scene.tetMesh;
    long step = 0;
    for (auto _ : state) {
        mesh.cutOffset = offsetOf(step++);
        mesh.updateVisibility();
    }
}

} // namespace

BENCHMARK(BM_CutPlaneStep)->ArgNames({"clean", "frame"})->Args({0, 0})->Args({1, 0})->Args({0, 1})->Args({1, 1})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdateVisibilityAlone)->ArgNames({"clean"})->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
