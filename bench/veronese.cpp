// The Veronese view's frame with its median-eigenvector shading at 900 × 500 and 1280 × 1024
// beside the bare frame (no switch on) at the same size, and its 512 × 512 snapshot (64 jittered
// renders, averaged, read back and written) beside 64 plain renders at 512 × 512 in the same
// run. Needs an X display (xvfb-run) and runs from src/, where the default data and shaders are.

#include "Fields/TensorField3D.h"
#include "OpenGL/Scene.h"
#include "OpenGL/SceneTestCanvas.h"
#include "OpenGL/VeroneseManifoldScene.h"
#include "ShadersLoaded.h"
#include "support/GLTestContext.h"
#include "support/TempFolder.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int width = 1280, height = 1024;

struct VeroneseFixture {
    VeroneseFixture() : context(width, height), mainCanvas(nullptr, width, height), canvas(&context, width, height)
    {
        if (!context.isValid())
            return;
        main = std::make_unique<Scene>(&mainCanvas, height, height, width, height);
        view = std::make_unique<VeroneseManifoldScene>(&canvas, main.get(), width, height, width, height);
        view->makeCurrent();
    }

    GLTestContext context;
    SceneTestCanvas mainCanvas;
    SceneTestCanvas canvas;
    std::unique_ptr<Scene> main;
    std::unique_ptr<VeroneseManifoldScene> view;
};

VeroneseFixture& fixture()
{
    static VeroneseFixture shared;
    return shared;
}

VeroneseManifoldScene* ready(benchmark::State& state)
{
    if (!fixture().context.isValid()) {
        state.SkipWithError(fixture().context.reason().c_str());
        return nullptr;
    }
    VeroneseManifoldScene* view = fixture().view.get();
    view->makeCurrent();
    if (!shadersLoaded(view->painter.get(), state))
        return nullptr;
    TensorField3D& field = *fixture().main->field;
    field.showNewDegenerateCurves = false;
    field.pickFromModeSurface = false;
    return view;
}

// Frames at the size of the arguments, shaded (argument 2 = 1) or bare.
void BM_VeroneseFrame(benchmark::State& state)
{
    VeroneseManifoldScene* view = ready(state);
    if (!view)
        return;
    view->resize(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    fixture().main->field->showMesLic = state.range(2) != 0;
    for (auto _ : state) {
        view->render();
        glFinish();
    }
    fixture().main->field->showMesLic = false;
}

void BM_VeroneseSnapshot(benchmark::State& state)
{
    VeroneseManifoldScene* view = ready(state);
    if (!view)
        return;
    view->resize(900, 500);
    fixture().main->field->showMesLic = true;
    TempFolder folder;
    for (auto _ : state)
        view->saveImage(folder.path("veronese.ppm"));
    fixture().main->field->showMesLic = false;
}

// The reference: the same 64 renders at 512 × 512 into the window, nothing averaged or read.
void BM_SixtyFourPlainRenders(benchmark::State& state)
{
    VeroneseManifoldScene* view = ready(state);
    if (!view)
        return;
    view->resize(view->snapshotSize, view->snapshotSize);
    fixture().main->field->showMesLic = true;
    for (auto _ : state) {
        for (int i = 0; i < 64; ++i)
            view->render();
        glFinish();
    }
    fixture().main->field->showMesLic = false;
}

BENCHMARK(BM_VeroneseFrame)
    ->Args({900, 500, 1})
    ->Args({900, 500, 0})
    ->Args({1280, 1024, 1})
    ->Args({1280, 1024, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_VeroneseSnapshot)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_SixtyFourPlainRenders)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

} // namespace

BENCHMARK_MAIN();
