/*
 * Reads and writes tetrahedral meshes as ".tetobj" text and as TetGen file pairs. The ".tetobj"
 * reader runs every line through TetObjParser into a TetObjContent first, so a malformed record
 * reports its line and returns false before any vertex, face or tetrahedron is created. Only after
 * the whole file parses are the new vertices appended after the caller's existing ones, and
 * elements built from that combined list. The TetGen pair goes through tetgenLoadMesh and
 * tetgenSaveMesh on the path with its last four characters removed, and loading replaces the
 * mesh's vertices and tetrahedra.
 */
#include "FileIO/TetMeshFiles.h"

#include "ShapeObjects/TetGenAdapter.h"
#include "ShapeObjects/TetMesh.h"
#include "gui/console/ConsoleLog.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using QuonMath::Vector3;

namespace {
// basePath drops this many characters whatever the extension is, so "mesh.ele" gives "mesh".
constexpr size_t extensionLength = 4; // ".ele"
constexpr int faceCorners = 3;
constexpr int tetCorners = 4;
constexpr int ignoredNumbers = 6; // of an "rfv" record

// Splits a line on blanks only: a tab belongs to its token.
std::vector<std::string> blankTokens(const std::string& line)
{
    std::vector<std::string> tokens;
    size_t pos = 0;
    while (pos < line.size()) {
        const size_t start = line.find_first_not_of(' ', pos);
        if (start == std::string::npos)
            break;
        const size_t end = line.find(' ', start);
        tokens.push_back(line.substr(start, end == std::string::npos ? std::string::npos : end - start));
        pos = end == std::string::npos ? line.size() : end;
    }
    return tokens;
}

// A decimal number rounded to single precision; text that is no number reads as 0.
double singlePrecision(const std::string& token)
{
    // strtof gives 0 when nothing parses and an infinity on overflow, which parseVertex rejects as
    // not finite.
    return static_cast<double>(std::strtof(token.c_str(), nullptr));
}

// The records of one file, parsed before anything reaches the mesh. Element corners are
// positions in the combined vertex list (existing vertices first).
struct TetObjContent {
    std::vector<Vector3> vertices;
    std::vector<std::vector<int>> faces;
    std::vector<std::vector<int>> tets;
};

class TetObjParser {
public:
    // existingVertices shifts absolute indices, so index 1 names the caller's first vertex, not
    // the file's.
    TetObjParser(const char* path, int existingVertices) : path_(path), existing_(existingVertices) {}

    // False (with the console line written) at the first malformed record.
    bool parseLine(const std::string& text, int lineNumber)
    {
        line_ = lineNumber;
        if (text.empty() || text[0] == '#')
            return true;
        const std::vector<std::string> tokens = blankTokens(text);
        if (tokens.empty())
            return true;
        const std::string& kind = tokens[0];
        if (kind == "v")
            return parseVertex(tokens);
        if (kind == "f")
            return parseElement(tokens, faceCorners, content.faces);
        if (kind == "t")
            return parseElement(tokens, tetCorners, content.tets);
        // An "rfv" record with six or more numbers, like any unknown kind, is accepted and
        // ignored.
        if (kind == "rfv" && tokens.size() < 1 + ignoredNumbers)
            return fail("an \"rfv\" record needs six numbers");
        return true;
    }

    TetObjContent content;

private:
    bool fail(const char* what) const
    {
        consoleError("%s, line %d: %s", path_, line_, what);
        return false;
    }

    bool parseVertex(const std::vector<std::string>& tokens)
    {
        if (tokens.size() < 4)
            return fail("a vertex needs three coordinates");
        const Vector3 p(singlePrecision(tokens[1]), singlePrecision(tokens[2]), singlePrecision(tokens[3]));
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
            return fail("a vertex coordinate is not finite");
        content.vertices.push_back(p);
        return true;
    }

    bool parseElement(const std::vector<std::string>& tokens, int corners, std::vector<std::vector<int>>& into)
    {
        std::vector<int> element;
        // Only vertices read so far count, so an element naming a later vertex fails.
        const long vertexCount = existing_ + static_cast<long>(content.vertices.size());
        for (size_t i = 1; i < tokens.size(); ++i) {
            const std::string number = tokens[i].substr(0, tokens[i].find('/'));
            char* end = nullptr;
            // errno is cleared so ERANGE can only come from this call; the end check rejects
            // trailing text such as "2x".
            errno = 0;
            const long index = std::strtol(number.c_str(), &end, 10);
            if (end == number.c_str() || *end != '\0' || errno == ERANGE)
                return fail("a vertex index is not an integer");
            if (index == 0)
                continue;
            // With 5 existing and 2 read vertices, vertexCount is 7: "-1" gives 6 and "3/4/5" is
            // cut to "3", giving 2.
            const long position = index > 0 ? index - 1 : vertexCount + index;
            if (position < 0 || position >= vertexCount)
                return fail("a vertex index names no vertex read so far");
            element.push_back(static_cast<int>(position));
        }
        // Zeros were skipped, so "f 0 1 2 3" still yields exactly three corners.
        if (static_cast<int>(element.size()) != corners)
            return fail(corners == tetCorners ? "a tetrahedron needs four vertices" : "a face needs three vertices");
        into.push_back(std::move(element));
        return true;
    }

    const char* path_;
    int existing_;
    int line_ = 0;
};

std::string basePath(const char* path)
{
    const std::string copy(path);
    return copy.size() >= extensionLength ? copy.substr(0, copy.size() - extensionLength) : copy;
}
} // namespace

bool readTetObjFile(const char* path, QuonMath::GPVector<TetVert>& vertices, QuonMath::GPVector<TetFace>& faces,
                    QuonMath::GPVector<Tet>& tets)
{
    std::ifstream in(path);
    if (!in) {
        consoleError("couldn't open %s", path);
        return false;
    }
    // The existing count is taken before anything is appended, matching the offset the parser
    // applied.
    TetObjParser parser(path, static_cast<int>(vertices.size()));
    std::string line;
    // getline also delivers a last line without a line break.
    for (int lineNumber = 1; std::getline(in, line); ++lineNumber) {
        // Strips the carriage return of CRLF files so the last token parses.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!parser.parseLine(line, lineNumber))
            return false;
    }
    if (in.bad()) {
        consoleError("couldn't read %s", path);
        return false;
    }

    const TetObjContent& content = parser.content;
    // all lists existing vertices first, then new ones, so the parser's positions index it
    // directly; they were range-checked, so every lookup is in range.
    std::vector<TetVert*> all(vertices.begin(), vertices.end());
    for (const Vector3& p : content.vertices) {
        auto* v = new TetVert(p);
        vertices.add(v);
        all.push_back(v);
    }
    for (const std::vector<int>& f : content.faces)
        faces.add(new TetFace(all[f[0]], all[f[1]], all[f[2]]));
    for (const std::vector<int>& t : content.tets)
        tets.add(new Tet(all[t[0]], all[t[1]], all[t[2]], all[t[3]]));
    return true;
}

bool writeTetObjFile(const char* path, const QuonMath::GPVector<TetVert>& vertices,
                     const QuonMath::GPVector<TetFace>& faces, const QuonMath::GPVector<Tet>& tets)
{
    // The deleter closes the file on every return path.
    const std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path, "w"), std::fclose);
    if (!file) {
        consoleError("couldn't create %s", path);
        return false;
    }
    for (const TetVert* v : vertices)
        std::fprintf(file.get(), "v %f %f %f\n", v->position.x, v->position.y, v->position.z);
    const auto writeElement = [&](const char* kind, const QuonMath::GPVector<TetVert>& corners) {
        std::fputs(kind, file.get());
        for (const TetVert* v : corners)
            std::fprintf(file.get(), " %d", v->index + 1);
        std::fputs("\n", file.get());
    };
    for (const TetFace* f : faces)
        writeElement("f", f->vertices);
    for (const Tet* t : tets)
        writeElement("t", t->vertices);
    // ferror covers any failed fprintf or fputs since opening.
    if (std::ferror(file.get())) {
        consoleError("couldn't write %s", path);
        return false;
    }
    return true;
}

bool readTetGenFiles(const char* path, TetMesh& mesh)
{
    TetGenMeshData data;
    // On a failed load the mesh is left untouched.
    if (!tetgenLoadMesh(basePath(path), data))
        return false;
    mesh.vertices.deleteAll();
    mesh.tets.deleteAll();
    for (const Vector3& p : data.points)
        mesh.vertices.add(new TetVert(p));
    // Corner numbers from data.tets are used as-is as positions in mesh.vertices.
    for (const std::array<int, 4>& t : data.tets)
        mesh.tets.add(new Tet(mesh.vertices[t[0]], mesh.vertices[t[1]], mesh.vertices[t[2]], mesh.vertices[t[3]]));
    return true;
}

bool writeTetGenFiles(const char* path, const TetMesh& mesh)
{
    TetGenMeshData data;
    data.points.reserve(mesh.vertices.size());
    for (const TetVert* v : mesh.vertices)
        data.points.push_back(v->position);
    data.tets.reserve(mesh.tets.size());
    for (const Tet* t : mesh.tets)
        data.tets.push_back({t->vertices[0]->index, t->vertices[1]->index, t->vertices[2]->index, t->vertices[3]->index});
    return tetgenSaveMesh(basePath(path), data);
}
