// Dual depth peeling of ten stacked translucent wavy sheets (100 820 triangles) at 1280 × 1024,
// against one plain opaque draw of the same triangles in the same run, quiet and with every core
// kept busy by other processes. Needs an X display
// (xvfb-run) and runs from src/, where the peeling shaders are found at "../shaders/".

#include "BackgroundLoad.h"
#include "QuonOGL/src/DualDepthPeeler.h"
#include "QuonOGL/src/OGLFrameBuffer.h"
#include "QuonOGL/src/OGLTexture.h"
#include "QuonOGL/src/OGLVertexBuffer.h"
#include "support/GLTestContext.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>

namespace {

constexpr int width = 1280, height = 1024;
constexpr int sheets = 10;
constexpr int gridCells = 71; // 2 × 71² triangles per sheet

// A window, the scene's triangles and the opaque layer (empty: depth 1, background colour).
struct PeelingFixture {
    PeelingFixture() : context(width, height)
    {
        if (!context.isValid())
            return;
        scene = std::make_unique<OGLVertexBuffer>(GL_TRIANGLES, GL_STATIC_DRAW);
        scene->begin();
        for (int s = 0; s < sheets; ++s) {
            scene->color(float(s % 3 == 0), float(s % 3 == 1), float(s % 3 == 2), 1.0f);
            scene->normal(0, 0, 1);
            const auto corner = [&](int i, int j) {
                const float x = -0.95f + 1.9f * i / gridCells, y = -0.95f + 1.9f * j / gridCells;
                const float z = -0.8f + 1.6f * s / sheets + 0.05f * std::sin(9 * x) * std::cos(7 * y);
                scene->vertex(x, y, z);
            };
            for (int i = 0; i < gridCells; ++i)
                for (int j = 0; j < gridCells; ++j) {
                    corner(i, j), corner(i + 1, j), corner(i + 1, j + 1);
                    corner(i, j), corner(i + 1, j + 1), corner(i, j + 1);
                }
        }
        scene->end();
        opaqueColor =
            std::make_unique<OGLTexture>(width, height, nullptr, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, GL_NEAREST,
                                         GL_NEAREST, GL_TEXTURE_2D, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE);
        opaqueDepth =
            std::make_unique<OGLTexture>(width, height, nullptr, GL_DEPTH_COMPONENT, GL_DEPTH_COMPONENT, GL_FLOAT,
                                         GL_NEAREST, GL_NEAREST, GL_TEXTURE_2D, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE);
        OGLFrameBuffer frame(*opaqueColor, *opaqueDepth);
        frame.bind();
        glClearColor(1, 1, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        frame.unbind();
        peeler = std::make_unique<DualDepthPeeler>();
        peeler->resize(0, 0, width, height);
        peeler->opaqueColorTexture = opaqueColor->getId();
        peeler->opaqueDepthTexture = opaqueDepth->getId();
        peeler->sceneDraw = [this] { scene->draw(); };
    }
    int triangles() const { return scene->vertexCount() / 3; }

    GLTestContext context;
    std::unique_ptr<OGLVertexBuffer> scene;
    std::unique_ptr<OGLTexture> opaqueColor, opaqueDepth;
    std::unique_ptr<DualDepthPeeler> peeler;
};

PeelingFixture& fixture()
{
    static PeelingFixture shared;
    return shared;
}

bool ready(benchmark::State& state)
{
    PeelingFixture& f = fixture();
    if (!f.context.isValid()) {
        state.SkipWithError(f.context.reason().c_str());
        return false;
    }
    if (!f.peeler->isUsable()) {
        state.SkipWithError("the peeling shaders did not build (run from src/)");
        return false;
    }
    return true;
}

double millisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The reference: the same triangles drawn once, opaque, with the depth test.
double opaqueDraw(PeelingFixture& f)
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    const auto start = std::chrono::steady_clock::now();
    glEnable(GL_DEPTH_TEST);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    f.scene->draw();
    glFinish();
    glDisable(GL_DEPTH_TEST);
    return millisecondsSince(start);
}

double peel(PeelingFixture& f)
{
    const auto start = std::chrono::steady_clock::now();
    f.peeler->render();
    glFinish();
    return millisecondsSince(start);
}

void OpaqueDraw(benchmark::State& state)
{
    if (!ready(state))
        return;
    for (auto _ : state)
        state.SetIterationTime(opaqueDraw(fixture()) / 1000);
    state.counters["triangles"] = fixture().triangles();
}

// Each iteration also draws the reference once, so a busy machine slows both alike; quiet and with
// one spinning process per core (argument loaded 1).
void DualDepthPeeling(benchmark::State& state)
{
    if (!ready(state))
        return;
    PeelingFixture& f = fixture();
    const BackgroundLoad load(bench_load::spinnersOf(state.range(0)));
    double peeling = 0, reference = 0;
    for (auto _ : state) {
        const double milliseconds = peel(f);
        state.SetIterationTime(milliseconds / 1000);
        peeling += milliseconds;
        reference += opaqueDraw(f);
    }
    state.counters["triangles"] = f.triangles();
    state.counters["passes"] = f.peeler->passCount();
    state.counters["opaque_ms"] = reference / static_cast<double>(state.iterations());
    state.counters["ratio_to_opaque"] = peeling / reference;
    bench_load::reportLoad(state, state.range(0));
}

} // namespace

BENCHMARK(OpaqueDraw)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(DualDepthPeeling)
    ->ArgName("loaded")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->MinTime(2.0);
BENCHMARK_MAIN();
