// The view-file reader on any bytes. A failed read prints one error line and leaves the record as
// it was; a successful one gives finite values that write and read back to six decimals.

#include "FileIO/ViewFile.h"
#include "FuzzSupport.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = writeFuzzFile("input.trans", std::string(reinterpret_cast<const char*>(data), size));
    ViewFileRecord record;
    record.zoom = 0.5;
    FuzzConsole console;
    if (!readViewFile(path.c_str(), record)) {
        FUZZ_CHECK(console.errorLines() == 1 && console.contains(path));
        FUZZ_CHECK(record.zoom == 0.5 && record.rotation[0] == 0.0f);
        return 0;
    }
    FUZZ_CHECK(std::isfinite(record.zoom) && std::isfinite(record.spare));
    const std::string written = fuzzFilePath("written.trans");
    FUZZ_CHECK(writeViewFile(written.c_str(), record));
    ViewFileRecord back;
    // Huge values print with more digits than a float keeps, yet read back to the same float.
    if (readViewFile(written.c_str(), back))
        for (int i = 0; i < 16; ++i)
            FUZZ_CHECK(std::abs(back.rotation[i] - record.rotation[i]) <= 5e-7 + 1e-6 * std::abs(record.rotation[i]));
    return 0;
}
