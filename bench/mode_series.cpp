// One image of the mode panel's "Export Modes" series (mode change, sign colours, the field's
// analysis, the repaint and the main-view snapshot: 64 jittered passes at 1024 × 1024, written as
// PNG) against one plain snapshot of the same scene in the same run, the "Save Image" command's
// work. The ratio is the series' own cost per main-view image beyond the snapshot.
// Needs an X display (xvfb-run) and runs from src/, where the default data and shaders are found.

#include "Fields/LinearFieldPipeline.h"
#include "Fields/TensorField3D.h"
#include "OpenGL/OGLShaderPainter.h"
#include "ShownScene.h"

#include <benchmark/benchmark.h>

namespace {

// A step of the series as the button runs it, stepping through the series' modes 0.70 to 0.90.
void BM_ExportModesImage(benchmark::State& state)
{
    ShownScene s;
    if (!shadersLoaded(s.scene.painter.get(), state))
        return;
    Scene& scene = s.scene;
    TensorField3D& field = *scene.field;
    const std::string path = folder().path("CB.png");
    int i = 70;
    for (auto _ : state) {
        field.modeValue = i * 0.01;
        field.applyModeSignSettings();
        analyzeLinearField(field);
        field.showModeSurface = false;
        scene.painter->markAllLayersDirty();
        scene.redraw();
        scene.saveImage(path);
        glFinish();
        i = i == 90 ? 70 : i + 1;
    }
}

// The reference: the plain snapshot of the same scene into the same kind of file.
void BM_PlainSnapshot(benchmark::State& state)
{
    ShownScene s;
    if (!shadersLoaded(s.scene.painter.get(), state))
        return;
    const std::string path = folder().path("plain.png");
    for (auto _ : state) {
        s.scene.saveImage(path);
        glFinish();
    }
}

} // namespace

BENCHMARK(BM_ExportModesImage)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PlainSnapshot)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_MAIN();
