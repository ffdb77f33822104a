// The PPM reader on any bytes. A failed read prints one error line naming the file and leaves the
// image as it was; a successful one gives a complete image of at most the largest size, which
// writePPM writes and readPPM reads back unchanged.

#include "FileIO/PPMFiles.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = writeFuzzFile("input.ppm", std::string(reinterpret_cast<const char*>(data), size));
    const RGBImage before{1, 1, {7, 8, 9}};
    RGBImage image = before;
    FuzzConsole console;
    if (!readPPM(image, path)) {
        FUZZ_CHECK(console.errorLines() == 1 && console.contains(path));
        FUZZ_CHECK(image.width == before.width && image.height == before.height && image.pixels == before.pixels);
        return 0;
    }
    FUZZ_CHECK(image.isComplete());
    FUZZ_CHECK(image.width <= maxPPMDimension && image.height <= maxPPMDimension);
    const std::string written = fuzzFilePath("written.ppm");
    FUZZ_CHECK(writePPM(image, written));
    RGBImage back;
    FUZZ_CHECK(readPPM(back, written));
    FUZZ_CHECK(back.width == image.width && back.height == image.height && back.pixels == image.pixels);
    return 0;
}
