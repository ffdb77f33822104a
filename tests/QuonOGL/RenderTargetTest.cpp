/*
 * Tests RenderTarget, a frame buffer with colour textures and either a depth texture or a shared
 * depth render buffer, whose GL objects are made lazily: construction and resize only record the
 * size, while bind or the object accessors make the objects. The texels and filled helpers read a
 * texture back as RGBA bytes and build the expected uniform fill. The tests cover lazy allocation,
 * resizes that keep or drop the objects, deletion on release and destruction, attachment order, a
 * shared depth render buffer, and making objects without disturbing the active texture binding.
 */
#include "OGLOutputHooks.h"
#include "QuonOGL/src/OGLRenderBuffer.h"
#include "QuonOGL/src/RenderTarget.h"
#include "support/ConsoleCapture.h"
#include "support/GLTestContext.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace {

// Byte RGBA colour texels and float depth, both nearest-filtered and clamped to the edge.
const TargetTexture rgba8{GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, GL_NEAREST, GL_CLAMP_TO_EDGE};
const TargetTexture floatDepth{GL_DEPTH_COMPONENT, GL_DEPTH_COMPONENT, GL_FLOAT, GL_NEAREST, GL_CLAMP_TO_EDGE};

std::vector<unsigned char> texels(const OGLTexture& texture)
{
    // width × height × 4 bytes, computed in size_t.
    std::vector<unsigned char> rgba(static_cast<size_t>(texture.width()) * texture.height() * 4);
    glBindTexture(texture.target(), texture.getId());
    // Reads the texture back as RGBA bytes whatever its own format.
    glGetTexImage(texture.target(), 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glBindTexture(texture.target(), 0);
    return rgba;
}

std::vector<unsigned char> filled(const OGLTexture& texture, std::vector<unsigned char> pixel)
{
    std::vector<unsigned char> rgba;
    // Repeats one pixel's bytes once per texel.
    for (int i = 0; i < texture.width() * texture.height(); ++i)
        rgba.insert(rgba.end(), pixel.begin(), pixel.end());
    return rgba;
}

} // namespace

class RenderTargetTest : public GLTest {
protected:
    // Hooks are installed for every test in the fixture.
    OGLOutputHooks hooks;
};

TEST_F(RenderTargetTest, GLObjectsAreMadeAtTheFirstUseAndFollowTheSize)
{
    RenderTarget target(8, 4, {rgba8}, floatDepth);
    EXPECT_FALSE(target.allocated());
    EXPECT_EQ(target.width(), 8);
    // A size given before any use still makes nothing.
    target.resize(6, 3);
    EXPECT_FALSE(target.allocated());

    ConsoleCapture console;
    // bind makes the objects at 6 × 3 and sets the viewport to that size.
    target.bind();
    EXPECT_TRUE(target.allocated());
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 6);
    EXPECT_EQ(viewport[3], 3);
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    target.unbind();
    // The green clear covers every texel of the colour texture.
    EXPECT_EQ(texels(target.colorTexture()), filled(target.colorTexture(), {0, 255, 0, 255}));
    // The depth texture follows the resized height as well.
    EXPECT_EQ(target.depthTexture().height(), 3);
    EXPECT_TRUE(console.lines().empty()) << console.text();

    // The same size keeps the objects and what was drawn; another drops them until the next use.
    const GLuint frameBuffer = target.frameBuffer().getId();
    // The same size keeps the frame buffer id and the cleared content.
    target.resize(6, 3);
    EXPECT_EQ(target.frameBuffer().getId(), frameBuffer);
    EXPECT_EQ(texels(target.colorTexture()), filled(target.colorTexture(), {0, 255, 0, 255}));
    const GLuint color = target.colorTexture().getId();
    // A new size deletes the frame buffer and textures; the accessor calls made after the checks
    // report 5 × 2.
    target.resize(5, 2);
    EXPECT_FALSE(target.allocated());
    EXPECT_FALSE(glIsFramebuffer(frameBuffer));
    EXPECT_FALSE(glIsTexture(color));
    EXPECT_EQ(target.colorTexture().width(), 5);
    EXPECT_EQ(target.depthTexture().height(), 2);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(RenderTargetTest, ReleaseAndDestructionDeleteTheFrameBufferWithItsTextures)
{
    GLuint frameBuffer = 0, color = 0, depth = 0;
    {
        RenderTarget target(4, 4, {rgba8}, floatDepth);
        frameBuffer = target.frameBuffer().getId();
        color = target.colorTexture().getId();
        depth = target.depthTexture().getId();
        // Deletes the frame buffer and both textures.
        target.release();
        for (const GLuint name : {color, depth})
            EXPECT_FALSE(glIsTexture(name)) << name;
        EXPECT_FALSE(glIsFramebuffer(frameBuffer));
        // Used again, then destroyed.
        frameBuffer = target.frameBuffer().getId();
        color = target.colorTexture().getId();
        depth = target.depthTexture().getId();
        EXPECT_TRUE(glIsFramebuffer(frameBuffer));
    }
    // Destruction deletes this second set as well.
    for (const GLuint name : {color, depth})
        EXPECT_FALSE(glIsTexture(name)) << name;
    EXPECT_FALSE(glIsFramebuffer(frameBuffer));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(RenderTargetTest, ColourTexturesAreAttachedInOrder)
{
    // Three colour textures and no depth.
    RenderTarget target(4, 4, {rgba8, rgba8, rgba8}, std::nullopt);
    ConsoleCapture console;
    const std::vector<unsigned char> colours[3] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}};
    target.bind();
    for (int i = 0; i < 3; ++i) {
        // Clears each colour attachment on its own with its own colour.
        glDrawBuffer(GL_COLOR_ATTACHMENT0 + i);
        glClearColor(colours[i][0] / 255.0f, colours[i][1] / 255.0f, colours[i][2] / 255.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    // Restores the first attachment as the draw buffer before unbinding.
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
    target.unbind();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(texels(target.colorTexture(i)), filled(target.colorTexture(i), colours[i])) << i;
    EXPECT_TRUE(console.lines().empty()) << console.text();
    // Without a depth texture, depthTexture throws std::logic_error.
    EXPECT_THROW(target.depthTexture(), std::logic_error);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(RenderTargetTest, TargetsShareTheOwnersDepthRenderBuffer)
{
    // Owned by the test and passed to both targets.
    const OGLRenderBuffer depth(8, 8, GL_DEPTH_COMPONENT);
    // Each target gets one TargetTexture rather than a list.
    RenderTarget first(8, 8, rgba8, depth), second(8, 8, rgba8, depth);
    ConsoleCapture console;
    for (RenderTarget* target : {&first, &second}) {
        target->bind();
        GLint attached = 0;
        glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT,
                                              GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &attached);
        // Both frame buffers name the same render buffer as their depth attachment.
        EXPECT_EQ(static_cast<GLuint>(attached), depth.getId());
        target->unbind();
    }
    EXPECT_TRUE(console.lines().empty()) << console.text();
    // A depth render buffer is not a depth texture, so the accessor throws.
    EXPECT_THROW(first.depthTexture(), std::logic_error);
}

TEST_F(RenderTargetTest, MadeInTheMiddleOfAPassItLeavesTheActiveTextureBound)
{
    const OGLTexture bound(2, 2, nullptr, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, GL_NEAREST, GL_NEAREST, GL_TEXTURE_2D,
                           GL_REPEAT, GL_REPEAT);
    // A texture is bound on unit 1 before the target makes its own.
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, bound.getId());
    RenderTarget target(4, 4, {rgba8}, floatDepth);
    // The accessor makes the target's colour texture here.
    const GLuint made = target.colorTexture().getId();
    EXPECT_NE(made, bound.getId());
    GLint stillBound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &stillBound);
    // Unit 1 still holds the texture bound before.
    EXPECT_EQ(stillBound, static_cast<GLint>(bound.getId()));
    // Unbinds and returns to unit 0, the default unit.
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
}
