/*
 * Loads a polygon mesh file into index-tracking vertex and polygon lists and turns it into a newly
 * allocated TriMesh of copied vertices. Triangles are kept, and every other polygon with vertices
 * is fanned around an added centre vertex. The soup keeps and deletes its own vertices and
 * polygons.
 */
#include "FileIO/PolygonSoup.h"

#include "FileIO/SurfaceMeshFiles.h"
#include "ShapeObjects/TriMesh.h"

#include <vector>

using QuonMath::GPVector;

PolygonSoup::PolygonSoup(const char* filePath)
{
    polygons.trackIndex = true;
    vertices.trackIndex = true;
    loaded = readMeshFile(filePath, vertices, polygons);
    if (!loaded)
        return;
    // Path and names are set only for a loaded file: "/a/b/cat.ply" gives folder "/a/b/" and name
    // "cat", and a file name without a dot stays whole.
    path = filePath;
    const size_t slash = path.find_last_of("\\/");
    folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string fileName = slash == std::string::npos ? path : path.substr(slash + 1);
    name = fileName.substr(0, fileName.rfind('.'));
}

PolygonSoup::~PolygonSoup()
{
    vertices.deleteAll();
    polygons.deleteAll();
}

TriMesh* PolygonSoup::toTriMesh() const
{
    if (!loaded)
        return nullptr;
    GPVector<Vertex> meshVertices;
    GPVector<Triangle> meshTriangles;
    meshVertices.trackIndex = true;
    meshTriangles.trackIndex = true;
    for (const Vertex* v : vertices)
        meshVertices.add(new Vertex(*v));
    // Soup vertices track their index, so copy i stands for soup vertex i.
    auto copyOf = [&meshVertices](const Vertex* v) { return meshVertices[v->index]; };
    for (const SoupPolygon* p : polygons) {
        const int n = static_cast<int>(p->vertices.size());
        if (n == 3) {
            meshTriangles.add(new Triangle(copyOf(p->vertices[0]), copyOf(p->vertices[1]), copyOf(p->vertices[2])));
            continue;
        }
        // A polygon without vertices has no centre and adds nothing.
        if (n == 0)
            continue;
        // A quad, n = 4, adds one centre vertex and four triangles, each joining edge (i, i+1 mod
        // 4) to the centre.
        const QuonMath::Vector3 c = p->vertexSum / n;
        Vertex* centre = new Vertex(c.x, c.y, c.z);
        meshVertices.add(centre);
        for (int i = 0; i < n; ++i)
            meshTriangles.add(new Triangle(copyOf(p->vertices[i]), copyOf(p->vertices[(i + 1) % n]), centre));
    }
    // The caller owns the returned mesh.
    auto* mesh = new TriMesh(meshVertices, meshTriangles, normalizeOnBuild, normalsOnBuild);
    mesh->path = path;
    mesh->folder = folder;
    mesh->name = name;
    return mesh;
}
