/*
 * Allocates render buffer storage at construction and deletes it at destruction; the render buffer
 * binding is reset to 0 afterwards.
 */
#include "QuonOGL/src/OGLRenderBuffer.h"

#include "QuonOGL/src/OGLOutput.h"

OGLRenderBuffer::OGLRenderBuffer(int width, int height, GLenum internalFormat) : width_(width), height_(height)
{
    glGenRenderbuffers(1, &renderBuffer_);
    glBindRenderbuffer(GL_RENDERBUFFER, renderBuffer_);
    glRenderbufferStorage(GL_RENDERBUFFER, internalFormat, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    OGL_CHECK_ERRORS();
}

OGLRenderBuffer::~OGLRenderBuffer()
{
    glDeleteRenderbuffers(1, &renderBuffer_);
}
