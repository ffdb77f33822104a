/*
 * Tests that OGLFrameBuffer is built from a colour texture plus a depth texture or render buffer,
 * or from a list of colour textures. Mismatched sizes give id 0 and one console error each, while
 * an incomplete combination keeps its nonzero id and reports it. Construction leaves the
 * framebuffer that was bound before still bound. bind and unbind nest, each unbind restoring the
 * previous framebuffer and viewport. The helpers below make attachments with no pixel data and
 * read the real GL binding and viewport, so the checks do not rely on the class's own bookkeeping.
 */
#include "GLReadback.h"
#include "OGLOutputHooks.h"
#include "QuonOGL/src/OGLFrameBuffer.h"
#include "QuonOGL/src/OGLRenderBuffer.h"
#include "QuonOGL/src/OGLTexture.h"
#include "support/ConsoleCapture.h"
#include "support/GLTestContext.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

namespace {

// Defaults to an 8-bit RGBA target; the float test passes GL_RGBA32F with GL_FLOAT instead.
std::unique_ptr<OGLTexture> colorTexture(int width, int height, GLint internalFormat = GL_RGBA,
                                         GLenum type = GL_UNSIGNED_BYTE)
{
    return std::make_unique<OGLTexture>(width, height, nullptr, internalFormat, GL_RGBA, type, GL_NEAREST,
                                        GL_NEAREST, GL_TEXTURE_2D, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE);
}

// Float depth texture, used where a depth attachment must be a texture rather than a render
// buffer.
std::unique_ptr<OGLTexture> depthTexture(int width, int height)
{
    return std::make_unique<OGLTexture>(width, height, nullptr, GL_DEPTH_COMPONENT, GL_DEPTH_COMPONENT, GL_FLOAT,
                                        GL_NEAREST, GL_NEAREST, GL_TEXTURE_2D, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE);
}

// Queries GL directly, so the expectations check the driver's actual binding; GLint is cast
// because the query has no unsigned form.
GLuint boundFrameBuffer()
{
    GLint name = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &name);
    return static_cast<GLuint>(name);
}

std::array<GLint, 4> viewport()
{
    std::array<GLint, 4> v{};
    glGetIntegerv(GL_VIEWPORT, v.data());
    return v;
}

} // namespace

class OGLFrameBufferTest : public GLTest {
protected:
    // Default hooks send errors to the console, where each test's ConsoleCapture collects them.
    OGLOutputHooks hooks;
};

TEST_F(OGLFrameBufferTest, AttachmentsOfDifferentSizesMakeNoFrameBuffer)
{
    const auto color = colorTexture(512, 512);
    const auto depth = depthTexture(512, 256);
    const OGLRenderBuffer renderDepth(512, 256, GL_DEPTH_COMPONENT);
    // Started after the attachments are made, so only the framebuffers' messages are counted.
    ConsoleCapture console;
    const OGLFrameBuffer withTexture(*color, *depth);
    const OGLFrameBuffer withRenderBuffer(*color, renderDepth);
    EXPECT_EQ(withTexture.getId(), 0u);
    EXPECT_EQ(withRenderBuffer.getId(), 0u);
    // Colour is 512×512 and depth 512×256, so both the texture and the render-buffer variants are
    // refused.
    EXPECT_EQ(console.lines(), std::vector<std::string>(2, "Error: Framebuffer attachments must have the same dimensions."));
    EXPECT_EQ(boundFrameBuffer(), 0u);
}

TEST_F(OGLFrameBufferTest, ColourAttachmentsOfDifferentSizesMakeNoFrameBuffer)
{
    const auto first = colorTexture(16, 16);
    const auto narrower = colorTexture(8, 16);
    ConsoleCapture console;
    // Widths 16 and 8 differ; the list form compares every colour attachment against the others.
    const OGLFrameBuffer mismatched({first.get(), narrower.get()});
    EXPECT_EQ(mismatched.getId(), 0u);
    EXPECT_EQ(console.lines(), std::vector<std::string>{"Error: Framebuffer attachments must have the same dimensions."});
    const auto second = colorTexture(16, 16);
    const OGLFrameBuffer matching({first.get(), second.get()});
    EXPECT_NE(matching.getId(), 0u);
    // Still one line, so the matching pair added no message.
    EXPECT_EQ(console.lines().size(), 1u) << console.text();
    EXPECT_EQ(boundFrameBuffer(), 0u);
}

TEST_F(OGLFrameBufferTest, NestedBindingsRestoreFrameBufferAndViewport)
{
    const auto colorA = colorTexture(32, 16);
    const auto colorB = colorTexture(8, 8);
    const OGLRenderBuffer depthA(32, 16, GL_DEPTH_COMPONENT);
    const OGLRenderBuffer depthB(8, 8, GL_DEPTH_COMPONENT);
    OGLFrameBuffer a(*colorA, depthA);
    // A distinctive viewport set before binding, so the final unbind can be seen restoring it.
    glViewport(3, 4, 50, 60);
    a.bind();
    // Built while A is bound, B leaves A bound.
    OGLFrameBuffer b(*colorB, depthB);
    EXPECT_EQ(boundFrameBuffer(), a.getId());
    EXPECT_EQ(OGLFrameBuffer::current(), a.getId());
    // Binding a set the viewport to a's 32×16 attachment size, and b's construction left both
    // untouched.
    EXPECT_EQ(viewport(), (std::array<GLint, 4>{0, 0, 32, 16}));
    b.bind();
    EXPECT_EQ(boundFrameBuffer(), b.getId());
    EXPECT_EQ(viewport(), (std::array<GLint, 4>{0, 0, 8, 8}));
    // Unbinding b returns to a, not to the default framebuffer, because bindings nest.
    b.unbind();
    EXPECT_EQ(boundFrameBuffer(), a.getId());
    EXPECT_EQ(OGLFrameBuffer::current(), a.getId());
    EXPECT_EQ(viewport(), (std::array<GLint, 4>{0, 0, 32, 16}));
    a.unbind();
    EXPECT_EQ(boundFrameBuffer(), 0u);
    EXPECT_EQ(OGLFrameBuffer::current(), 0u);
    EXPECT_EQ(viewport(), (std::array<GLint, 4>{3, 4, 50, 60}));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(OGLFrameBufferTest, FloatTargetIsCompleteAndKeepsValuesAboveOne)
{
    const auto color = colorTexture(16, 16, GL_RGBA32F, GL_FLOAT);
    const auto depth = depthTexture(16, 16);
    ConsoleCapture console;
    OGLFrameBuffer target(*color, *depth);
    ASSERT_NE(target.getId(), 0u);
    EXPECT_TRUE(console.lines().empty()) << console.text();
    target.bind();
    // Values outside [0, 1]: an RGBA32F target stores them as given, which a normalized 8-bit
    // target could not.
    glClearColor(2.5f, -1.0f, 0.25f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    target.unbind();
    // 16 × 16 texels × 4 channels = 1024 floats; only the first texel is compared.
    std::vector<float> texels(16 * 16 * 4);
    glBindTexture(GL_TEXTURE_2D, color->getId());
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, texels.data());
    EXPECT_EQ((std::vector<float>(texels.begin(), texels.begin() + 4)), (std::vector<float>{2.5f, -1.0f, 0.25f, 1.0f}));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(OGLFrameBufferTest, IncompleteFrameBufferIsReportedKeptAndBindingRestored)
{
    const auto color = colorTexture(16, 16);
    // A colour texture put in the depth slot; sizes match, so the failure comes from GL's
    // completeness check rather than the size check.
    const auto colorAsDepth = colorTexture(16, 16);
    ConsoleCapture console;
    const OGLFrameBuffer target(*color, *colorAsDepth);
    EXPECT_NE(target.getId(), 0u);
    EXPECT_EQ(console.lines(), std::vector<std::string>{"Error: Framebuffer incomplete."});
    EXPECT_EQ(boundFrameBuffer(), 0u);
}
