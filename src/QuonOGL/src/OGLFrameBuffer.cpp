/*
 * Builds a frame buffer object from caller-owned textures or a render buffer, then binds and
 * unbinds it as nested brackets. The static current_ records the library's binding: construction
 * rebinds it when done, bind saves it into previous_ and pushes boundState, and unbind pops that
 * state and rebinds the saved buffer, so each bind needs one unbind.
 */
#include "QuonOGL/src/OGLFrameBuffer.h"

#include "QuonOGL/src/OGLOutput.h"
#include "QuonOGL/src/OGLRenderBuffer.h"
#include "QuonOGL/src/OGLTexture.h"

namespace {

// The state a pass into a frame buffer may change and its caller expects back.
constexpr GLbitfield boundState =
    GL_VIEWPORT_BIT | GL_DEPTH_BUFFER_BIT | GL_ACCUM_BUFFER_BIT | GL_FOG_BIT | GL_PIXEL_MODE_BIT | GL_POINT_BIT;

} // namespace

GLuint OGLFrameBuffer::current_ = 0;

OGLFrameBuffer::OGLFrameBuffer(const OGLTexture& color, const OGLTexture& depth) : OGLFrameBuffer({&color}, &depth)
{
}

OGLFrameBuffer::OGLFrameBuffer(const OGLTexture& color, const OGLRenderBuffer& depth)
    : width_(color.width()), height_(color.height())
{
    build(depth.width(), depth.height(),
          [&] { glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth.getId()); },
          {&color});
}

// colors must not be empty: its front sets the size every attachment is checked against.
OGLFrameBuffer::OGLFrameBuffer(const std::vector<const OGLTexture*>& colors, const OGLTexture* depth)
    : width_(colors.front()->width()), height_(colors.front()->height())
{
    for (const OGLTexture* color : colors)
        if (color->width() != width_ || color->height() != height_) {
            oglPrintError("Error: Framebuffer attachments must have the same dimensions.");
            // Returning here leaves frameBuffer_ 0, as a depth size mismatch in build does.
            return;
        }
    // Without a depth texture the frame buffer's own size is passed, so the depth check in build
    // always passes.
    build(depth ? depth->width() : width_, depth ? depth->height() : height_,
          [depth] {
              if (depth)
                  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, depth->target(), depth->getId(), 0);
          },
          colors);
}

template <typename AttachDepth>
void OGLFrameBuffer::build(int depthWidth, int depthHeight, AttachDepth attachDepth,
                           const std::vector<const OGLTexture*>& colors)
{
    if (depthWidth != width_ || depthHeight != height_) {
        oglPrintError("Error: Framebuffer attachments must have the same dimensions.");
        return;
    }
    glGenFramebuffers(1, &frameBuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, frameBuffer_);
    OGL_CHECK_ERRORS();
    attachDepth();
    OGL_CHECK_ERRORS();
    for (size_t i = 0; i < colors.size(); ++i)
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(i), colors[i]->target(),
                               colors[i]->getId(), 0);
    OGL_CHECK_ERRORS();
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status == GL_FRAMEBUFFER_UNSUPPORTED)
        oglPrintError("Error: Framebuffers unsupported.");
    else if (status != GL_FRAMEBUFFER_COMPLETE)
        oglPrintError("Error: Framebuffer incomplete.");
    // Rebinding current_ rather than 0 leaves a frame buffer bound by the library still bound.
    glBindFramebuffer(GL_FRAMEBUFFER, current_);
}

OGLFrameBuffer::~OGLFrameBuffer()
{
    if (frameBuffer_)
        glDeleteFramebuffers(1, &frameBuffer_);
}

void OGLFrameBuffer::bind()
{
    previous_ = current_;
    current_ = frameBuffer_;
    glBindFramebuffer(GL_FRAMEBUFFER, frameBuffer_);
    // The attribute push follows the bind and the viewport call follows the push, so unbind's pop
    // restores the caller's viewport.
    glPushAttrib(boundState);
    glViewport(0, 0, width_, height_);
}

void OGLFrameBuffer::unbind()
{
    current_ = previous_;
    glPopAttrib();
    glBindFramebuffer(GL_FRAMEBUFFER, current_);
}
