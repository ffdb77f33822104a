// The main view's snapshot: the mean of 64 sub-pixel-jittered renders at 1024 × 1024, written
// as PPM or through the image writer.

#include "OpenGL/Scene.h"

#include "FileIO/PPMFiles.h"
#include "FileIO/wx/ImageFileWriter.h"
#include "QuonOGL/src/DualDepthPeeler.h"
#include "QuonOGL/src/OGLFrameBuffer.h"
#include "QuonOGL/src/OGLRenderBuffer.h"
#include "QuonOGL/src/OGLTexture.h"

namespace {

constexpr int snapshotSize = 1024;

OGLTexture snapshotTexture()
{
    return OGLTexture(snapshotSize, snapshotSize, nullptr, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, GL_LINEAR, GL_LINEAR,
                      GL_TEXTURE_2D, GL_REPEAT, GL_REPEAT);
}

// Blends the pass into the bound accumulation with weight 1/passes, so that it holds the running
// mean of the passes so far.
void accumulate(const OGLTexture& pass, int passes)
{
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, pass.getId());
    glEnable(GL_BLEND);
    glBlendFunc(GL_CONSTANT_ALPHA, GL_ONE_MINUS_CONSTANT_ALPHA);
    glBlendColor(1, 1, 1, 1.0f / static_cast<float>(passes));
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glColor3f(1, 1, 1);
    glBegin(GL_QUAD_STRIP);
    glTexCoord2f(0, 0);
    glVertex2f(-1, -1);
    glTexCoord2f(1, 0);
    glVertex2f(1, -1);
    glTexCoord2f(0, 1);
    glVertex2f(-1, 1);
    glTexCoord2f(1, 1);
    glVertex2f(1, 1);
    glEnd();
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glBlendColor(1, 1, 1, 1);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
}

} // namespace

void Scene::saveImage(const std::string& path)
{
    if (!makeCurrent())
        return;
    const int width = viewportWidth, height = viewportHeight;
    setViewportSize(snapshotSize, snapshotSize);
    glActiveTexture(GL_TEXTURE0);
    {
        const OGLTexture accumulationTex = snapshotTexture();
        const OGLTexture passTex = snapshotTexture();
        const OGLRenderBuffer depth(snapshotSize, snapshotSize, GL_DEPTH_COMPONENT);
        OGLFrameBuffer accumulation(accumulationTex, depth);
        OGLFrameBuffer pass(passTex, depth);
        accumulation.bind();
        painter->depthPeeler->finalIntoCurrentTarget = true;
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        const std::vector<double>& jx = jitterX[jitterTableCount - 1];
        const std::vector<double>& jy = jitterY[jitterTableCount - 1];
        for (size_t i = 0; i < jx.size(); ++i) {
            pass.bind();
            glMatrixMode(GL_MODELVIEW);
            glPushMatrix();
            glLoadIdentity();
            glTranslated(jx[i] * zoom * jitterScale, jy[i] * zoom * jitterScale, 0);
            setModelView(false);
            render();
            glActiveTexture(GL_TEXTURE0);
            glMatrixMode(GL_MODELVIEW);
            glPopMatrix();
            pass.unbind();
            accumulate(passTex, static_cast<int>(i) + 1);
        }
        painter->depthPeeler->finalIntoCurrentTarget = false;
        accumulation.unbind();

        RGBImage image;
        image.width = image.height = snapshotSize;
        image.pixels.resize(image.rowBytes() * snapshotSize);
        glBindTexture(GL_TEXTURE_2D, accumulationTex.getId());
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, image.pixels.data());
        glBindTexture(GL_TEXTURE_2D, 0);
        if (fileExtension(path) == "ppm")
            writePPM(image, path);
        else
            writeImageFile(path, image);
    }
    // The window's viewport, projection and targets again, and the pickers' matrices without jitter.
    setViewportSize(width, height);
    setModelView(true);
    render();
}
