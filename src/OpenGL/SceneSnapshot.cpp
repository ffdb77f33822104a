// The main view's snapshot: the mean of 64 sub-pixel-jittered renders at snapshotSize² (1024² unless
// set otherwise), written as PPM or through the image writer.

#include "OpenGL/Scene.h"

#include "QuonOGL/src/DualDepthPeeler.h"
#include "QuonOGL/src/OGLFrameBuffer.h"
#include "QuonOGL/src/OGLRenderBuffer.h"
#include "QuonOGL/src/OGLTexture.h"

bool Scene::saveImage(const std::string& path, const SnapshotSteps& afterPass)
{
    if (!makeCurrent())
        return false;
    const int width = viewportWidth, height = viewportHeight;
    setViewportSize(snapshotSize, snapshotSize);
    glActiveTexture(GL_TEXTURE0);
    bool finished = false;
    {
        // Full detail for the passes even while the view moves, reset however they end.
        struct FullDetail {
            bool& flag;
            explicit FullDetail(bool& f) : flag(f) { flag = true; }
            ~FullDetail() { flag = false; }
        } fullDetail(savingImage);
        const OGLTexture accumulationTex = snapshotTexture(snapshotSize);
        const OGLTexture passTex = snapshotTexture(snapshotSize);
        const OGLRenderBuffer depth(snapshotSize, snapshotSize, GL_DEPTH_COMPONENT);
        OGLFrameBuffer accumulation(accumulationTex, depth);
        OGLFrameBuffer pass(passTex, depth);
        accumulation.bind();
        painter->depthPeeler->finalIntoCurrentTarget = true;
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        finished = accumulateJitteredPasses(
            pass, passTex, jitterX.back(), jitterY.back(), zoom * jitterScale,
            [this] {
                setModelView(false);
                render();
            },
            stepsOutsideTarget(accumulation, afterPass, [this] { makeCurrent(); }));
        painter->depthPeeler->finalIntoCurrentTarget = false;
        accumulation.unbind();

        if (finished)
            writeSnapshot(accumulationTex, snapshotSize, path);
    }
    // The window's viewport, projection and targets again, and the pickers' matrices without jitter.
    setViewportSize(width, height);
    setModelView(true);
    render();
    return finished;
}
