#include "FileIO/TetMeshFormats.h"

#include "FileIO/NumberTokens.h"
#include "FileIO/TextPieces.h"
#include "FileIO/TextTokens.h"
#include "gui/console/ConsoleLog.h"
#include "math/ParallelPass.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

using QuonMath::Vector3;

namespace {
constexpr size_t extensionLength = 4; // ".ele"
constexpr int tetCorners = 4;
constexpr int ignoredNumbers = 6; // of an "rfv" record

using Tokens = std::vector<std::string_view>;

// Calls line(view) for each line of text, a trailing '\r' removed.
template <class Line>
void forEachLine(std::string_view text, Line&& line)
{
    for (size_t at = 0; at < text.size();) {
        std::string_view view = nextLine(text, at);
        if (!view.empty() && view.back() == '\r')
            view.remove_suffix(1);
        line(view);
    }
}

// Elements with a repeated corner have no volume or area and break the connectivity.
template <class It>
bool distinctCorners(It begin, It end)
{
    for (It i = begin; i != end; ++i) {
        if (std::find(begin, i, *i) != i)
            return false;
    }
    return true;
}

// A ".tetobj" line's record kind, its first blank-separated token (a tab belongs to its token);
// empty for a comment or a blank line.
std::string_view tetObjKind(std::string_view text)
{
    if (text.empty() || text[0] == '#')
        return {};
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find(' ', first) - first);
}

// A plain decimal of up to nine digits, the form nearly every file writes, is read here; any
// other token is left to parseInteger, which decides it.
bool parseIndex(std::string_view token, long& value)
{
    constexpr size_t plainDigits = 9;
    if (token.empty() || token.size() > plainDigits)
        return parseInteger(token, value);
    long parsed = 0;
    for (const char c : token) {
        if (c < '0' || c > '9')
            return parseInteger(token, value);
        parsed = 10 * parsed + (c - '0');
    }
    value = parsed;
    return true;
}

// The records of a ".tetobj" file counted by kind, over a stretch of its lines.
struct TetObjCounts {
    size_t vertices = 0;
    size_t faces = 0;
    size_t tets = 0;

    void count(std::string_view line)
    {
        const std::string_view kind = tetObjKind(line);
        vertices += kind == "v";
        faces += kind == "f";
        tets += kind == "t";
    }
    TetObjCounts& operator+=(const TetObjCounts& other)
    {
        vertices += other.vertices;
        faces += other.faces;
        tets += other.tets;
        return *this;
    }
};

// Parses lines into the places of their records in the whole file's arrays, which the counts of
// the lines before give: the pieces of a file fill one record without a copy.
class TetObjParser {
public:
    // Vertices before the first line parsed here: existing ones, then the file's earlier ones.
    TetObjParser(long existingVertices, const TetObjCounts& before, MeshArrays& into)
        : before_(existingVertices + static_cast<long>(before.vertices)),
          positions_(into.positions.data() + before.vertices), triangles_(into.triangles.data() + before.faces),
          tets_(into.tets.data() + before.tets)
    {
    }

    // False at the first malformed record, whose line and reason are kept.
    bool parseLine(std::string_view text, int lineNumber)
    {
        line_ = lineNumber;
        const std::string_view kind = tetObjKind(text);
        if (kind.empty())
            return true;
        splitTokens(text, " ", tokens_);
        const Tokens& tokens = tokens_;
        if (kind == "v")
            return parseVertex(tokens);
        if (kind == "f")
            return parseElement(tokens, triangles_);
        if (kind == "t")
            return parseElement(tokens, tets_);
        if (kind == "rfv" && tokens.size() < 1 + ignoredNumbers)
            return fail("an \"rfv\" record needs six numbers");
        return true;
    }

    // The malformed record's reason (empty while there is none) and line.
    std::string error;
    int line() const { return line_; }

private:
    bool fail(std::string what)
    {
        error = std::move(what);
        return false;
    }

    bool parseVertex(const Tokens& tokens)
    {
        if (tokens.size() < 4)
            return fail("a vertex needs three coordinates");
        Vector3 p;
        for (int k = 0; k < 3; ++k)
            if (!parseNumber(tokens[1 + k], Precision::single, p[k]))
                return fail("a vertex coordinate " + notANumber(tokens[1 + k], Precision::single));
        positions_[vertices_++] = p;
        return true;
    }

    template <size_t corners>
    bool parseElement(const Tokens& tokens, std::array<int, corners>*& into)
    {
        std::vector<int>& element = element_;
        element.clear();
        const long vertexCount = before_ + vertices_;
        for (size_t i = 1; i < tokens.size(); ++i) {
            const std::string_view number = tokens[i].substr(0, tokens[i].find('/'));
            long index = 0;
            if (!parseIndex(number, index))
                return fail("the vertex index " + notAnInteger(number));
            if (index == 0)
                continue;
            const long position = index > 0 ? index - 1 : vertexCount + index;
            if (position < 0 || position >= vertexCount)
                return fail("the vertex index " + std::string(number) + " names no vertex read so far");
            element.push_back(static_cast<int>(position));
        }
        if (element.size() != corners)
            return fail(corners == tetCorners ? "a tetrahedron needs four vertices" : "a face needs three vertices");
        if (!distinctCorners(element.begin(), element.end()))
            return fail("an element names one vertex twice");
        std::copy(element.begin(), element.end(), into->begin());
        ++into;
        return true;
    }

    long before_;
    long vertices_ = 0;
    Vector3* positions_;
    std::array<int, 3>* triangles_;
    std::array<int, 4>* tets_;
    int line_ = 0;
    // Reused from line to line.
    Tokens tokens_;
    std::vector<int> element_;
};

// The TetGen ".node"/".ele" pair is parsed here rather than by TetGen's loaders, which crash
// on a truncated element list.

// The data lines of a TetGen file as tokens: "#" starts a comment, blank lines are skipped.
class TetGenLines {
public:
    TetGenLines(const std::string& path, QuonMath::WorkStatus* status) : path_(path), file_(path.c_str(), status) {}

    const FileBytes& file() const { return file_; }

    // The next data line; false at the end of the file.
    bool next(Tokens& tokens)
    {
        const std::string_view text = file_.text();
        while (at_ < text.size()) {
            const std::string_view line = nextLine(text, at_);
            ++lineNumber_;
            splitTokens(line.substr(0, line.find('#')), " \t\r,", tokens);
            if (!tokens.empty())
                return true;
        }
        return false;
    }

    bool fail(const std::string& what) const
    {
        consoleError("%s, line %d: %s", path_.c_str(), lineNumber_, what.c_str());
        return false;
    }

private:
    std::string path_;
    FileBytes file_;
    size_t at_ = 0;
    int lineNumber_ = 0;
};

// Checks that the file was read and reads the count of what it lists (`counted`: "node",
// "element") from its header's first token; the rest of the header is checked by the caller.
bool headerCount(TetGenLines& lines, const char* counted, Tokens& header, long& count)
{
    if (!lines.file().report())
        return false;
    if (!lines.next(header))
        return lines.fail("the header line is missing");
    if (!parseInteger(header[0], count) || count < 0 || count > std::numeric_limits<int>::max())
        return lines.fail(std::string("the ") + counted + " count is not a valid number");
    return true;
}

// Fills the positions; firstNumber becomes the number of the first node (0 or 1).
bool readNodeFile(const std::string& path, QuonMath::WorkStatus* status, MeshArrays& arrays, int& firstNumber)
{
    TetGenLines lines(path, status);
    Tokens tokens;
    long count = 0;
    long dimension = 3;
    if (!headerCount(lines, "node", tokens, count))
        return false;
    if (tokens.size() > 1 && (!parseInteger(tokens[1], dimension) || dimension != 3))
        return lines.fail("only three-dimensional nodes are read");
    for (long i = 0; i < count; ++i) {
        if (!lines.next(tokens))
            return lines.fail("the file ends before its last node");
        long number = 0;
        Vector3 p;
        if (tokens.size() < 4)
            return lines.fail("a node needs a number and three coordinates");
        if (!parseInteger(tokens[0], number))
            return lines.fail("the node number " + notAnInteger(tokens[0]));
        for (int k = 0; k < 3; ++k)
            if (!parseNumber(tokens[1 + k], Precision::full, p[k]))
                return lines.fail("a node coordinate " + notANumber(tokens[1 + k], Precision::full));
        if (i == 0) {
            if (number != 0 && number != 1)
                return lines.fail("nodes must be numbered from 0 or 1");
            firstNumber = static_cast<int>(number);
        }
        arrays.positions.push_back(p);
    }
    return true;
}

// Fills the tetrahedra, their corners rebased to 0.
bool readEleFile(const std::string& path, QuonMath::WorkStatus* status, int firstNumber, MeshArrays& arrays)
{
    TetGenLines lines(path, status);
    Tokens tokens;
    long count = 0;
    long corners = tetCorners;
    if (!headerCount(lines, "element", tokens, count))
        return false;
    if (tokens.size() > 1 && (!parseInteger(tokens[1], corners) || corners < tetCorners))
        return lines.fail("an element needs at least four corners");
    const long pointCount = static_cast<long>(arrays.positions.size());
    for (long i = 0; i < count; ++i) {
        if (!lines.next(tokens))
            return lines.fail("the file ends before its last element");
        if (static_cast<long>(tokens.size()) < 1 + corners)
            return lines.fail("an element has too few corners");
        std::array<int, 4> tet;
        // Only the first four corners make the linear tetrahedron.
        for (int k = 0; k < tetCorners; ++k) {
            long corner = 0;
            if (!parseInteger(tokens[1 + k], corner))
                return lines.fail("the corner " + notAnInteger(tokens[1 + k]));
            if (corner - firstNumber < 0 || corner - firstNumber >= pointCount)
                return lines.fail("the corner " + std::string(tokens[1 + k]) + " names no node of the node file");
            corner -= firstNumber;
            tet[k] = static_cast<int>(corner);
        }
        if (!distinctCorners(tet.begin(), tet.end()))
            return lines.fail("an element names one node twice");
        arrays.tets.push_back(tet);
    }
    return true;
}

std::string basePath(const char* path)
{
    const std::string copy(path);
    return copy.size() >= extensionLength ? copy.substr(0, copy.size() - extensionLength) : copy;
}
} // namespace

// The text is cut at line breaks into pieces parsed on all threads. A first pass counts each
// piece's lines and records, so every piece is told the lines and records before it and parses
// straight into its place in the arrays; the first malformed record in file order is reported,
// so the result and the message are those of one pass.
bool readTetObjArrays(const char* path, int existingVertices, MeshArrays& arrays, QuonMath::WorkStatus* status)
{
    const TextPieces text(path, status);
    if (!text.whole())
        return false;
    const long pieces = text.count();
    const auto pieceText = [&](long p) { return text.piece(p); };
    std::vector<long> lineBreaks(pieces + 1, 0);
    std::vector<TetObjCounts> records(pieces + 1);
    QuonMath::parallelChunks(pieces, 1, 2, [&](long first, long last) {
        for (long p = first; p < last; ++p) {
            const std::string_view piece = pieceText(p);
            lineBreaks[p + 1] = std::count(piece.begin(), piece.end(), '\n');
            forEachLine(piece, [&](std::string_view line) { records[p + 1].count(line); });
        }
    });
    for (long p = 0; p < pieces; ++p) {
        lineBreaks[p + 1] += lineBreaks[p];
        records[p + 1] += records[p];
    }
    MeshArrays read;
    read.positions.resize(records[pieces].vertices);
    read.triangles.resize(records[pieces].faces);
    read.tets.resize(records[pieces].tets);
    std::vector<TetObjParser> parsers;
    parsers.reserve(pieces);
    for (long p = 0; p < pieces; ++p)
        parsers.emplace_back(existingVertices, records[p], read);
    QuonMath::parallelChunks(pieces, 1, 2, [&](long first, long last) {
        for (long p = first; p < last; ++p) {
            int lineNumber = static_cast<int>(lineBreaks[p]);
            forEachLine(pieceText(p), [&](std::string_view line) {
                if (parsers[p].error.empty())
                    parsers[p].parseLine(line, ++lineNumber);
            });
        }
    });
    for (const TetObjParser& parser : parsers) {
        if (!parser.error.empty()) {
            consoleError("%s, line %d: %s", path, parser.line(), parser.error.c_str());
            return false;
        }
    }
    arrays = std::move(read);
    return true;
}

bool writeTetObjArrays(const char* path, const MeshArrays& arrays)
{
    const std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path, "w"), std::fclose);
    if (!file) {
        consoleError("couldn't create %s", path);
        return false;
    }
    for (const Vector3& p : arrays.positions)
        std::fprintf(file.get(), "v %f %f %f\n", p.x, p.y, p.z);
    const auto writeElement = [&](const char* kind, const auto& corners) {
        std::fputs(kind, file.get());
        for (const int c : corners)
            std::fprintf(file.get(), " %d", c + 1);
        std::fputs("\n", file.get());
    };
    for (const auto& f : arrays.triangles)
        writeElement("f", f);
    for (const auto& t : arrays.tets)
        writeElement("t", t);
    if (std::ferror(file.get())) {
        consoleError("couldn't write %s", path);
        return false;
    }
    return true;
}

bool readTetGenArrays(const char* path, MeshArrays& arrays, QuonMath::WorkStatus* status)
{
    const std::string base = basePath(path);
    MeshArrays read;
    int firstNumber = 0;
    if (!readNodeFile(base + ".node", status, read, firstNumber) ||
        !readEleFile(base + ".ele", status, firstNumber, read))
        return false;
    arrays = std::move(read);
    return true;
}

bool writeTetGenArrays(const char* path, const MeshArrays& arrays)
{
    const std::string base = basePath(path);
    const std::string nodePath = base + ".node";
    const std::string elePath = base + ".ele";
    std::ofstream node(nodePath);
    std::ofstream ele(elePath);
    if (!node || !ele) {
        consoleError("couldn't create %s", !node ? nodePath.c_str() : elePath.c_str());
        return false;
    }
    // Full precision, so a written pair reads back with identical coordinates.
    node.precision(std::numeric_limits<double>::max_digits10);
    node << arrays.positions.size() << "  3  0  0\n";
    for (size_t i = 0; i < arrays.positions.size(); ++i) {
        const Vector3& p = arrays.positions[i];
        node << i << "  " << p.x << "  " << p.y << "  " << p.z << "\n";
    }
    ele << arrays.tets.size() << "  " << tetCorners << "  0\n";
    for (size_t i = 0; i < arrays.tets.size(); ++i) {
        ele << i;
        for (const int corner : arrays.tets[i])
            ele << "  " << corner;
        ele << "\n";
    }
    node.flush();
    ele.flush();
    if (!node || !ele) {
        consoleError("couldn't write %s", !node ? nodePath.c_str() : elePath.c_str());
        return false;
    }
    return true;
}
