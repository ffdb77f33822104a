#include "ShapeObjects/SurfaceMeshFiles.h"

#include "FileIO/ObjModel.h"
#include "FileIO/SurfaceMeshFormats.h"
#include "ShapeObjects/MeshArraysElements.h"

using QuonMath::GPVector;
using QuonMath::Vector3;

namespace {
using ArraysReader = bool (*)(const char*, MeshArrays&);

// Reads the file into a record, then appends its elements; the record's corners count from the
// file's first vertex, so they move past the vertices already listed.
bool readSoup(ArraysReader read, const char* path, GPVector<Vertex>& vertices, GPVector<SoupPolygon>& polygons)
{
    MeshArrays arrays;
    if (!read(path, arrays))
        return false;
    if (const int listed = static_cast<int>(vertices.size())) {
        for (int& corner : arrays.polygonCorners)
            corner += listed;
    }
    appendSoupElements(arrays, vertices, polygons);
    return true;
}
} // namespace

bool readMeshFile(const char* path, GPVector<Vertex>& vertices, GPVector<SoupPolygon>& polygons)
{
    return readSoup(readMeshArrays, path, vertices, polygons);
}

bool readPlyMesh(const char* path, GPVector<Vertex>& vertices, GPVector<SoupPolygon>& polygons)
{
    return readSoup(readPlyArrays, path, vertices, polygons);
}

bool readOffMesh(const char* path, GPVector<Vertex>& vertices, GPVector<SoupPolygon>& polygons)
{
    return readSoup(readOffArrays, path, vertices, polygons);
}

bool readObjMesh(const char* path, GPVector<Vertex>& vertices, GPVector<SoupPolygon>& polygons)
{
    return readSoup(readObjArrays, path, vertices, polygons);
}

bool readObjTriMesh(const char* path, GPVector<Vertex>& vertices, GPVector<Triangle>& triangles)
{
    ObjModel model;
    if (!model.load(path))
        return rejectMeshFile(path, model.error);
    const bool perVertexNormals = model.normals.size() >= model.vertices.size();
    const bool perVertexUVs = model.textureCoords.size() >= model.vertices.size();
    for (const ObjFace& face : model.faces) {
        if (face.vertexCount < 3)
            continue;
        Vertex* corners[3];
        for (int k = 0; k < 3; ++k) {
            const Vector3& p = model.vertices[face.vertexIndex[k]];
            corners[k] = new Vertex(p.x, p.y, p.z);
            if (perVertexNormals && face.normalIndex[k] >= 0)
                corners[k]->normal = model.normals[face.normalIndex[k]];
            if (perVertexUVs && face.textureIndex[k] >= 0) {
                const Vector3& uv = model.textureCoords[face.textureIndex[k]];
                corners[k]->texCoord = QuonMath::Vector2(uv.x, uv.y);
            }
            vertices.add(corners[k]);
        }
        triangles.add(new Triangle(corners));
    }
    return true;
}
