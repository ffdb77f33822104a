/*
 * Reads and writes the per-vertex and per-tetrahedron field files: .tens3d tensors, linear-field
 * rows, a single tetrahedron's field, rosy vectors and vertex constraints. Every reader parses
 * into a local value and assigns the caller's output only after the whole file has succeeded. The
 * other readers go line by line with TextLineReader. readTens3dArrays instead loads the whole file
 * and parses its pieces in parallel, in two passes over the same pieces.
 */
#include "FileIO/FieldFormats.h"

#include "FileIO/TextLines.h"
#include "FileIO/TextPieces.h"
#include "gui/console/ConsoleLog.h"
#include "math/ParallelPass.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

using QuonMath::Vector3;

namespace {

// What separates the numbers of a ".tens3d" line, as TextLineReader splits it.
constexpr const char* tens3dSeparators = " \t\r";

// A block of numbers with up to 20 significant digits, every number right-aligned to the width
// of the widest, one row per line.
template <size_t columns, class Rows>
void writeAlignedBlock(std::FILE* f, const Rows& rows)
{
    // Works in two passes: all numbers are formatted first to find the widest, then printed padded
    // to it, e.g. 1 and 0.25 give width 4 and the row "   1 0.25".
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

bool readTens3dArrays(const char* path, std::vector<SymmetricTensor6>& tensors, QuonMath::WorkStatus* status)
{
    // Read as TextLineReader reads it (blank lines skipped, lines counted from 1), but whole and
    // in pieces on all threads: the files hold a line per vertex of meshes of a million.
    const TextPieces text(path, status);
    if (!text.whole())
        return false;
    const auto fail = [path](long line, const std::string& what) {
        consoleError("%s, line %ld: %s", path, line, what.c_str());
        return false;
    };
    // First pass: each piece counts its lines and non-blank lines into slot p + 1, so pieces can
    // be counted on any thread without sharing.
    const long pieces = text.count();
    // Lines and data (non-blank) lines before each piece.
    std::vector<long> linesBefore(pieces + 1, 0), dataBefore(pieces + 1, 0);
    QuonMath::parallelChunks(pieces, 1, 2, [&](long first, long last) {
        std::vector<std::string_view> tokens;
        for (long p = first; p < last; ++p)
            forEachPieceLine(text.piece(p), [&](std::string_view line) {
                ++linesBefore[p + 1];
                splitTokens(line, tens3dSeparators, tokens);
                dataBefore[p + 1] += !tokens.empty();
            });
    });
    // Prefix sums turn those counts into totals before each piece, e.g. pieces of 3, 2 and 4 lines
    // give linesBefore 0, 3, 5, 9.
    for (long p = 0; p < pieces; ++p) {
        linesBefore[p + 1] += linesBefore[p];
        dataBefore[p + 1] += dataBefore[p];
    }
    // One past the last line; this is the line reported when data runs out.
    const long endLine = linesBefore[pieces] + 1;
    if (dataBefore[pieces] == 0)
        return fail(endLine, "the file ends early");

    // The count is the first data line.
    const long countPiece = std::upper_bound(dataBefore.begin(), dataBefore.end(), 0L) - dataBefore.begin() - 1;
    long countLine = linesBefore[countPiece];
    std::vector<std::string_view> tokens;
    // Blank lines before the first data line still advance countLine; once tokens is filled, later
    // lines are ignored.
    forEachPieceLine(text.piece(countPiece), [&](std::string_view line) {
        if (tokens.empty()) {
            ++countLine;
            splitTokens(line, tens3dSeparators, tokens);
        }
    });
    int n = 0;
    if (tokens.size() != 1)
        return fail(countLine, "expected a count");
    if (!parseInteger(tokens[0], n))
        return fail(countLine, notAnInteger(tokens[0]));
    if (n < 0)
        return fail(countLine, "the count is negative");

    // Data lines 1 .. records hold the tensors; a count beyond the file's lines is found short
    // before anything is allocated for it.
    const long records = std::min<long>(n, dataBefore[pieces] - 1);
    std::vector<SymmetricTensor6> read;
    QuonMath::assignInParallel(read, static_cast<size_t>(records), SymmetricTensor6{});
    struct Failure {
        long line = 0;
        std::string what;
    };
    std::vector<Failure> failures(pieces);
    QuonMath::parallelChunks(pieces, 1, 2, [&](long first, long last) {
        std::vector<std::string_view> numbers;
        for (long p = first; p < last; ++p) {
            // Starting from the prefix totals makes line numbers and data indices global, and each
            // piece writes only its own slots of read, so no locking is needed.
            long line = linesBefore[p], data = dataBefore[p];
            Failure& failure = failures[p];
            forEachPieceLine(text.piece(p), [&](std::string_view view) {
                ++line;
                // After its first failure a piece stops parsing, and data lines past the count are
                // ignored.
                if (!failure.what.empty() || data > records)
                    return;
                splitTokens(view, tens3dSeparators, numbers);
                if (numbers.empty())
                    return;
                // Data line 0 is the count.
                if (data++ == 0)
                    return;
                if (numbers.size() != std::tuple_size<SymmetricTensor6>::value) {
                    failure = {line, "expected 6 numbers, found " + std::to_string(numbers.size())};
                    return;
                }
                SymmetricTensor6& t = read[static_cast<size_t>(data - 2)];
                for (size_t i = 0; i < t.size(); ++i)
                    if (!parseNumber(numbers[i], Precision::single, t[i])) {
                        failure = {line, notANumber(numbers[i], Precision::single)};
                        return;
                    }
            });
        }
    });
    // Pieces are scanned in file order, so the earliest failing line is the one reported.
    for (const Failure& failure : failures)
        if (!failure.what.empty())
            return fail(failure.line, failure.what);
    if (records < n)
        return fail(endLine, "the file ends early");
    tensors = std::move(read);
    return true;
}

bool writeTens3dArrays(const char* path, const std::vector<SymmetricTensor6>& tensors)
{
    return writeText(path, [&](std::FILE* f) {
        // The count line, then each tensor's six components with six decimals.
        std::fprintf(f, "%d\n", static_cast<int>(tensors.size()));
        for (const SymmetricTensor6& t : tensors)
            std::fprintf(f, "%f %f %f %f %f %f\n", t[0], t[1], t[2], t[3], t[4], t[5]);
    });
}

bool readLinTens3dArrays(const char* path, LinearFieldRows& rows)
{
    TextLineReader in(path);
    if (!in.whole())
        return false;
    LinearFieldRows read;
    // One line of numbers per row, as many rows as LinearFieldRows holds.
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
    if (!in.whole())
        return false;
    // The first word names the content; it is not checked.
    std::vector<std::string> word;
    if (!in.next(word))
        return false;
    TetFieldRecord read;
    // Four corner lines of three numbers, then one line of five numbers per entry of values.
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
        // The content word the reader skips, then the corners and values as aligned blocks.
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
    if (!in.whole())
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
    // order and vectors are set together, only after all n lines have parsed.
    order = symmetry;
    vectors = std::move(read);
    return true;
}

bool writeRosyArrays(const char* path, const std::vector<Vector3>& vectors)
{
    return writeText(path, [&](std::FILE* f) {
        // The header's order is the constant rosySymmetryOrder, not any order read earlier.
        std::fprintf(f, "%d %d\n", static_cast<int>(vectors.size()), rosySymmetryOrder);
        for (const Vector3& d : vectors)
            std::fprintf(f, "%f %f %f\n", d.x, d.y, d.z);
    });
}

bool readVertConstArrays(const char* path, VertConstRecord& record)
{
    TextLineReader in(path);
    if (!in.whole())
        return false;
    int n = 0;
    // The count line comes before the TETMESH line, so n is known before the constraints.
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
        // Each constraint line is the vertex index followed by the five tensor components.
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
        // The same layout the reader expects: the count, the TETMESH flag, then an index and five
        // components per line.
        std::fprintf(f, "%d\n", static_cast<int>(record.constraints.size()));
        std::fprintf(f, "TETMESH: %d\n", record.meshFlag);
        for (const VertexConstraintRecord& c : record.constraints)
            std::fprintf(f, "%d %f %f %f %f %f\n", c.vertex, c.tensor[0], c.tensor[1], c.tensor[2], c.tensor[3],
                         c.tensor[4]);
    });
}
