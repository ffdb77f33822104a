/*
 * Builds a texture of a 2D target either from pixels in memory or from a PPM file read into
 * memory; both paths end in create, which records the size and target, sets sampling and uploads
 * level 0.
 */
#include "QuonOGL/src/OGLTexture.h"

#include "FileIO/FilePaths.h"
#include "FileIO/PPMFiles.h"
#include "QuonOGL/src/OGLOutput.h"
#include "QuonOGL/src/TextureUpload.h"

OGLTexture::OGLTexture(int width, int height, const void* data, GLint internalFormat, GLenum format, GLenum type,
                       GLint minFilter, GLint magFilter, GLenum target, GLint wrapS, GLint wrapT)
{
    create(width, height, data, internalFormat, format, type, minFilter, magFilter, target, wrapS, wrapT);
    OGL_CHECK_ERRORS();
}

OGLTexture::OGLTexture(const std::string& path, GLint minFilter, GLint magFilter, GLint wrapS, GLint wrapT)
{
    RGBImage image;
    // The extension is checked first, so readPPM runs only on ".ppm" paths; its pixels are sent as
    // GL_RGB unsigned bytes.
    if (fileNameExtension(path) == ".ppm" && readPPM(image, path))
        create(image.width, image.height, image.pixels.data(), GL_RGB, GL_RGB, GL_UNSIGNED_BYTE, minFilter,
               magFilter, GL_TEXTURE_2D, wrapS, wrapT);
    OGL_CHECK_ERRORS();
}

OGLTexture::~OGLTexture()
{
    if (texture_)
        glDeleteTextures(1, &texture_);
}

void OGLTexture::create(int width, int height, const void* data, GLint internalFormat, GLenum format, GLenum type,
                        GLint minFilter, GLint magFilter, GLenum target, GLint wrapS, GLint wrapT)
{
    width_ = width;
    height_ = height;
    target_ = target;
    bindWithSampling(texture_, target, minFilter, magFilter, wrapS, wrapT);
    {
        // The TightUnpacking object is held only for the duration of this upload.
        const TightUnpacking tight;
        glTexImage2D(target, 0, internalFormat, width, height, 0, format, type, data);
    }
    // Unbinding leaves the target with no texture bound once creation is done.
    glBindTexture(target, 0);
}
