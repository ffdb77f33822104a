/*
 * Draws the quads that image-space passes rasterise: vertices given directly in clip coordinates
 * under identity matrices, with texture coordinates running 0 to 1 across the viewport, either
 * over all of it or over pixel rectangles.
 */
#include "QuonOGL/src/FullScreenQuad.h"

#include <GL/glew.h>

namespace {

// Runs draw with identity model-view and projection, restoring both.
template <class Draw>
void inIdentityMatrices(Draw draw)
{
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    draw();
    glPopMatrix();
    // Returns to GL_MODELVIEW, whatever mode the caller had, so the model-view pop matches its
    // push.
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

} // namespace

void drawFullScreenQuad()
{
    inIdentityMatrices([] {
        glBegin(GL_QUAD_STRIP);
        glTexCoord2f(0, 1);
        glVertex3f(-1, 1, 0);
        glTexCoord2f(0, 0);
        glVertex3f(-1, -1, 0);
        glTexCoord2f(1, 1);
        glVertex3f(1, 1, 0);
        glTexCoord2f(1, 0);
        glVertex3f(1, -1, 0);
        glEnd();
    });
}

void drawScreenRects(const std::vector<ScreenRect>& rects, int width, int height)
{
    if (rects.empty() || width <= 0 || height <= 0)
        return;
    inIdentityMatrices([&] {
        glBegin(GL_QUADS);
        for (const ScreenRect& r : rects) {
            // Pixel to 0–1 coordinate, then clip position 2s − 1: x 64 and width 64 in a 256-wide
            // viewport give s 0.25 to 0.5 and clip x −0.5 to 0.
            const float s0 = float(r.x) / width, s1 = float(r.x + r.width) / width;
            const float t0 = float(r.y) / height, t1 = float(r.y + r.height) / height;
            const float corners[4][2] = {{s0, t0}, {s1, t0}, {s1, t1}, {s0, t1}};
            for (const auto& [s, t] : corners) {
                glTexCoord2f(s, t);
                glVertex3f(2 * s - 1, 2 * t - 1, 0);
            }
        }
        glEnd();
    });
}
