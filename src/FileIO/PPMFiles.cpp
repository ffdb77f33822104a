/*
 * Writes and reads binary PPM images through RGBImage buffers whose rows run bottom-up, so both
 * directions walk rows from the last to the first. Reading loads the whole file through FileBytes
 * and parses it from a memory stream. It checks the header numbers, then checks the remaining
 * length before allocating. Each failure goes through fail, which prints one console line and
 * returns false.
 */
#include "FileIO/PPMFiles.h"

#include "FileIO/FileBytes.h"
#include "gui/console/ConsoleLog.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

constexpr int maxValue = 255;

// The deleter lets File close the handle on every early return; writePPM releases it instead so it
// can see fclose's result.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// A non-negative decimal header number after optional whitespace; false on anything else.
bool headerNumber(std::FILE* file, long& value)
{
    int c = std::fgetc(file);
    while (c != EOF && std::isspace(c))
        c = std::fgetc(file);
    if (c == EOF || !std::isdigit(c))
        return false;
    value = 0;
    for (; c != EOF && std::isdigit(c); c = std::fgetc(file)) {
        value = value * 10 + (c - '0');
        // Stopping once the value passes ten times maxPPMDimension keeps long from overflowing on
        // a long run of digits, e.g. "400000" stops at 400000 > 327680; the exact range check
        // comes later in readPPM.
        if (value > maxPPMDimension * 10L)
            return false;
    }
    // The byte after the number must be whitespace; it is consumed, as the format asks after maxval.
    return c != EOF && std::isspace(c);
}

bool fail(const std::string& path, const char* what)
{
    consoleError("%s: %s", path.c_str(), what);
    return false;
}

} // namespace

bool writePPM(const RGBImage& image, const std::string& path)
{
    if (!image.isComplete())
        return fail(path, "the image to write has no pixels or not as many as its size");
    File file(std::fopen(path.c_str(), "wb"));
    if (!file)
        return fail(path, "cannot create the file");
    // fprintf returns a negative count on error, so a positive result marks the header as written;
    // the row loop then stops at the first short write.
    bool written = std::fprintf(file.get(), "P6\n%i %i\n%i\n", image.width, image.height, maxValue) > 0;
    for (int row = image.height - 1; row >= 0 && written; --row)
        written = std::fwrite(image.pixels.data() + row * image.rowBytes(), 1, image.rowBytes(), file.get()) ==
                  image.rowBytes();
    // The handle is released into fclose here so that a failed close, which can report unflushed
    // data, counts as a failed write.
    if (std::fclose(file.release()) != 0 || !written)
        return fail(path, "could not write the whole image");
    return true;
}

bool readPPM(RGBImage& image, const std::string& path)
{
    const FileBytes contents(path.c_str());
    if (!contents.report())
        return false;
    const auto file = memoryStream(contents.bytes());
    if (!file)
        return fail(path, std::strerror(errno));
    char magic[2] = {0, 0};
    if (std::fread(magic, 1, 2, file.get()) != 2 || magic[0] != 'P' || magic[1] != '6')
        return fail(path, "not a binary PPM file (magic \"P6\" expected)");
    long width = 0, height = 0, maximum = 0;
    if (!headerNumber(file.get(), width) || !headerNumber(file.get(), height) ||
        !headerNumber(file.get(), maximum))
        return fail(path, "malformed PPM header: width, height and maximum value expected as decimal numbers, without comment lines");
    if (maximum != maxValue)
        return fail(path, "only PPM files with maximum value 255 are read");
    if (width < 1 || height < 1 || width > maxPPMDimension || height > maxPPMDimension)
        return fail(path, "image size out of range");

    // The file must hold every pixel before a buffer of that size is allocated.
    RGBImage read;
    read.width = static_cast<int>(width);
    read.height = static_cast<int>(height);
    const size_t dataBytes = read.rowBytes() * static_cast<size_t>(height);
    const long dataStart = std::ftell(file.get());
    // A failing ftell or fseek yields -1, which makes the length check below refuse the file.
    const long fileEnd = std::fseek(file.get(), 0, SEEK_END) == 0 ? std::ftell(file.get()) : -1;
    if (dataStart < 0 || fileEnd < dataStart || static_cast<size_t>(fileEnd - dataStart) < dataBytes ||
        std::fseek(file.get(), dataStart, SEEK_SET) != 0)
        return fail(path, "the file ends before all pixels of its header's size");
    read.pixels.resize(dataBytes);
    for (int row = read.height - 1; row >= 0; --row) {
        if (std::fread(read.pixels.data() + row * read.rowBytes(), 1, read.rowBytes(), file.get()) != read.rowBytes())
            return fail(path, "the file ends before all pixels of its header's size");
    }
    // The image is built in a local and moved in only after every row is read, which leaves the
    // caller's image unchanged on failure.
    image = std::move(read);
    return true;
}
