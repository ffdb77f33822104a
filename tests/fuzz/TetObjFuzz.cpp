// The ".tetobj" reader on any text, then a TetMesh built from the file. A failed read prints one
// error line naming the file and leaves the caller's lists as they were; a successful one appends
// one element per "v", "f" and "t" record; the built mesh, written as ".tetobj", reads back as
// the same mesh up to the six decimals the format keeps.

#include "FuzzSupport.h"
#include "ShapeObjects/TetMesh.h"
#include "ShapeObjects/TetMeshFiles.h"
#include "TetMeshComparison.h"

#include <map>
#include <sstream>

using QuonMath::GPVector;

namespace {

// Record lines by kind: the first blank-separated word of a line that is no comment.
std::map<std::string, unsigned> recordCounts(const std::string& text)
{
    std::map<std::string, unsigned> counts;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        const size_t start = line.find_first_not_of(' ');
        if (start != std::string::npos)
            ++counts[line.substr(start, line.find(' ', start) - start)];
    }
    return counts;
}

// The ".tetobj" promise on lists that already hold one tetrahedron.
void checkDirectRead(const std::string& path, const std::string& text)
{
    GPVector<TetVert> vertices;
    GPVector<TetFace> faces;
    GPVector<Tet> tets;
    vertices.trackIndex = faces.trackIndex = tets.trackIndex = true;
    for (int i = 0; i < 4; ++i)
        vertices.add(new TetVert(QuonMath::Vector3(i == 1, i == 2, i == 3)));
    tets.add(new Tet(vertices[0], vertices[1], vertices[2], vertices[3]));
    FuzzConsole console;
    const bool read = readTetObjFile(path.c_str(), vertices, faces, tets);
    if (read) {
        std::map<std::string, unsigned> records = recordCounts(textAfterByteOrderMark(text));
        FUZZ_CHECK(vertices.size() == 4 + records["v"]);
        FUZZ_CHECK(faces.size() == records["f"]);
        FUZZ_CHECK(tets.size() == 1 + records["t"]);
    } else {
        FUZZ_CHECK(console.errorLines() == 1 && console.contains(path));
        FUZZ_CHECK(vertices.size() == 4 && faces.size() == 0 && tets.size() == 1);
    }
    vertices.deleteAll();
    faces.deleteAll();
    tets.deleteAll();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string path = writeFuzzFile("input.tetobj", text);
    checkDirectRead(path, text);

    // Indices count from the first vertex of the lists, so the lists a mesh reads into, empty
    // ones, may accept what the filled ones refused and the other way round.
    FuzzConsole console;
    TetMesh mesh(path.c_str());
    if (!mesh.isValid()) {
        FUZZ_CHECK(console.errorLines() == 1);
        FUZZ_CHECK(mesh.vertices.size() == 0 && mesh.tets.size() == 0);
        return 0;
    }
    const std::string written = fuzzFilePath("written.tetobj");
    FUZZ_CHECK(writeTetObjFile(written.c_str(), mesh.vertices, mesh.faces, mesh.tets));
    TetMesh back;
    FUZZ_CHECK(readTetObjFile(written.c_str(), back.vertices, back.faces, back.tets));
    FUZZ_CHECK(back.faces.size() == mesh.faces.size());
    // "%f" keeps six decimals, the reader single precision.
    checkSameMesh(mesh, back, 1e-6);
    return 0;
}
