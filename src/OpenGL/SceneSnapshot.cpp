// The main view's snapshot: the mean of 64 sub-pixel-jittered renders at snapshotSize² (1024² unless
// set otherwise), written as PPM or through the image writer.

#include "OpenGL/Scene.h"

bool Scene::saveImage(const std::string& path, const SnapshotSteps& afterPass)
{
    if (!makeCurrent())
        return false;
    const int width = viewportWidth, height = viewportHeight;
    setViewportSize(snapshotSize, snapshotSize);
    glActiveTexture(GL_TEXTURE0);
    bool finished = false;
    {
        // Full detail for the passes even while the view moves, and the peeler's final pass into the
        // image's target; reset however they end.
        struct FullDetail {
            bool& flag;
            explicit FullDetail(bool& f) : flag(f) { flag = true; }
            ~FullDetail() { flag = false; }
        } fullDetail(savingImage);
        finished = writeJitteredSnapshot(
            snapshotSize, jitterX.back(), jitterY.back(), zoom * jitterScale,
            [this] {
                setModelView(false);
                render();
            },
            afterPass, [this] { makeCurrent(); }, path);
    }
    // The window's viewport, projection and targets again, and the pickers' matrices without jitter.
    setViewportSize(width, height);
    setModelView(true);
    render();
    return finished;
}
