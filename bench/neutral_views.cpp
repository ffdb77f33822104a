// The main view's frames at 1280 × 1024 with the clipping-based neutral surface, with the
// parameterised one and with the icosphere tube scene ("Show icos parameterization"), beside the
// bare frame (the same scene, shaded tets, nothing switched on), and
// the work of ticking "Show clippling-based NS" (the refresh that builds the surface, then the first
// frame) beside the build alone. The mode surface's frames likewise: shaded ("Show MS ALL (Para)"),
// translucent through the depth peeling ("Show As Trans") and its complex boundaries ("Show Complex
// Boundaries"). Needs an X display (xvfb-run) and runs from src/.

#include "Fields/LinearFieldPipeline.h"
#include "Fields/ModeSurfaceDrivers.h"
#include "Fields/NeutralSurfaceDrivers.h"
#include "Fields/NeutralSurfaceState.h"
#include "Fields/TensorField3D.h"
#include "OpenGL/OGLShaderPainter.h"
#include "OpenGL/Scene.h"
#include "OpenGL/SceneTestCanvas.h"
#include "ShadersLoaded.h"
#include "neutral_tracer/ModeSurfaceTracer.h"
#include "support/GLTestContext.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int width = 1280, height = 1024;

struct ViewFixture {
    ViewFixture() : context(width, height), canvas(&context, width, height)
    {
        if (!context.isValid())
            return;
        scene = std::make_unique<Scene>(&canvas, height, height, width, height);
        scene->makeCurrent();
        scene->field->showNewDegenerateCurves = false;
        scene->viewMode = 2;
        scene->render();
    }
    GLTestContext context;
    SceneTestCanvas canvas;
    std::unique_ptr<Scene> scene;
};

ViewFixture& fixture()
{
    static ViewFixture f;
    return f;
}

bool ready(benchmark::State& state)
{
    if (!fixture().scene) {
        state.SkipWithError("no GL context");
        return false;
    }
    return shadersLoaded(fixture().scene->painter.get(), state);
}

void frames(benchmark::State& state)
{
    Scene& scene = *fixture().scene;
    for (auto _ : state) {
        scene.render();
        glFinish();
    }
}

// One frame recorded for the tubes and spheres it issues (counters), then the timed frames.
void framesCountingMarkers(benchmark::State& state)
{
    Scene& scene = *fixture().scene;
    scene.makeCurrent();
    PainterRecord issued;
    scene.painter->recorder = &issued;
    scene.render();
    scene.painter->recorder = nullptr;
    frames(state);
    state.counters["tubes"] = double(issued.tubes.size());
    state.counters["spheres"] = double(issued.spheres.size());
}

void BM_BareFrame(benchmark::State& state)
{
    if (ready(state))
        frames(state);
}

void BM_ClippingSurfaceFrame(benchmark::State& state)
{
    if (!ready(state))
        return;
    TensorField3D& field = *fixture().scene->field;
    field.neutralSurface().showClippingNeutralSurface = true;
    refreshVisualizations(field);
    frames(state);
    state.counters["triangles"] = field.neutralSurface().neutralTracer->tri_count;
    field.neutralSurface().showClippingNeutralSurface = false;
    field.neutralSurface().deleteNeutralSurfaceTracer();
}

void BM_ParamSurfaceFrame(benchmark::State& state)
{
    if (!ready(state))
        return;
    TensorField3D& field = *fixture().scene->field;
    field.neutralSurface().showParamNeutralSurface = true;
    frames(state);
    state.counters["triangles"] = double(field.neutralSurface().neutral_surface_param_tracer->neutral_triangles.size());
    field.neutralSurface().showParamNeutralSurface = false;
}

// "Show icos parameterization": what its check box builds (the tracer with its icosphere buffer and
// the copied sample triangles) before the loop, then the tube scene's frames. Counters: the sample
// triangles and the tubes and spheres a frame issues.
void BM_IcosTubeSceneFrame(benchmark::State& state)
{
    if (!ready(state))
        return;
    Scene& scene = *fixture().scene;
    TensorField3D& field = *scene.field;
    field.neutralSurface().showIcosParameterization = true;
    field.neutralSurface().buildNeutralSurface(
        neutralSurfaceInput(field.neutralSurface(), field, field, field.panelText));
    field.neutralSurface().neutralIcosParameterization = field.neutralSurface().neutralTracer->triangles;
    framesCountingMarkers(state);
    state.counters["triangles"] = double(field.neutralSurface().neutralIcosParameterization.size());
    field.neutralSurface().showIcosParameterization = false;
    field.neutralSurface().neutralIcosParameterization.clear();
    field.neutralSurface().deleteNeutralSurfaceTracer();
}

// The check box's work: the refresh that builds the surface, then the first frame.
void BM_ClippingSwitchAndFirstFrame(benchmark::State& state)
{
    if (!ready(state))
        return;
    Scene& scene = *fixture().scene;
    TensorField3D& field = *scene.field;
    for (auto _ : state) {
        field.neutralSurface().showClippingNeutralSurface = true;
        refreshVisualizations(field);
        scene.render();
        glFinish();
        state.PauseTiming();
        field.neutralSurface().showClippingNeutralSurface = false;
        field.neutralSurface().deleteNeutralSurfaceTracer();
        state.ResumeTiming();
    }
}

void BM_ClippingBuildAlone(benchmark::State& state)
{
    if (!ready(state))
        return;
    TensorField3D& field = *fixture().scene->field;
    for (auto _ : state) {
        field.neutralSurface().buildNeutralSurface(
            neutralSurfaceInput(field.neutralSurface(), field, field, field.panelText));
    }
    field.neutralSurface().deleteNeutralSurfaceTracer();
}

// A mode-surface view switched on for the loop; the surface is built before it (mode 0.5, as the
// tests show it), so the frames alone are timed. Counters: the surface's triangles and far
// triangles, and the tubes and spheres the frame issues.
void modeSurfaceFrames(benchmark::State& state, bool TensorField3D::*view, bool translucent)
{
    if (!ready(state))
        return;
    Scene& scene = *fixture().scene;
    TensorField3D& field = *scene.field;
    field.modeValue = 0.5;
    field.*view = true;
    field.showModeSurfaceTransparent = translucent;
    field.releaseModeSurfaceTracers();
    field.buildModeSurface(modeSurfaceInput(field, field, field, field.panelText), false);
    framesCountingMarkers(state);
    const ModeSurfaceTracer& tracer = *field.mode_surface_tracer;
    state.counters["triangles"] = double(tracer.mode_triangles.size() + tracer.clipped_triangles.size());
    field.*view = false;
    field.showModeSurfaceTransparent = false;
    field.releaseModeSurfaceTracers();
}

void BM_ModeSurfaceShadedFrame(benchmark::State& state)
{
    modeSurfaceFrames(state, &TensorField3D::showModeSurface, false);
}

void BM_ModeSurfacePeeledFrame(benchmark::State& state)
{
    modeSurfaceFrames(state, &TensorField3D::showModeSurface, true);
}

void BM_ComplexBoundariesFrame(benchmark::State& state)
{
    modeSurfaceFrames(state, &TensorField3D::showComplexBoundaries, false);
}

BENCHMARK(BM_BareFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ModeSurfaceShadedFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ModeSurfacePeeledFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ComplexBoundariesFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ClippingSurfaceFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ParamSurfaceFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_IcosTubeSceneFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ClippingSwitchAndFirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ClippingBuildAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
