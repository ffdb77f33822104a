#pragma once
// What the 2D and 3D texture classes share when they make a GL texture.

#include <GL/glew.h>

// Pixel rows of the system's buffers are tightly packed (an RGB row of odd width is not a multiple
// of 4 bytes), so uploads switch GL's unpack alignment to 1 and restore it afterwards.
class TightUnpacking {
public:
    TightUnpacking()
    {
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &previous_);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    }
    ~TightUnpacking() { glPixelStorei(GL_UNPACK_ALIGNMENT, previous_); }
    TightUnpacking(const TightUnpacking&) = delete;
    TightUnpacking& operator=(const TightUnpacking&) = delete;

private:
    GLint previous_ = 4;
};

// Makes the texture name when there is none yet, binds it to the target and sets the filters and
// the s and t wraps.
inline void bindWithSampling(GLuint& texture, GLenum target, GLint minFilter, GLint magFilter, GLint wrapS,
                             GLint wrapT)
{
    if (!texture)
        glGenTextures(1, &texture);
    glBindTexture(target, texture);
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, minFilter);
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, magFilter);
    glTexParameteri(target, GL_TEXTURE_WRAP_S, wrapS);
    glTexParameteri(target, GL_TEXTURE_WRAP_T, wrapT);
}
