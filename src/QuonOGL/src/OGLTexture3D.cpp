/*
 * Reads a volume file whole, checks its header field by field and copies out the texels, then
 * uploads them as one RGB 3D texture whose edge the current GL limit allows.
 */
#include "QuonOGL/src/OGLTexture3D.h"

#include "FileIO/FileBytes.h"
#include "FileIO/FilePaths.h"
#include "QuonOGL/src/OGLOutput.h"
#include "QuonOGL/src/OGLTexture.h"
#include "QuonOGL/src/TextureUpload.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

constexpr size_t volHeaderBytes = 4096;
constexpr int volVersion = 4;
constexpr int volChannels = 3; // uploaded as GL_RGB
constexpr size_t versionOffset = 4;
constexpr size_t sizeOffset = 268;
constexpr size_t channelsOffset = 272;
constexpr size_t bytesPerChannelOffset = 276;

// Assembles four bytes least significant first, whatever the host byte order: the bytes 04 00 00
// 00 give 4.
int32_t littleEndianInt(const std::array<unsigned char, volHeaderBytes>& header, size_t offset)
{
    const uint32_t value = uint32_t(header[offset]) | uint32_t(header[offset + 1]) << 8 |
                           uint32_t(header[offset + 2]) << 16 | uint32_t(header[offset + 3]) << 24;
    return static_cast<int32_t>(value);
}

} // namespace

bool readVolumeFile(const std::string& path, int maxEdge, int& size, std::vector<unsigned char>& texels)
{
    const FileBytes file(path.c_str());
    if (!file.whole()) {
        oglPrintError("ERROR: %s", file.failure().c_str());
        return false;
    }
    const std::string_view bytes = file.bytes();
    if (bytes.size() < volHeaderBytes) {
        oglPrintError("ERROR: bad header: the file is shorter than its %zu-byte header", volHeaderBytes);
        return false;
    }
    // Copying the first 4096 bytes into a fixed array keeps every header read within bounds.
    std::array<unsigned char, volHeaderBytes> header{};
    std::memcpy(header.data(), bytes.data(), header.size());
    // The checks run in a fixed order and stop at the first failure: magic, version, bytes per
    // channel, channels, then edge.
    if (header[0] != 'V' || header[1] != 'O' || header[2] != 'L' || header[3] != 'U') {
        oglPrintError("ERROR: bad header: invalid magic");
        return false;
    }
    if (littleEndianInt(header, versionOffset) != volVersion) {
        oglPrintError("ERROR: bad header: version != 4");
        return false;
    }
    if (littleEndianInt(header, bytesPerChannelOffset) != 1) {
        oglPrintError("ERROR: bad header: only byte textures supported");
        return false;
    }
    if (littleEndianInt(header, channelsOffset) != volChannels) {
        oglPrintError("ERROR: bad header: only RGB textures (3 channels) supported");
        return false;
    }
    const int32_t edge = littleEndianInt(header, sizeOffset);
    if (edge < 1 || edge > maxEdge) {
        oglPrintError("ERROR: bad header: size %d outside 1 to %d", edge, maxEdge);
        return false;
    }
    // The header's size is checked against the file's length before anything is allocated (by
    // division, which cannot overflow).
    const size_t edgeBytes = static_cast<size_t>(edge);
    // Floor division makes this true exactly when the data after the header is shorter than
    // 3·edge³ bytes. For edge 64, 786432 bytes give 262144, 4096 and then 64, which passes; one
    // byte fewer gives 63 and fails. Bytes past the texels are ignored.
    if ((bytes.size() - volHeaderBytes) / volChannels / edgeBytes / edgeBytes < edgeBytes) {
        oglPrintError("ERROR: the file ends before its %d^3 texels", edge);
        return false;
    }
    const size_t count = edgeBytes * edgeBytes * edgeBytes * volChannels;
    const unsigned char* first = reinterpret_cast<const unsigned char*>(bytes.data()) + volHeaderBytes;
    texels.assign(first, first + count);
    // size and texels change only here, after every check has passed.
    size = edge;
    return true;
}

OGLTexture3D::OGLTexture3D(const std::string& path, GLint minFilter, GLint magFilter, GLint wrapS, GLint wrapT,
                           GLint wrapR)
{
    if (fileNameExtension(path) == ".vol") {
        // Asks the current context for its largest 3D edge, so a volume GL cannot hold is rejected
        // before its texels are copied.
        GLint maxEdge = 0;
        glGetIntegerv(GL_MAX_3D_TEXTURE_SIZE, &maxEdge);
        int size = 0;
        std::vector<unsigned char> texels;
        if (readVolumeFile(path, maxEdge, size, texels))
            create(size, size, size, texels.data(), GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE, minFilter, magFilter,
                   GL_TEXTURE_3D, wrapS, wrapT, wrapR);
    }
    OGL_CHECK_ERRORS();
}

OGLTexture3D::~OGLTexture3D()
{
    if (texture_)
        glDeleteTextures(1, &texture_);
}

void OGLTexture3D::create(int width, int height, int depth, const void* data, GLint internalFormat, GLenum format,
                          GLenum type, GLint minFilter, GLint magFilter, GLenum target, GLint wrapS, GLint wrapT,
                          GLint wrapR)
{
    width_ = width;
    height_ = height;
    depth_ = depth;
    bindWithSampling(texture_, target, minFilter, magFilter, wrapS, wrapT);
    // The R wrap mode is set separately because bindWithSampling takes only the S and T modes.
    glTexParameteri(target, GL_TEXTURE_WRAP_R, wrapR);
    {
        const TightUnpacking tight;
        glTexImage3D(target, 0, internalFormat, width, height, depth, 0, format, type, data);
    }
    // Unbound afterwards so the 3D target is left with no texture bound.
    glBindTexture(target, 0);
}
