#include "ShapeObjects/PolygonSoup.h"

#include "FileIO/SurfaceMeshFormats.h"
#include "ShapeObjects/MeshArraysElements.h"
#include "ShapeObjects/TriMesh.h"
#include "math/ParallelPass.h"

#include <vector>

using QuonMath::GPVector;
using QuonMath::parallelFor;

PolygonSoup::PolygonSoup(const char* filePath)
{
    polygons.trackIndex = true;
    vertices.trackIndex = true;
    {
        // The same read as readMeshFile's, with the elements made in the soup's arenas.
        MeshArrays arrays;
        loaded = readMeshArrays(filePath, arrays);
        if (!loaded)
            return;
        appendSoupElements(arrays, vertices, polygons, &vertexArena, &polygonArena);
    }
    path = filePath;
    const size_t slash = path.find_last_of("\\/");
    folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string fileName = slash == std::string::npos ? path : path.substr(slash + 1);
    name = fileName.substr(0, fileName.rfind('.'));
}

PolygonSoup::~PolygonSoup()
{
    QuonMath::deleteElements(polygons, &polygonArena);
    QuonMath::deleteElements(vertices, &vertexArena);
}

TriMesh* PolygonSoup::toTriMesh(bool withGeometry) const
{
    if (!loaded)
        return nullptr;
    // Where each polygon's triangles and centre vertex go: a triangle is kept, any other polygon
    // (but an empty one, which has no centre) becomes a fan around a new centre vertex.
    const int polygonCount = static_cast<int>(polygons.size());
    std::vector<size_t> firstTriangle(polygonCount + 1, 0);
    std::vector<size_t> firstCentre(polygonCount + 1, 0);
    for (int p = 0; p < polygonCount; ++p) {
        const int n = static_cast<int>(polygons[p]->vertices.size());
        firstTriangle[p + 1] = firstTriangle[p] + (n == 3 ? 1 : n);
        firstCentre[p + 1] = firstCentre[p] + (n == 3 || n == 0 ? 0 : 1);
    }
    // The elements are made by all threads, then listed in order: first touching the memory
    // of millions of elements is most of a conversion.
    std::vector<Vertex*> copies(vertices.size());
    parallelFor(copies.size(), [&](int i) { copies[i] = new Vertex(*vertices[i]); });
    // Soup vertices track their index, so copy i stands for soup vertex i.
    auto copyOf = [&copies](const Vertex* v) { return copies[v->index]; };
    std::vector<Vertex*> centres(firstCentre[polygonCount]);
    std::vector<Triangle*> made(firstTriangle[polygonCount]);
    parallelFor(polygonCount, [&](int p) {
        const SoupPolygon* polygon = polygons[p];
        const int n = static_cast<int>(polygon->vertices.size());
        // An end pointer when the polygon is empty and last, never dereferenced then.
        Triangle** t = made.data() + firstTriangle[p];
        if (n == 3) {
            *t = new Triangle(copyOf(polygon->vertices[0]), copyOf(polygon->vertices[1]), copyOf(polygon->vertices[2]));
            return;
        }
        if (n == 0)
            return;
        const QuonMath::Vector3 c = polygon->vertexSum / n;
        Vertex* centre = new Vertex(c.x, c.y, c.z);
        centres[firstCentre[p]] = centre;
        for (int i = 0; i < n; ++i)
            t[i] = new Triangle(copyOf(polygon->vertices[i]), copyOf(polygon->vertices[(i + 1) % n]), centre);
    });
    auto* mesh = new TriMesh(normalizeOnBuild, normalsOnBuild);
    mesh->vertices.reserve(copies.size() + centres.size());
    for (Vertex* v : copies)
        mesh->vertices.add(v);
    for (Vertex* v : centres)
        mesh->vertices.add(v);
    mesh->triangles.reserve(made.size());
    for (Triangle* t : made)
        mesh->triangles.add(t);
    mesh->build(withGeometry);
    mesh->path = path;
    mesh->folder = folder;
    mesh->name = name;
    return mesh;
}
