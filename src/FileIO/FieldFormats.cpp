#include "FileIO/FieldFormats.h"

#include "FileIO/TextLines.h"
#include "gui/console/ConsoleLog.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <memory>
#include <string>

using QuonMath::Vector3;

namespace {

// A block of numbers with up to 20 significant digits, every number right-aligned to the width
// of the widest, one row per line.
template <size_t columns, class Rows>
void writeAlignedBlock(std::FILE* f, const Rows& rows)
{
    std::vector<std::string> text;
    size_t width = 0;
    for (const auto& row : rows)
        for (size_t c = 0; c < columns; ++c) {
            char buffer[64];
            std::snprintf(buffer, sizeof buffer, "%.20g", row[c]);
            text.emplace_back(buffer);
            width = std::max(width, text.back().size());
        }
    size_t k = 0;
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < columns; ++c, ++k)
            std::fprintf(f, "%*s%s", static_cast<int>(width), text[k].c_str(), c + 1 < columns ? " " : "\n");
}

} // namespace

bool readTens3dArrays(const char* path, std::vector<SymmetricTensor6>& tensors)
{
    TextLineReader in(path);
    if (!in.opened())
        return false;
    int n = 0;
    if (!in.count(n))
        return false;
    std::vector<SymmetricTensor6> read;
    for (int i = 0; i < n; ++i) {
        SymmetricTensor6 t;
        if (!in.numberLine(t.size(), Precision::single, t.data()))
            return false;
        read.push_back(t);
    }
    tensors = std::move(read);
    return true;
}

bool writeTens3dArrays(const char* path, const std::vector<SymmetricTensor6>& tensors)
{
    return writeText(path, [&](std::FILE* f) {
        std::fprintf(f, "%d\n", static_cast<int>(tensors.size()));
        for (const SymmetricTensor6& t : tensors)
            std::fprintf(f, "%f %f %f %f %f %f\n", t[0], t[1], t[2], t[3], t[4], t[5]);
    });
}

bool readLinTens3dArrays(const char* path, LinearFieldRows& rows)
{
    TextLineReader in(path);
    if (!in.opened())
        return false;
    LinearFieldRows read;
    for (TensorComponents5& row : read)
        if (!in.numberLine(row.size(), Precision::single, row.data()))
            return false;
    rows = read;
    return true;
}

bool writeLinTens3dArrays(const char* path, const LinearFieldRows& rows)
{
    return writeText(path, [&](std::FILE* f) {
        for (const TensorComponents5& r : rows)
            std::fprintf(f, " %f \t %f \t %f \t %f \t %f \n", r[0], r[1], r[2], r[3], r[4]);
    });
}

bool readTetFieldArrays(const char* path, TetFieldRecord& record)
{
    TextLineReader in(path);
    if (!in.opened())
        return false;
    // The first word names the content; it is not checked.
    std::vector<std::string> word;
    if (!in.next(word))
        return false;
    TetFieldRecord read;
    for (Vector3& corner : read.corners) {
        double p[3];
        if (!in.numberLine(3, Precision::full, p))
            return false;
        corner = Vector3(p[0], p[1], p[2]);
    }
    for (TensorComponents5& value : read.values)
        if (!in.numberLine(value.size(), Precision::full, value.data()))
            return false;
    record = read;
    return true;
}

bool writeTetFieldArrays(const char* path, const TetFieldRecord& record)
{
    return writeText(path, [&](std::FILE* f) {
        std::fprintf(f, "tet\n");
        std::array<std::array<double, 3>, 4> corners;
        for (size_t i = 0; i < 4; ++i)
            corners[i] = {record.corners[i].x, record.corners[i].y, record.corners[i].z};
        writeAlignedBlock<3>(f, corners);
        writeAlignedBlock<5>(f, record.values);
    });
}

bool readRosyArrays(const char* path, int& order, std::vector<Vector3>& vectors)
{
    TextLineReader in(path);
    if (!in.opened())
        return false;
    std::vector<std::string> header;
    if (!in.next(header))
        return false;
    int n = 0, symmetry = 0;
    if (header.size() != 2)
        return in.fail("expected the vertex count and the symmetry order");
    if (!in.integer(header[0], n) || !in.integer(header[1], symmetry))
        return false;
    if (n < 0)
        return in.fail("the count is negative");
    std::vector<Vector3> read;
    for (int i = 0; i < n; ++i) {
        double d[3];
        if (!in.numberLine(3, Precision::single, d))
            return false;
        read.emplace_back(d[0], d[1], d[2]);
    }
    order = symmetry;
    vectors = std::move(read);
    return true;
}

bool writeRosyArrays(const char* path, const std::vector<Vector3>& vectors)
{
    return writeText(path, [&](std::FILE* f) {
        std::fprintf(f, "%d %d\n", static_cast<int>(vectors.size()), rosySymmetryOrder);
        for (const Vector3& d : vectors)
            std::fprintf(f, "%f %f %f\n", d.x, d.y, d.z);
    });
}

bool readVertConstArrays(const char* path, VertConstRecord& record)
{
    TextLineReader in(path);
    if (!in.opened())
        return false;
    int n = 0;
    if (!in.count(n))
        return false;
    VertConstRecord read;
    std::vector<std::string> tokens;
    if (!in.next(tokens))
        return false;
    if (tokens.size() != 2 || tokens[0] != "TETMESH:")
        return in.fail("expected \"TETMESH: <flag>\"");
    if (!in.integer(tokens[1], read.meshFlag))
        return false;
    for (int i = 0; i < n; ++i) {
        if (!in.next(tokens))
            return false;
        if (tokens.size() != 6)
            return in.fail("expected a vertex index and 5 numbers, found " + std::to_string(tokens.size()) +
                           " values");
        VertexConstraintRecord c;
        if (!in.integer(tokens[0], c.vertex))
            return false;
        for (size_t k = 0; k < c.tensor.size(); ++k)
            if (!in.number(tokens[k + 1], Precision::single, c.tensor[k]))
                return false;
        read.constraints.push_back(c);
    }
    record = std::move(read);
    return true;
}

bool writeVertConstArrays(const char* path, const VertConstRecord& record)
{
    return writeText(path, [&](std::FILE* f) {
        std::fprintf(f, "%d\n", static_cast<int>(record.constraints.size()));
        std::fprintf(f, "TETMESH: %d\n", record.meshFlag);
        for (const VertexConstraintRecord& c : record.constraints)
            std::fprintf(f, "%d %f %f %f %f %f\n", c.vertex, c.tensor[0], c.tensor[1], c.tensor[2], c.tensor[3],
                         c.tensor[4]);
    });
}
