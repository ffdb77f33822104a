#pragma once
// Order-independent transparency by dual depth peeling: every geometry pass peels the nearest
// and the farthest remaining layer at once (min–max depth blending into float rectangle
// textures), accumulating front layers front to back and back layers back to front. The opaque
// part of the scene, rendered beforehand into a colour and a depth texture, enters the passes as
// quads over the tiles that hold translucent geometry in front of it; the image-space passes
// cover the same tiles, and elsewhere the image is the opaque colour. Its depth also goes into
// the peeler's depth buffer, against which the peel passes test the translucent geometry.
// Create, use and destroy it with its context current.

#include "QuonOGL/src/GLSLProgramObject.h"
#include "QuonOGL/src/RenderTarget.h"
#include "QuonOGL/src/ScreenTiles.h"

#include <GL/glew.h>

#include <array>
#include <functional>
#include <vector>

class DualDepthPeeler {
public:
    // Builds the four programs from "../shaders/DualDepthPeeling/"; the targets, of 1024 × 768 until
    // a resize, are made at the first render.
    DualDepthPeeler();
    ~DualDepthPeeler();
    DualDepthPeeler(const DualDepthPeeler&) = delete;
    DualDepthPeeler& operator=(const DualDepthPeeler&) = delete;

    // Stores the viewport offset; a new size drops the targets (the next render makes them).
    void resize(int offsetX, int offsetY, int width, int height);
    // One frame into the frame buffer that was current (the library's), see the class comment.
    // Draws nothing when a peeling program is unusable.
    void render();

    // Set by the scene before each frame. The scene draw leaves the depth test and depth writes
    // as it finds them.
    std::function<void()> sceneDraw;
    GLuint opaqueDepthTexture = 0; // GL_TEXTURE_2D, sampled as "nonTranspDepth"
    GLuint opaqueColorTexture = 0; // GL_TEXTURE_2D, sampled as "nonTranspColor"
    float alpha = 0.6f;            // opacity of the translucent geometry
    std::array<float, 3> backgroundColor = {1.0f, 1.0f, 1.0f};
    // Bounds the peel passes to maxPasses − 1, with the occlusion query or without.
    int maxPasses = 8;
    bool useOcclusionQuery = true;
    // Draw the final image into the current frame buffer with the caller's draw buffer and viewport.
    bool finalIntoCurrentTarget = false;

    // Peel passes of the last render.
    int passCount() const { return passCount_; }
    bool isUsable() const;
    int width() const { return width_; }
    int height() const { return height_; }

private:
    // The scene-draw function with "transp" 1; the opaque layer's quads over the tiles with 0.
    void drawTranslucent(const GLSLProgramObject& program);
    void drawOpaque(const GLSLProgramObject& program, const std::vector<ScreenRect>& tiles);
    // Copies the front blender of one ping-pong index to the other.
    void copyFrontBlender(int from, int to);
    // After the translucent geometry's init pass: the tiles it reached (all of them without a
    // scene or a peel pass).
    TileCover translucentCover();

    GLSLProgramObject init_, peel_, blend_, final_;
    GLuint query_ = 0;
    int width_ = 1024;
    int height_ = 768;
    int offsetX_ = 0;
    int offsetY_ = 0;
    int passCount_ = 0;
    // Depth, front blender and back temporary of ping-pong index 0 (attachments 0 to 2) and 1
    // (3 to 5), then the back blender (6); and a depth texture.
    RenderTarget targets_;
};
