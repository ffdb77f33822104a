// The TetGen ".node"/".ele" reader on any pair of files (the input holds both, the ".ele" after
// a "~~~~" line), then a build of what it read. A failed read prints one error line and leaves
// the mesh as it was; a successful one holds as many nodes and tetrahedra as the headers
// announce; the built mesh, written as a TetGen pair, reads back identical.

#include "FuzzSupport.h"
#include "ShapeObjects/TetMesh.h"
#include "ShapeObjects/TetMeshFiles.h"
#include "TetMeshComparison.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <vector>

namespace {

// The first number of the first line that holds more than comments and separators.
long announcedCount(const std::string& text)
{
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        line = line.substr(0, line.find('#'));
        std::replace_if(line.begin(), line.end(), [](char c) { return c == '\t' || c == '\r' || c == ','; }, ' ');
        if (line.find_first_not_of(' ') != std::string::npos)
            return std::strtol(line.c_str(), nullptr, 10);
    }
    return -1;
}

struct MeshSnapshot {
    explicit MeshSnapshot(const TetMesh& mesh)
        : vertices(mesh.vertices.begin(), mesh.vertices.end()),
          tets(mesh.tets.begin(), mesh.tets.end()),
          edges(mesh.edges.size()),
          faces(mesh.faces.size())
    {
    }
    bool operator==(const MeshSnapshot& o) const
    {
        return vertices == o.vertices && tets == o.tets && edges == o.edges && faces == o.faces;
    }
    std::vector<const TetVert*> vertices;
    std::vector<const Tet*> tets;
    unsigned edges;
    unsigned faces;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<std::string> files = splitFuzzFiles(data, size, 2);
    writeFuzzFile("input.node", files[0]);
    const std::string path = writeFuzzFile("input.ele", files[1]);
    FuzzConsole console;

    static const std::string oneTet = writeFuzzFile("one.tetobj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\nt 1 2 3 4\n");
    TetMesh mesh(oneTet.c_str());
    FUZZ_CHECK(mesh.isValid());
    const MeshSnapshot before(mesh);
    const int errorsBefore = console.errorLines();
    if (!readTetGenFiles(path.c_str(), mesh)) {
        FUZZ_CHECK(console.errorLines() == errorsBefore + 1);
        FUZZ_CHECK(MeshSnapshot(mesh) == before);
        return 0;
    }
    FUZZ_CHECK(static_cast<long>(mesh.vertices.size()) == announcedCount(textAfterByteOrderMark(files[0])));
    FUZZ_CHECK(static_cast<long>(mesh.tets.size()) == announcedCount(textAfterByteOrderMark(files[1])));
    mesh.build();
    const std::string written = fuzzFilePath("written.ele");
    FUZZ_CHECK(writeTetGenFiles(written.c_str(), mesh));
    TetMesh back;
    FUZZ_CHECK(readTetGenFiles(written.c_str(), back));
    checkSameMesh(mesh, back, 0.0);
    return 0;
}
