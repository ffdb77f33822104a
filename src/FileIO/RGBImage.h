#pragma once
// The system's pixel buffer: width × height pixels of 3 bytes (R, G, B), rows stored bottom-up,
// as OpenGL reads pixels back and takes texture rows.

#include <cstddef>
#include <vector>

struct RGBImage {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> pixels;

    static constexpr int bytesPerPixel = 3;
    size_t rowBytes() const { return static_cast<size_t>(width) * bytesPerPixel; }
    // True when the size is positive and the pixels fill it exactly.
    bool isComplete() const
    {
        return width > 0 && height > 0 && pixels.size() == rowBytes() * static_cast<size_t>(height);
    }
};
