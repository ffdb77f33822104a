// One surface importer (the extension FUZZ_SURFACE_EXTENSION picks PLY, OBJ or OFF) on any bytes,
// then the soup's triangulation. A failed read prints an error line naming the file and leaves
// the lists as they were; a read that succeeds appends every vertex and face a PLY header
// announced, and only polygons over the appended vertices; the TriMesh holds one triangle per
// triangle and a fan with a centre vertex per other polygon, and lists just the vertices its
// triangles use; the read for tetrahedralisation gives the TriMesh's own arrays.

#include "FuzzSupport.h"
#include "PlyAnnouncement.h"
#include "ShapeObjects/MeshArraysElements.h"
#include "ShapeObjects/PolygonSoup.h"
#include "ShapeObjects/SurfaceMeshFiles.h"
#include "ShapeObjects/TriMesh.h"

#include <cstring>
#include <memory>
#include <unordered_set>

using QuonMath::GPVector;

namespace {

// The elements a caller already had: a read must not touch them.
struct ListsBefore {
    ListsBefore()
    {
        vertices.trackIndex = true;
        vertices.add(new Vertex(1, 2, 3));
        Vertex* corners[3] = {vertices[0], vertices[0], vertices[0]};
        polygons.add(new SoupPolygon(3, corners));
    }
    ~ListsBefore()
    {
        vertices.deleteAll();
        polygons.deleteAll();
    }
    GPVector<Vertex> vertices;
    GPVector<SoupPolygon> polygons;
};

void checkDirectRead(const std::string& path, bool& loaded)
{
    ListsBefore lists;
    Vertex* const firstVertex = lists.vertices[0];
    SoupPolygon* const firstPolygon = lists.polygons[0];
    FuzzConsole console;
    loaded = readMeshFile(path.c_str(), lists.vertices, lists.polygons);
    FUZZ_CHECK(lists.vertices[0] == firstVertex && lists.polygons[0] == firstPolygon);
    if (!loaded) {
        FUZZ_CHECK(console.errorLines() == 1 && console.contains(path));
        FUZZ_CHECK(lists.vertices.size() == 1 && lists.polygons.size() == 1);
        return;
    }
    const PlyAnnouncement announced = announcedByHeader(path);
    if (announced.headerRead) {
        FUZZ_CHECK(lists.vertices.size() - 1 == announced.vertices);
        FUZZ_CHECK(lists.polygons.size() - 1 == announced.faces);
    }
    for (unsigned p = 1; p < lists.polygons.size(); ++p)
        for (const Vertex* v : lists.polygons[p]->vertices)
            FUZZ_CHECK(v->index >= 1 && static_cast<unsigned>(v->index) < lists.vertices.size() &&
                       lists.vertices[v->index] == v);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    // An OBJ's "mtllib" line opens whatever it names.
    if (mentionsSystemFiles(bytes))
        return 0;
    const std::string path = writeFuzzFile("input." FUZZ_SURFACE_EXTENSION, bytes);
    bool loaded = false;
    checkDirectRead(path, loaded);

    FuzzConsole console;
    PolygonSoup soup(path.c_str());
    FUZZ_CHECK(soup.isLoaded() == loaded);
    const std::unique_ptr<TriMesh> mesh(soup.toTriMesh());
    FUZZ_CHECK((mesh != nullptr) == loaded);
    if (!mesh)
        return 0;
    size_t triangles = 0;
    size_t centres = 0;
    for (const SoupPolygon* p : soup.polygons) {
        const size_t n = p->vertices.size();
        triangles += n == 3 ? 1 : n;
        centres += n == 3 || n == 0 ? 0 : 1;
    }
    FUZZ_CHECK(mesh->triangles.size() == triangles);
    // The build sets aside the vertices no triangle uses.
    FUZZ_CHECK(mesh->vertices.size() <= soup.vertices.size() + centres);
    std::unordered_set<const Vertex*> used;
    for (const Triangle* t : mesh->triangles)
        for (const Vertex* v : t->vertices) {
            FUZZ_CHECK(v->index >= 0 && static_cast<unsigned>(v->index) < mesh->vertices.size() &&
                       mesh->vertices[v->index] == v);
            used.insert(v);
        }
    FUZZ_CHECK(used.size() == mesh->vertices.size());

    // The read for tetrahedralisation lists what the TriMesh lists, bit for bit.
    MeshArrays read;
    double radius = 0.0;
    FUZZ_CHECK(PolygonSoup::readTriangles(path.c_str(), read, radius));
    const MeshArrays listed = triMeshArrays(*mesh);
    FUZZ_CHECK(radius == mesh->radius || (radius != radius && mesh->radius != mesh->radius));
    // Compared as bytes, so that NaN positions compare too; an empty list has no data to compare.
    FUZZ_CHECK(read.triangles == listed.triangles && read.positions.size() == listed.positions.size() &&
               (read.positions.empty() ||
                std::memcmp(read.positions.data(), listed.positions.data(),
                            sizeof(QuonMath::Vector3) * read.positions.size()) == 0));
    return 0;
}
