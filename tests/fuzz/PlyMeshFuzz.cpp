// PlyMesh on any bytes: a mesh that reports ok() holds every vertex its header announced and no
// more faces than announced (degenerate ones are dropped), and survives the topology and normal
// passes the scene runs on it; a failed mesh is empty and says why.

#include "ShapeObjects/PlyMesh.h"
#include "FuzzSupport.h"
#include "PlyAnnouncement.h"

#include <algorithm>
#include <unordered_set>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzConsole console;
    const std::string path = writeFuzzFile("input.ply", std::string(reinterpret_cast<const char*>(data), size));
    const PlyAnnouncement announced = announcedByHeader(path);
    PlyMesh mesh(std::fopen(path.c_str(), "rb"));
    if (!mesh.ok()) {
        FUZZ_CHECK(!mesh.error.empty());
        FUZZ_CHECK(mesh.vlist.empty() && mesh.tlist.empty() && mesh.elist.empty());
        return 0;
    }
    FUZZ_CHECK(announced.headerRead);
    FUZZ_CHECK(static_cast<long long>(mesh.vlist.size()) == announced.vertices);
    FUZZ_CHECK(static_cast<long long>(mesh.tlist.size()) <= announced.faces);
    const std::unordered_set<const PlyMeshVertex*> vertices(mesh.vlist.begin(), mesh.vlist.end());
    for (const PlyMeshTriangle* t : mesh.tlist) {
        for (const PlyMeshVertex* v : t->verts)
            FUZZ_CHECK(vertices.count(v) == 1);
        FUZZ_CHECK(t->verts[0] != t->verts[1] && t->verts[1] != t->verts[2] && t->verts[2] != t->verts[0]);
    }

    mesh.initialize();
    mesh.calc_face_normals();
    mesh.calc_vertex_normals();
    for (const PlyMeshTriangle* t : mesh.tlist)
        for (const PlyMeshEdge* e : t->edges)
            FUZZ_CHECK(e && std::find(e->triangles.begin(), e->triangles.end(), t) != e->triangles.end());
    for (const PlyMeshVertex* v : mesh.vlist)
        for (const PlyMeshTriangle* t : v->triangles)
            FUZZ_CHECK(std::find(std::begin(t->verts), std::end(t->verts), v) != std::end(t->verts));
    return 0;
}
