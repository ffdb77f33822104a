#pragma once
// One GL texture of a 2D target (2D or rectangle), made from pixels in memory or from a PPM
// image. Sampling parameters are set once at creation; the texture belongs to the context that
// was current then.

#include <GL/glew.h>

#include <string>

class OGLTexture {
public:
    OGLTexture(int width, int height, const void* data, GLint internalFormat, GLenum format, GLenum type,
               GLint minFilter, GLint magFilter, GLenum target, GLint wrapS, GLint wrapT);
    // Reads "<name>.ppm" files only (lower-case extension) as an RGB GL_TEXTURE_2D; any other path
    // or an unreadable image leaves the object without a texture (getId() is 0).
    OGLTexture(const std::string& path, GLint minFilter, GLint magFilter, GLint wrapS, GLint wrapT);
    ~OGLTexture();
    OGLTexture(const OGLTexture&) = delete;
    OGLTexture& operator=(const OGLTexture&) = delete;

    // Makes (or remakes) the GL texture with these sampling parameters and uploads level 0.
    void create(int width, int height, const void* data, GLint internalFormat, GLenum format, GLenum type,
                GLint minFilter, GLint magFilter, GLenum target, GLint wrapS, GLint wrapT);

    GLuint getId() const { return texture_; }
    GLenum target() const { return target_; }
    int width() const { return width_; }
    int height() const { return height_; }

private:
    int width_ = 0;
    int height_ = 0;
    GLuint texture_ = 0;
    GLenum target_ = GL_TEXTURE_2D;
};
