// The main view's editing drags on the default scene at 1280 × 1024: one paint-stroke drag, one
// sketch drag and one eraser drag, each its handler plus the frame it triggers, beside one frame
// of the same view as the reference; the release work (the region elements applied, the design
// update after a sketch) on its own. Needs an X display (xvfb-run) and runs from src/.

#include "Fields/BoundSurfTensorField.h"
#include "Fields/TensorCurveElem.h"
#include "Fields/TensorField3D.h"
#include "OpenGL/Scene.h"
#include "OpenGL/SceneTestCanvas.h"
#include "ShadersLoaded.h"
#include "ShapeObjects/TetMesh.h"
#include "gui/console/ConsoleLog.h"
#include "support/GLTestContext.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace {

constexpr int windowWidth = 1280, windowHeight = 1024, side = 1024;

GLTestContext& context()
{
    static GLTestContext window(windowWidth, windowHeight);
    return window;
}

struct EditScene {
    SceneTestCanvas canvas{&context(), windowWidth, windowHeight};
    Scene scene{&canvas, side, side, windowWidth, windowHeight};
    EditScene()
    {
        setConsoleSink([](const std::string&, bool) {});
        scene.makeCurrent();
        scene.resetView();
        scene.field->designWorkflow = 0;
        scene.field->showTensorElements = true;
        scene.field->showOrientConstraints = true;
        scene.render();
    }
};

Scene& editScene()
{
    static EditScene s;
    s.scene.makeCurrent();
    return s.scene;
}

bool ready(benchmark::State& state)
{
    if (!context().isValid()) {
        state.SkipWithError(context().reason().c_str());
        return false;
    }
    return shadersLoaded(editScene().painter.get(), state);
}

void frame(Scene& scene)
{
    scene.render();
    glFinish();
}

// Drag positions around the centre, so every drag moves.
int dragX(long step)
{
    return side / 2 + static_cast<int>(step % 40) - 20;
}

void BM_Reference_Frame(benchmark::State& state)
{
    if (!ready(state))
        return;
    Scene& scene = editScene();
    for (auto _ : state) {
        scene.painter->layerDirty[2] = true;
        frame(scene);
    }
}

void BM_PaintDrag(benchmark::State& state)
{
    if (!ready(state))
        return;
    Scene& scene = editScene();
    scene.designDimension = 2;
    scene.shiftDown = true;
    scene.pressSurfacePaint(side / 2, side / 2, 1);
    scene.shiftDown = false;
    long step = 0;
    for (auto _ : state) {
        scene.dragSurfacePaint(dragX(step++), side / 2 + 3);
        frame(scene);
    }
    auto begin = std::chrono::steady_clock::now();
    scene.pressSurfacePaint(side / 2, side / 2, 0);
    state.counters["release_ms"] = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
    scene.designDimension = 3;
}

void BM_SketchDrag(benchmark::State& state)
{
    if (!ready(state))
        return;
    Scene& scene = editScene();
    scene.interactionMode = 0;
    scene.shiftDown = true;
    scene.pressVolumeSketch(side / 4, side / 2, 1);
    scene.shiftDown = false;
    long step = 0;
    for (auto _ : state) {
        // A stroke across the view, one point per drag, restarted at its end.
        scene.dragVolumeSketch(side / 4 + static_cast<int>(step++ % (side / 2)), side / 2 + 5);
        frame(scene);
    }
    auto begin = std::chrono::steady_clock::now();
    scene.pressVolumeSketch(side / 2, side / 2, 0);
    state.counters["release_ms"] = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
}

void BM_EraserDrag(benchmark::State& state)
{
    if (!ready(state))
        return;
    Scene& scene = editScene();
    scene.field->brushShape = static_cast<int>(state.range(0));
    long step = 0;
    for (auto _ : state) {
        scene.dragEraser(dragX(step++), side / 2);
        frame(scene);
    }
}

} // namespace

BENCHMARK(BM_Reference_Frame)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintDrag)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SketchDrag)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EraserDrag)->ArgName("sphere")->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
