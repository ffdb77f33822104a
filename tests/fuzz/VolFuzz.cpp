// The ".vol" reader on any header and texel bytes: the input's first 280 bytes open the 4096-byte
// header (the rest of it zero) and the remaining bytes follow as texels, so that small inputs reach
// every check. A failed read prints one error line and leaves size and texels as they were,
// allocating nothing beyond the file's length (libFuzzer's malloc limit stops a run that asks for
// more); a successful one holds the size³·3 texels the file holds after its header.

#include "FuzzSupport.h"
#include "QuonOGL/src/OGLOutput.h"
#include "QuonOGL/src/OGLTexture3D.h"

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

namespace {
constexpr size_t headerBytes = 4096;
constexpr size_t readHeaderBytes = 280;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::string bytes = input.substr(0, readHeaderBytes);
    const size_t texelBytes = size > readHeaderBytes ? size - readHeaderBytes : 0;
    if (size >= readHeaderBytes)
        bytes += std::string(headerBytes - readHeaderBytes, '\0') + input.substr(readHeaderBytes);
    const std::string path = writeFuzzFile("input.vol", bytes);

    oglErrorHook = consolePrintLine;
    oglOutputEnabled = true;
    FuzzConsole console;
    int edge = 5;
    std::vector<unsigned char> texels(1, 7);
    if (!readVolumeFile(path, INT_MAX, edge, texels)) {
        FUZZ_CHECK(console.errorLines() == 1);
        FUZZ_CHECK(edge == 5 && texels == std::vector<unsigned char>(1, 7));
        return 0;
    }
    FUZZ_CHECK(edge >= 1);
    FUZZ_CHECK(texels.size() == static_cast<size_t>(edge) * edge * edge * 3);
    FUZZ_CHECK(texels.size() <= texelBytes);
    FUZZ_CHECK(std::equal(texels.begin(), texels.end(), data + readHeaderBytes));
    return 0;
}
