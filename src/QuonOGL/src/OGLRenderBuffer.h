#pragma once
// One GL render buffer with storage of a given size and format, typically a depth attachment.

#include <GL/glew.h>

class OGLRenderBuffer {
public:
    OGLRenderBuffer(int width, int height, GLenum internalFormat);
    ~OGLRenderBuffer();
    OGLRenderBuffer(const OGLRenderBuffer&) = delete;
    OGLRenderBuffer& operator=(const OGLRenderBuffer&) = delete;

    GLuint getId() const { return renderBuffer_; }
    int width() const { return width_; }
    int height() const { return height_; }

private:
    int width_;
    int height_;
    GLuint renderBuffer_ = 0;
};
