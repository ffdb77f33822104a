#pragma once
// A frame buffer together with the textures it draws into, owned as one: colour textures in
// attachment order and a depth texture, or a depth render buffer that several targets of one
// owner share. The GL objects are made at the target's first use (a bind or a texture asked
// for), not at construction, so a target nobody draws into costs no memory; they go together,
// the frame buffer before its textures. A new size drops them and the next use makes them at
// that size. Make, use and destroy a target with one context current.

#include "QuonOGL/src/OGLFrameBuffer.h"
#include "QuonOGL/src/OGLTexture.h"

#include <GL/glew.h>

#include <memory>
#include <optional>
#include <vector>

class OGLRenderBuffer;

// How one texture of a target is made: formats, one filter for both directions, one wrap for s and t.
struct TargetTexture {
    GLint internalFormat;
    GLenum format;
    GLenum type;
    GLint filter;
    GLint wrap;
    GLenum target = GL_TEXTURE_2D;
};

class RenderTarget {
public:
    // Colour textures and a depth texture (none: the frame buffer has no depth attachment).
    RenderTarget(int width, int height, std::vector<TargetTexture> colors, std::optional<TargetTexture> depth);
    // One colour texture over the owner's depth render buffer, which outlives the target.
    RenderTarget(int width, int height, TargetTexture color, const OGLRenderBuffer& sharedDepth);
    ~RenderTarget();
    RenderTarget(const RenderTarget&) = delete;
    RenderTarget& operator=(const RenderTarget&) = delete;

    // Keeps the GL objects when the size is the same, drops them otherwise.
    void resize(int width, int height);
    // Drops the GL objects; the next use makes them again.
    void release();

    // OGLFrameBuffer's nested binding, making the GL objects first.
    void bind();
    void unbind();
    OGLFrameBuffer& frameBuffer();
    const OGLTexture& colorTexture(int index = 0);
    // Only of a target made with a depth texture (std::logic_error otherwise).
    const OGLTexture& depthTexture();

    bool allocated() const { return frameBuffer_ != nullptr; }
    int width() const { return width_; }
    int height() const { return height_; }

private:
    void allocate();

    int width_;
    int height_;
    std::vector<TargetTexture> colorLayouts_;
    std::optional<TargetTexture> depthLayout_;
    const OGLRenderBuffer* sharedDepth_ = nullptr;
    // Declared before the frame buffer, so they go after it.
    std::vector<std::unique_ptr<OGLTexture>> colors_;
    std::unique_ptr<OGLTexture> depth_;
    std::unique_ptr<OGLFrameBuffer> frameBuffer_;
};
