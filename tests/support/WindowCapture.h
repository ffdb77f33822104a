#pragma once
// What an X window shows on screen, read back from the X server (as a screenshot would).

#include <cstddef>
#include <cstdint>
#include <vector>

struct WindowImage {
    int width = 0;
    int height = 0;
    // 0xRRGGBB per pixel, top row first.
    std::vector<uint32_t> pixels;
    uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// The window's whole content; an empty image when the display or the window cannot be read.
WindowImage captureWindow(unsigned long window);
