// The "Solid Tex Synth" frame at 1280 × 1024: the default mesh's boundary with a 64³ solid
// texture, beside the same frame without a texture (the bare canvas: clear, SSAO pass, copy).
// Needs an X display (xvfb-run) and runs from src/.

#include "OpenGL/Scene.h"
#include "OpenGL/SceneTestCanvas.h"
#include "ShadersLoaded.h"
#include "ShapeObjects/TetMesh.h"
#include "ShapeObjects/TriMesh.h"
#include "support/GLTestContext.h"
#include "support/TempFolder.h"
#include "support/VolumeFiles.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int frameWidth = 1280;
constexpr int frameHeight = 1024;
constexpr int textureEdge = 64;

GLTestContext& context()
{
    static GLTestContext window(frameWidth, frameHeight);
    return window;
}

// A 64³ volume of smoothly varying colours.
std::string volume()
{
    std::string texels;
    for (int k = 0; k < textureEdge; ++k)
        for (int j = 0; j < textureEdge; ++j)
            for (int i = 0; i < textureEdge; ++i)
                texels += {static_cast<char>(4 * i), static_cast<char>(4 * j), static_cast<char>(4 * k)};
    VolHeader header;
    header.size = textureEdge;
    return volumeFileBytes(header, texels);
}

void BM_SolidTextureFrame(benchmark::State& state)
{
    if (!context().isValid()) {
        state.SkipWithError(context().reason().c_str());
        return;
    }
    SceneTestCanvas canvas{&context(), frameWidth, frameHeight};
    Scene scene{&canvas, frameWidth, frameHeight, frameWidth, frameHeight};
    scene.makeCurrent();
    if (!shadersLoaded(scene.painter.get(), state))
        return;
    scene.viewMode = 3;
    TempFolder folder;
    if (state.range(0))
        scene.painter->loadSolidTexture(folder.write("solid.vol", volume()));
    for (auto _ : state) {
        scene.render();
        glFinish();
    }
    state.counters["boundary faces"] = static_cast<double>(scene.tetMesh->boundarySurface->triangles.size());
}

} // namespace

BENCHMARK(BM_SolidTextureFrame)->ArgNames({"texture"})->Arg(1)->Arg(0)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
