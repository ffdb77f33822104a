/*
 * Reads and writes the eight-line view file. Reading parses each line through TextLineReader into
 * local doubles, and copies them into the record only after every line has been read. Writing
 * prints the same fields with %f through writeText.
 */
#include "FileIO/ViewFile.h"

#include "FileIO/TextLines.h"

bool readViewFile(const char* path, ViewFileRecord& record)
{
    TextLineReader in(path);
    if (!in.whole())
        return false;
    // Doubles keep the full value read; the single-precision members are read as such, so a value
    // beyond their range is refused rather than becoming infinite, which no file could hold.
    double spare, zoom, translation[3], pointer[2], rotation[16];
    if (!in.numberLine(1, Precision::full, &spare) || !in.numberLine(1, Precision::full, &zoom) ||
        !in.numberLine(3, Precision::full, translation) || !in.numberLine(2, Precision::single, pointer))
        return false;
    // Each line holds one column, read into the next group of four, which keeps the array
    // column-major as the writer emits it.
    for (int column = 0; column < 4; ++column)
        if (!in.numberLine(4, Precision::single, rotation + 4 * column))
            return false;
    record.spare = spare;
    record.zoom = zoom;
    for (int i = 0; i < 3; ++i)
        record.translation[i] = translation[i];
    for (int i = 0; i < 2; ++i)
        record.pointer[i] = static_cast<float>(pointer[i]);
    for (int i = 0; i < 16; ++i)
        record.rotation[i] = static_cast<float>(rotation[i]);
    return true;
}

bool writeViewFile(const char* path, const ViewFileRecord& record)
{
    return writeText(path, [&](std::FILE* f) {
        // Spare and zoom get a line each, so the output has the eight lines the reader expects:
        // two scalars, the translation, the pointer and four rotation columns.
        std::fprintf(f, "%f\n%f\n", record.spare, record.zoom);
        std::fprintf(f, "%f %f %f\n", record.translation[0], record.translation[1], record.translation[2]);
        std::fprintf(f, "%f %f\n", record.pointer[0], record.pointer[1]);
        for (int c = 0; c < 4; ++c)
            std::fprintf(f, "%f %f %f %f\n", record.rotation[4 * c], record.rotation[4 * c + 1],
                         record.rotation[4 * c + 2], record.rotation[4 * c + 3]);
    });
}
