#pragma once
// Pixel rows of the system's buffers are tightly packed (an RGB row of odd width is not a multiple
// of 4 bytes), so uploads switch GL's unpack alignment to 1 and restore it afterwards.

#include <GL/glew.h>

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
