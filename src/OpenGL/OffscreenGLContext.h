#pragma once
// A GL context of its own over a pbuffer of a given size, on its own connection to the X display:
// where a view draws while its window has no drawable (a pane that was never shown has no X
// window on X11, so its canvas's context cannot be made current). The pbuffer is double-buffered
// like a canvas, so a view draws into it exactly as into its window. Everything goes in the
// destructor, the context last.

#include <memory>

class OffscreenGLContext {
public:
    // A width × height drawable (sizes below 1 count as 1); isValid() is false when the display,
    // a frame-buffer configuration, the pbuffer or the context cannot be had.
    OffscreenGLContext(int width, int height);
    ~OffscreenGLContext();
    OffscreenGLContext(const OffscreenGLContext&) = delete;
    OffscreenGLContext& operator=(const OffscreenGLContext&) = delete;

    bool isValid() const;
    bool makeCurrent();
    // A new drawable of this size, made current; the context and its objects stay.
    bool resize(int width, int height);
    int width() const { return width_; }
    int height() const { return height_; }

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    int width_ = 1;
    int height_ = 1;
};
