/*
 * Checks writePPM and readPPM on binary P6 images with maximum value 255. The pixel buffer holds
 * rows bottom first, so writing emits the top row first and reading flips it back. A failed read
 * prints one error line naming the path and leaves the image unchanged. A failed write prints one
 * line too, when the folder is missing or the buffer does not match width × height × 3.
 */
#include "FileIO/PPMFiles.h"
#include "support/ConsoleCapture.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace {

std::string fileBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    // Reads in binary mode, so no newline translation alters the pixel bytes.
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// 2 × 2: the first (lowest) buffer row red, red; the second blue, blue.
RGBImage redBelowBlue()
{
    // The buffer holds width, height and 12 bytes: 2 × 2 pixels of three channels, lowest row
    // first.
    return {2, 2, {255, 0, 0, 255, 0, 0, 0, 0, 255, 0, 0, 255}};
}

} // namespace

TEST(PPMFiles, RowsAreWrittenTopFirstAndReadBackBottomUp)
{
    TempFolder folder;
    const std::string path = folder.path("image.ppm");
    ASSERT_TRUE(writePPM(redBelowBlue(), path));
    // The strings are built with an explicit length of 6 because they contain NUL bytes. The blue
    // row comes first in the file since it is the top one.
    const std::string blueRow("\0\0\xff\0\0\xff", 6), redRow("\xff\0\0\xff\0\0", 6);
    EXPECT_EQ(fileBytes(path), "P6\n2 2\n255\n" + blueRow + redRow);

    RGBImage read;
    ASSERT_TRUE(readPPM(read, path));
    EXPECT_EQ(read.width, 2);
    EXPECT_EQ(read.height, 2);
    EXPECT_EQ(read.pixels, redBelowBlue().pixels);
}

TEST(PPMFiles, HeaderWhitespaceOtherThanTheFormatsIsAccepted)
{
    TempFolder folder;
    // Space, tab and carriage return all separate the header values. After 255 a single whitespace
    // byte ends the header, leaving exactly 3 pixel bytes.
    const std::string path = folder.write("spaced.ppm", "P6 1\t1 \r255\nabc");
    RGBImage read;
    ASSERT_TRUE(readPPM(read, path));
    EXPECT_EQ(read.pixels, (std::vector<unsigned char>{'a', 'b', 'c'}));
}

TEST(PPMFiles, MalformedFilesAreRefusedAndLeaveTheImageAlone)
{
    const std::string pixel("\x01\x02\x03", 3);
    const struct {
        const char* name;
        std::string bytes;
        const char* message;
    } cases[] = {
        {"ascii magic", "P3\n1 1\n255\n1 2 3\n", "not a binary PPM file (magic \"P6\" expected)"},
        {"empty file", "", "not a binary PPM file (magic \"P6\" expected)"},
        {"comment line", "P6\n# made by hand\n1 1\n255\n" + pixel, "malformed PPM header: width, height and maximum value expected as decimal numbers, without comment lines"},
        {"negative width", "P6\n-1 1\n255\n" + pixel, "malformed PPM header: width, height and maximum value expected as decimal numbers, without comment lines"},
        {"sixteen-bit values", "P6\n1 1\n65535\n" + pixel + pixel, "only PPM files with maximum value 255 are read"},
        {"zero height", "P6\n1 0\n255\n", "image size out of range"},
        {"oversize", "P6\n100000 100000\n255\n" + pixel, "image size out of range"},
        {"number overflowing an int", "P6\n99999999999999999999 1\n255\n" + pixel,
         "malformed PPM header: width, height and maximum value expected as decimal numbers, without comment lines"},
        {"just above the largest size", "P6\n32769 1\n255\n" + pixel, "image size out of range"},
        // A header within bounds must not allocate what the file does not hold.
        {"large header, short file", "P6\n30000 30000\n255\n" + pixel,
         "the file ends before all pixels of its header's size"},
        {"one byte short", "P6\n2 1\n255\n" + pixel + "\x04\x05", "the file ends before all pixels of its header's size"},
    };
    TempFolder folder;
    for (const auto& c : cases) {
        const std::string path = folder.write("bad.ppm", c.bytes);
        // The image starts as a 2 × 2 picture, so the checks below see whether a refused read
        // touched its pixels or width.
        RGBImage image = redBelowBlue();
        ConsoleCapture console;
        EXPECT_FALSE(readPPM(image, path)) << c.name;
        EXPECT_EQ(console.lines(), std::vector<std::string>{"ERROR [quonError]: " + path + ": " + c.message}) << c.name;
        EXPECT_EQ(image.pixels, redBelowBlue().pixels) << c.name;
        EXPECT_EQ(image.width, 2) << c.name;
    }
}

TEST(PPMFiles, FilesThatCannotBeOpenedAreReportedAsFailures)
{
    TempFolder folder;
    const std::string missingFolder = folder.path("absent/image.ppm");
    RGBImage image;
    ConsoleCapture console;
    EXPECT_FALSE(readPPM(image, missingFolder));
    EXPECT_FALSE(writePPM(redBelowBlue(), missingFolder));
    // The 2 × 2 image holds 3 bytes where 12 are needed, so the write is refused. The expected
    // console lines follow the order of the three calls.
    EXPECT_FALSE(writePPM(RGBImage{2, 2, {1, 2, 3}}, folder.path("short.ppm")));
    EXPECT_EQ(console.lines(), (std::vector<std::string>{
                                   "ERROR [quonError]: couldn't open " + missingFolder + ": " + std::strerror(ENOENT),
                                   "ERROR [quonError]: " + missingFolder + ": cannot create the file",
                                   "ERROR [quonError]: " + folder.path("short.ppm") +
                                       ": the image to write has no pixels or not as many as its size"}));
}
