#pragma once
// A real OpenGL context for tests: a small GLX window on the X display (Xvfb in CI) with
// GLEW initialised. Tests derive from GLTest; it skips only when there is no display at all.

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// Column-major: the cube [−1.8, 1.8]³ onto the view, x to the right, y up, depth from z.
constexpr float cubeViewMvp[16] = {1 / 1.8f, 0, 0, 0, 0, 1 / 1.8f, 0, 0, 0, 0, -1 / 1.8f, 0, 0, 0, 0, 1};

class GLTestContext {
public:
    // Opens the display, creates a width × height window and makes a context current.
    // On failure, reason() says why and isValid() is false.
    GLTestContext(int width, int height);
    ~GLTestContext();
    GLTestContext(const GLTestContext&) = delete;
    GLTestContext& operator=(const GLTestContext&) = delete;

    bool isValid() const { return valid_; }
    bool hasDisplay() const { return hasDisplay_; }
    const std::string& reason() const { return reason_; }
    int width() const { return width_; }
    int height() const { return height_; }

    // Makes this context current again, as when several canvases take turns.
    void makeCurrent() const;
    // RGBA bytes of the back buffer, bottom row first (glReadPixels order).
    std::vector<unsigned char> readPixels() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    int width_;
    int height_;
    bool valid_ = false;
    bool hasDisplay_ = false;
    std::string reason_;
};

class GLTest : public ::testing::Test {
protected:
    static constexpr int viewportSize = 64;
    void SetUp() override;
    void TearDown() override;

    std::unique_ptr<GLTestContext> context;
};
