#pragma once
// Reading pixels and buffer contents back, and drawing the screen-filling square the GL tests
// colour.

#include "QuonOGL/src/OGLVertexBuffer.h"

#include <GL/glew.h>

#include <array>
#include <vector>

using Pixel = std::array<int, 4>;

// The RGBA pixel at (x, y) of a bottom-up RGBA buffer of the given width.
inline Pixel pixelAt(const std::vector<unsigned char>& rgba, int width, int x, int y)
{
    const size_t i = 4 * (static_cast<size_t>(y) * width + x);
    return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
}

// How many pixels of a bottom-up RGBA buffer of width × height satisfy the test.
template <class Test>
int countPixels(const std::vector<unsigned char>& rgba, int width, int height, Test&& test)
{
    int n = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            n += test(pixelAt(rgba, width, x, y)) ? 1 : 0;
    return n;
}

// A square over the whole viewport at depth z (−1 near to 1 far), in the current colour, with
// identity matrices.
inline void drawScreenSquare(float z = 0.0f)
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glBegin(GL_QUADS);
    glVertex3f(-1, -1, z);
    glVertex3f(1, -1, z);
    glVertex3f(1, 1, z);
    glVertex3f(-1, 1, z);
    glEnd();
}

// The floats of one uploaded slot of a vertex buffer, read back from the buffer object.
inline std::vector<float> readSlot(const OGLVertexBuffer& batch, int slot, int components)
{
    std::vector<float> values(static_cast<size_t>(components) * batch.vertexCount());
    glBindBuffer(GL_ARRAY_BUFFER, batch.bufferObject());
    glGetBufferSubData(GL_ARRAY_BUFFER, batch.slotOffset(slot), values.size() * sizeof(float), values.data());
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return values;
}
