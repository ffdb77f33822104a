// The view-file reader on any bytes. A refused file prints exactly one line, naming the file, and
// leaves the record as it was; an accepted one holds finite values that write, reopen within the
// format's six decimals, and from then on write and reopen unchanged.

#include "FileIO/ViewFile.h"
#include "FuzzSupport.h"

#include <cmath>

namespace {

bool finite(const ViewFileRecord& r)
{
    bool all = std::isfinite(r.spare) && std::isfinite(r.zoom);
    for (double x : r.translation)
        all = all && std::isfinite(x);
    for (float x : r.pointer)
        all = all && std::isfinite(x);
    for (float x : r.rotation)
        all = all && std::isfinite(x);
    return all;
}

// Six decimals written; a float read back is also rounded to single precision.
bool close(double a, double b)
{
    return std::abs(a - b) <= 5e-7 + 1e-6 * std::abs(a);
}

bool closeRecords(const ViewFileRecord& a, const ViewFileRecord& b)
{
    bool all = close(a.spare, b.spare) && close(a.zoom, b.zoom);
    for (int i = 0; i < 3; ++i)
        all = all && close(a.translation[i], b.translation[i]);
    for (int i = 0; i < 2; ++i)
        all = all && close(a.pointer[i], b.pointer[i]);
    for (int i = 0; i < 16; ++i)
        all = all && close(a.rotation[i], b.rotation[i]);
    return all;
}

bool sameRecords(const ViewFileRecord& a, const ViewFileRecord& b)
{
    return a.spare == b.spare && a.zoom == b.zoom && a.translation == b.translation && a.pointer == b.pointer &&
           a.rotation == b.rotation;
}

// Writes the record and reads it back into out, which must succeed.
void reopen(const ViewFileRecord& record, const char* name, ViewFileRecord& out)
{
    const std::string path = fuzzFilePath(name);
    FUZZ_CHECK(writeViewFile(path.c_str(), record));
    FUZZ_CHECK(readViewFile(path.c_str(), out));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = writeFuzzFile("input.trans", std::string(reinterpret_cast<const char*>(data), size));
    ViewFileRecord record;
    record.zoom = 0.5;
    record.rotation[5] = 0.25f;
    const ViewFileRecord sentinel = record;
    FuzzConsole console;
    if (!readViewFile(path.c_str(), record)) {
        FUZZ_CHECK(console.lineCount() == 1 && console.errorLines() == 1 && console.contains(path));
        FUZZ_CHECK(sameRecords(record, sentinel));
        return 0;
    }
    FUZZ_CHECK(finite(record));
    ViewFileRecord saved, savedAgain;
    reopen(record, "saved.trans", saved);
    FUZZ_CHECK(closeRecords(record, saved));
    reopen(saved, "saved-again.trans", savedAgain);
    FUZZ_CHECK(sameRecords(saved, savedAgain));
    return 0;
}
