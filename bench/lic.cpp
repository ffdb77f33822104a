// Line integral convolution of the default boundary surface's field for N = 1, 2 and 4, beside a
// plain convolution of the same 512² noise with the same kernel length (one full-screen pass along
// a fixed direction, no advection) in the same context; the NIBFV frame and the infinite-sphere
// frame at 1280 × 1024 beside the bare frame. Needs an X display (xvfb-run) and runs from src/,
// where the default data and shaders are found.

#include "Fields/BoundSurfTensorField.h"
#include "Fields/TensorField3D.h"
#include "OpenGL/Scene.h"
#include "OpenGL/SceneTestCanvas.h"
#include "QuonOGL/src/FullScreenQuad.h"
#include "ShadersLoaded.h"
#include "support/GLTestContext.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int width = 1280, height = 1024;

// The reference pass: the advection shader's box kernel (halfLength 10 texels each way, 21 taps)
// along the x axis of the image, sampling the noise only.
const char* plainConvolutionSource = R"(#version 120
uniform sampler2D noise;
void main()
{
    vec2 st = gl_TexCoord[0].st;
    vec3 sum = vec3(0.0);
    for (int i = -10; i <= 10; ++i)
        sum += texture2D(noise, (st + vec2(float(i) / 512.0, 0.0)) * 4.0).rgb;
    gl_FragColor = vec4(sum / 21.0, 1.0);
}
)";

struct LicFixture {
    LicFixture() : context(width, height), canvas(&context, width, height)
    {
        if (!context.isValid())
            return;
        scene = std::make_unique<Scene>(&canvas, height, height, width, height);
        scene->makeCurrent();
        scene->field->showNewDegenerateCurves = false;
        scene->viewMode = 0;
        const GLuint shader = glCreateShader(GL_FRAGMENT_SHADER);
        glShaderSource(shader, 1, &plainConvolutionSource, nullptr);
        glCompileShader(shader);
        plainProgram = glCreateProgram();
        glAttachShader(plainProgram, shader);
        glLinkProgram(plainProgram);
        glDeleteShader(shader);
    }
    ~LicFixture()
    {
        if (plainProgram)
            glDeleteProgram(plainProgram);
    }

    GLTestContext context;
    SceneTestCanvas canvas;
    std::unique_ptr<Scene> scene;
    GLuint plainProgram = 0;
};

LicFixture& fixture()
{
    static LicFixture shared;
    return shared;
}

bool ready(benchmark::State& state)
{
    if (!fixture().context.isValid()) {
        state.SkipWithError(fixture().context.reason().c_str());
        return false;
    }
    fixture().scene->makeCurrent();
    return shadersLoaded(fixture().scene->painter.get(), state);
}

void BM_NSymFieldLIC(benchmark::State& state)
{
    if (!ready(state))
        return;
    Scene& scene = *fixture().scene;
    const int N = static_cast<int>(state.range(0));
    for (auto _ : state) {
        scene.painter->drawNSymFieldLIC(scene.boundarySurface, scene.surfaceField->vertexDirection, N, true);
        glFinish();
    }
}

void BM_PlainConvolution(benchmark::State& state)
{
    if (!ready(state))
        return;
    OGLShaderPainter& painter = *fixture().scene->painter;
    for (auto _ : state) {
        painter.licImageFbo[0].bind();
        glUseProgram(fixture().plainProgram);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, painter.colorNoiseTex->getId());
        glUniform1i(glGetUniformLocation(fixture().plainProgram, "noise"), 0);
        glDisable(GL_DEPTH_TEST);
        drawFullScreenQuad();
        glEnable(GL_DEPTH_TEST);
        glUseProgram(0);
        painter.licImageFbo[0].unbind();
        glFinish();
    }
}

// One whole frame of the scene in the given view.
void renderFrames(benchmark::State& state, int viewMode, bool infiniteSphere)
{
    if (!ready(state))
        return;
    Scene& scene = *fixture().scene;
    scene.viewMode = viewMode;
    scene.field->showInfiniteSphereXyz = infiniteSphere;
    for (auto _ : state) {
        scene.render();
        glFinish();
    }
    scene.viewMode = 0;
    scene.field->showInfiniteSphereXyz = false;
}

void BM_NibfvFrame(benchmark::State& state)
{
    renderFrames(state, 1, false);
}

void BM_InfiniteSphereFrame(benchmark::State& state)
{
    renderFrames(state, 0, true);
}

void BM_BareFrame(benchmark::State& state)
{
    renderFrames(state, 0, false);
}

BENCHMARK(BM_NSymFieldLIC)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainConvolution)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_NibfvFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_InfiniteSphereFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
