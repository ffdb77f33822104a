#pragma once
// An off-screen target joining one colour texture with a depth render buffer of the same size,
// or colour textures with or without a depth texture. Bindings nest like brackets: bind remembers the library's current frame buffer and
// pushes the viewport and related state, unbind restores both. Textures and render buffers
// belong to the caller.

#include <GL/glew.h>

#include <vector>

class OGLRenderBuffer;
class OGLTexture;

class OGLFrameBuffer {
public:
    // On a size mismatch reports it and makes no GL frame buffer (getId() is 0). An incomplete
    // frame buffer is reported and kept. The library's binding is the same afterwards.
    OGLFrameBuffer(const OGLTexture& color, const OGLTexture& depth);
    OGLFrameBuffer(const OGLTexture& color, const OGLRenderBuffer& depth);
    // The textures as colour attachments 0, 1, … in order, and the depth texture if there is one.
    explicit OGLFrameBuffer(const std::vector<const OGLTexture*>& colors, const OGLTexture* depth = nullptr);
    ~OGLFrameBuffer();
    OGLFrameBuffer(const OGLFrameBuffer&) = delete;
    OGLFrameBuffer& operator=(const OGLFrameBuffer&) = delete;

    // Makes this the library's current frame buffer with a viewport covering it.
    void bind();
    // Restores the frame buffer, viewport and state current before bind.
    void unbind();

    GLuint getId() const { return frameBuffer_; }
    int width() const { return width_; }
    int height() const { return height_; }

    // The frame buffer the library last bound (0, the window, at start). Code binding frame
    // buffers directly reads it to know what to restore.
    static GLuint current() { return current_; }

private:
    template <typename AttachDepth>
    void build(int depthWidth, int depthHeight, AttachDepth attachDepth, const std::vector<const OGLTexture*>& colors);

    int width_;
    int height_;
    GLuint previous_ = 0;
    GLuint frameBuffer_ = 0;
    static GLuint current_;
};
