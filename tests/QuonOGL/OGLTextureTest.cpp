/*
 * Checks how OGLTexture and OGLTexture3D load files. A .vol file is built from a VolHeader and a
 * counted run of texel bytes, and each bad header or short file must print exactly one console
 * line and leave the texture id at 0. readVolumeFile is also called directly, to show that a
 * refused file leaves its output arguments as they were. Good files are read back with
 * glGetTexImage at a pack alignment of 1 and compared byte for byte, and the extension test loads
 * only lower-case .ppm and .vol names.
 */
#include "QuonOGL/src/OGLTexture.h"
#include "FileIO/PPMFiles.h"
#include "OGLOutputHooks.h"
#include "QuonOGL/src/OGLTexture3D.h"
#include "support/ConsoleCapture.h"
#include "support/GLTestContext.h"
#include "support/TempFolder.h"
#include "support/VolumeFiles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// A ".vol" file of the header followed by dataBytes texel bytes; texel byte i is i mod 251.
std::string volFile(const VolHeader& header, size_t dataBytes)
{
    std::string texels;
    for (size_t i = 0; i < dataBytes; ++i)
        texels.push_back(static_cast<char>(i % 251));
    return volumeFileBytes(header, texels);
}

size_t cubeBytes(int size, int channels)
{
    // Widened to size_t before the products, so the cube of a large edge is not computed in int.
    return static_cast<size_t>(size) * size * size * channels;
}

struct VolCase {
    const char* name;
    VolHeader header;
    size_t dataBytes;
    const char* message; // the start of the one line reported
    size_t cutTo = 0;    // file length when the file is cut short, else 0
};

// Starts from a default header and applies one change through a captureless lambda, which converts
// to this function pointer, so the table rows stay constant initialisers.
VolHeader with(void (*change)(VolHeader&))
{
    VolHeader header;
    change(header);
    return header;
}

// Rows keep a cube of edge 2 with 3 channels (24 bytes) unless the change alters the data size;
// the size rows need no data. The size texts stop at "to ", so the upper bound is not pinned.
// ShortData holds 23 bytes, and ShortHeader cuts the file to 1000 bytes.
const VolCase volCases[] = {
    {"FourthMagicByte", with([](VolHeader& h) { h.magic = "VOLX"; }), cubeBytes(2, 3),
     "ERROR: bad header: invalid magic"},
    {"Version", with([](VolHeader& h) { h.version = 3; }), cubeBytes(2, 3), "ERROR: bad header: version != 4"},
    {"TwoBytesPerChannel", with([](VolHeader& h) { h.bytesPerChannel = 2; }), cubeBytes(2, 3),
     "ERROR: bad header: only byte textures supported"},
    {"FourChannels", with([](VolHeader& h) { h.channels = 4; }), cubeBytes(2, 4),
     "ERROR: bad header: only RGB textures (3 channels) supported"},
    {"NegativeSize", with([](VolHeader& h) { h.size = -8; }), 0, "ERROR: bad header: size -8 outside 1 to "},
    {"HugeSize", with([](VolHeader& h) { h.size = 1 << 20; }), 0, "ERROR: bad header: size 1048576 outside 1 to "},
    {"ShortData", VolHeader{}, cubeBytes(2, 3) - 1, "ERROR: the file ends before its 2^3 texels"},
    {"ShortHeader", VolHeader{}, 0, "ERROR: bad header: the file is shorter than its 4096-byte header", 1000},
};

class VolHeaderCases : public GLTest, public ::testing::WithParamInterface<VolCase> {};

} // namespace

TEST_P(VolHeaderCases, BadFilesAreReportedAndMakeNoTexture)
{
    const VolCase& c = GetParam();
    TempFolder folder;
    std::string bytes = volFile(c.header, c.dataBytes);
    // A cutTo of 0 leaves the file whole.
    if (c.cutTo)
        bytes.resize(c.cutTo);
    const std::string path = folder.write("solid.vol", bytes);
    OGLOutputHooks hooks;
    ConsoleCapture console;
    // Filters and wrap modes play no part; only the refusal path runs.
    const OGLTexture3D texture(path, GL_LINEAR, GL_LINEAR, GL_REPEAT, GL_REPEAT, GL_REPEAT);
    // An id of 0 means no texture was made.
    EXPECT_EQ(texture.getId(), 0u);
    const std::vector<std::string> lines = console.lines();
    ASSERT_EQ(lines.size(), 1u) << console.text();
    // rfind(prefix, 0) returns 0 only when the line starts with the prefix.
    EXPECT_EQ(lines[0].rfind(c.message, 0), 0u) << lines[0];
}

INSTANTIATE_TEST_SUITE_P(OGLTexture3D, VolHeaderCases, ::testing::ValuesIn(volCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A header announcing more texels than the file holds is refused before anything is allocated:
// a 4 KB file used to ask for 25.8 GB, and a size whose cube overflows must not pass either.
TEST(OGLTexture3D, SizeBeyondTheFileIsRefusedBeforeAllocating)
{
    TempFolder folder;
    // Each edge needs far more than 64 bytes: 2048³ × 3 bytes, while the cubes of 1 << 22 (2^66)
    // and INT32_MAX exceed 64 bits, so a check that simply multiplied could wrap around to a small
    // value.
    for (const int32_t edge : {2048, 1 << 22, INT32_MAX}) {
        VolHeader header;
        header.size = edge;
        const std::string path = folder.write("solid.vol", volFile(header, 64));
        OGLOutputHooks hooks;
        ConsoleCapture console;
        // Values that cannot come from the file, so any write to the outputs would show.
        int size = 5;
        std::vector<unsigned char> texels(1, 7);
        // Even with INT32_MAX as the second argument, the expected line for every edge is the
        // length message.
        EXPECT_FALSE(readVolumeFile(path, INT32_MAX, size, texels));
        EXPECT_EQ(size, 5);
        EXPECT_EQ(texels, std::vector<unsigned char>(1, 7));
        const std::vector<std::string> lines = console.lines();
        ASSERT_EQ(lines.size(), 1u) << console.text();
        EXPECT_EQ(lines[0], "ERROR: the file ends before its " + std::to_string(edge) + "^3 texels");
    }
}

class OGLTextureTest : public GLTest {};

TEST_F(OGLTextureTest, VolumeOf64CubedIsUploadedTexelForTexel)
{
    TempFolder folder;
    VolHeader header;
    header.size = 64;
    // 64³ × 3 = 786432 bytes of data after the header.
    const std::string path = folder.write("solid.vol", volFile(header, cubeBytes(64, 3)));
    const OGLTexture3D texture(path, GL_LINEAR, GL_LINEAR, GL_REPEAT, GL_REPEAT, GL_REPEAT);
    ASSERT_NE(texture.getId(), 0u);
    EXPECT_EQ(texture.depth(), 64);
    GLint width = 0, depth = 0, format = 0;
    glBindTexture(GL_TEXTURE_3D, texture.getId());
    glGetTexLevelParameteriv(GL_TEXTURE_3D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_3D, 0, GL_TEXTURE_DEPTH, &depth);
    glGetTexLevelParameteriv(GL_TEXTURE_3D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
    std::vector<unsigned char> texels(cubeBytes(64, 3));
    // Pack alignment 1 makes the readback tightly packed, like the file's data.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_3D, 0, GL_RGB, GL_UNSIGNED_BYTE, texels.data());
    EXPECT_EQ(width, 64);
    EXPECT_EQ(depth, 64);
    EXPECT_EQ(format, GL_RGB8);
    for (size_t i = 0; i < texels.size(); ++i)
        ASSERT_EQ(texels[i], i % 251) << "texel byte " << i;
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(OGLTextureTest, OnlyLowerCaseExtensionsAreLoaded)
{
    TempFolder folder;
    const std::string volume = volFile(VolHeader{}, cubeBytes(2, 3));
    // A 3 × 1 image, 9 bytes.
    RGBImage image{3, 1, {1, 2, 3, 4, 5, 6, 7, 8, 9}};
    // The same bytes under three names; only the suffix differs.
    for (const char* name : {"image.ppm", "image.PPM", "image"})
        writePPM(image, folder.path(name));
    EXPECT_NE(OGLTexture(folder.path("image.ppm"), GL_NEAREST, GL_NEAREST, GL_REPEAT, GL_REPEAT).getId(), 0u);
    EXPECT_EQ(OGLTexture(folder.path("image.PPM"), GL_NEAREST, GL_NEAREST, GL_REPEAT, GL_REPEAT).getId(), 0u);
    EXPECT_EQ(OGLTexture(folder.path("image"), GL_NEAREST, GL_NEAREST, GL_REPEAT, GL_REPEAT).getId(), 0u);
    const auto volumeAt = [&](const char* name) {
        // Writes the same volume bytes under the given name and returns the id of a temporary
        // texture that is destroyed at once.
        return OGLTexture3D(folder.write(name, volume), GL_LINEAR, GL_LINEAR, GL_REPEAT, GL_REPEAT, GL_REPEAT).getId();
    };
    EXPECT_NE(volumeAt("solid.vol"), 0u);
    EXPECT_EQ(volumeAt("solid.VOL"), 0u);
    EXPECT_EQ(volumeAt("solid"), 0u);
}

TEST_F(OGLTextureTest, PPMImageOfOddWidthKeepsItsRows)
{
    // Rows of 3 pixels are 9 bytes, not a multiple of GL's default alignment of 4.
    RGBImage image{3, 2, {}};
    // 3 × 2 pixels × 3 channels = 18 bytes, with values 0 to 170.
    for (int i = 0; i < 18; ++i)
        image.pixels.push_back(static_cast<unsigned char>(10 * i));
    TempFolder folder;
    ASSERT_TRUE(writePPM(image, folder.path("odd.ppm")));
    const OGLTexture texture(folder.path("odd.ppm"), GL_NEAREST, GL_NEAREST, GL_REPEAT, GL_REPEAT);
    ASSERT_NE(texture.getId(), 0u);
    EXPECT_EQ(texture.width(), 3);
    EXPECT_EQ(texture.height(), 2);
    std::vector<unsigned char> texels(image.pixels.size());
    glBindTexture(GL_TEXTURE_2D, texture.getId());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // With pack alignment 1 the readback is 18 bytes; at the default of 4 each row would take 12
    // bytes and overrun the 18-byte vector.
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, texels.data());
    EXPECT_EQ(texels, image.pixels);
}
