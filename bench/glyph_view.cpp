// One basis-tensor glyph view's frame at 100 × 100 (the TX glyph with the axes) beside the bare
// frame of the same canvas (cleared to the background only) in the same run. Needs an X display
// (xvfb-run) and runs from src/, where the default data and shaders are.

#include "OpenGL/GlyphScene.h"
#include "OpenGL/Scene.h"
#include "OpenGL/SceneTestCanvas.h"
#include "ShadersLoaded.h"
#include "support/GLTestContext.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int viewSize = 100;

struct GlyphFixture {
    GlyphFixture() : context(viewSize, viewSize), mainCanvas(nullptr, viewSize, viewSize), canvas(&context, viewSize, viewSize)
    {
        if (!context.isValid())
            return;
        main = std::make_unique<Scene>(&mainCanvas, viewSize, viewSize, viewSize, viewSize);
        view = std::make_unique<GlyphScene>(&canvas, main.get(), viewSize, viewSize, viewSize, viewSize);
        view->makeCurrent();
    }

    GLTestContext context;
    SceneTestCanvas mainCanvas;
    SceneTestCanvas canvas;
    std::unique_ptr<Scene> main;
    std::unique_ptr<GlyphScene> view;
};

GlyphScene* ready(benchmark::State& state)
{
    static GlyphFixture fixture;
    if (!fixture.context.isValid()) {
        state.SkipWithError(fixture.context.reason().c_str());
        return nullptr;
    }
    fixture.view->makeCurrent();
    if (!shadersLoaded(fixture.view->painter.get(), state))
        return nullptr;
    return fixture.view.get();
}

// TX, not T0: the T0 view prints a line at every frame.
void BM_GlyphViewFrame(benchmark::State& state)
{
    GlyphScene* view = ready(state);
    if (!view)
        return;
    for (auto _ : state) {
        view->render(1);
        glFinish();
    }
}

void BM_BareFrame(benchmark::State& state)
{
    GlyphScene* view = ready(state);
    if (!view)
        return;
    for (auto _ : state) {
        view->painter->clearToBackground();
        glFinish();
    }
}

BENCHMARK(BM_GlyphViewFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_BareFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
