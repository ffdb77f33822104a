#pragma once
// One GL 3D texture, read from a ".vol" volume file: a 4096-byte little-endian header ("VOLU",
// version 4, edge size at byte 268, channels at 272, bytes per channel at 276) and then
// size³ texels of one byte per channel, x fastest. Only RGB byte volumes are loaded.

#include <GL/glew.h>

#include <string>
#include <vector>

// The texels of a ".vol" file of edge at most maxEdge, read whole before any GL object is made:
// size³·3 bytes. Reports the first problem (unreadable file, bad header, a size the file's length
// does not hold) in one line through oglPrintError and returns false, leaving size and texels.
bool readVolumeFile(const std::string& path, int maxEdge, int& size, std::vector<unsigned char>& texels);

class OGLTexture3D {
public:
    // Loads "<name>.vol" (lower-case extension). A missing file, a bad header or short data is
    // reported and leaves the object without a texture (getId() is 0).
    OGLTexture3D(const std::string& path, GLint minFilter, GLint magFilter, GLint wrapS, GLint wrapT, GLint wrapR);
    ~OGLTexture3D();
    OGLTexture3D(const OGLTexture3D&) = delete;
    OGLTexture3D& operator=(const OGLTexture3D&) = delete;

    // Makes the GL texture with these sampling parameters and uploads level 0.
    void create(int width, int height, int depth, const void* data, GLint internalFormat, GLenum format, GLenum type,
                GLint minFilter, GLint magFilter, GLenum target, GLint wrapS, GLint wrapT, GLint wrapR);

    GLuint getId() const { return texture_; }
    int width() const { return width_; }
    int height() const { return height_; }
    int depth() const { return depth_; }

private:
    int width_ = 0;
    int height_ = 0;
    int depth_ = 0;
    GLuint texture_ = 0;
};
