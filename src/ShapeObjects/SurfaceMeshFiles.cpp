/*
 * Reads polygon-soup and triangle meshes from files and writes PLY and JavaView surfaces. The soup
 * readers share readSoup, which parses a whole file into a MeshArrays record before anything is
 * appended to the caller's lists. The writers and readJvxSurfaceFile describe triangles by their
 * corners' element indices through faceIndices, so those indices must match the vertices'
 * positions in the list. Write failures are reported on the console by reportWrite.
 */
#include "ShapeObjects/SurfaceMeshFiles.h"

#include "FileIO/ExportFormats.h"
#include "FileIO/ObjModel.h"
#include "FileIO/SurfaceMeshFormats.h"
#include "ShapeObjects/MeshArraysElements.h"
#include "ShapeObjects/TriMesh.h"
#include "gui/console/ConsoleLog.h"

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
    // Only a nonzero count shifts the corners: with 10 vertices already listed, a file corner 0
    // becomes 10, so polygons of several files can share one vertex list.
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
    // Takes readMeshArrays as its reader.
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
    // Nothing has been appended yet when loading fails, so the lists stay as they were.
    if (!model.load(path))
        return rejectMeshFile(path, model.error);
    // A normal or texture coordinate is copied only when the file holds at least as many of them
    // as positions, and only for corners that carry an index of it (index ≥ 0).
    const bool perVertexNormals = model.normals.size() >= model.vertices.size();
    const bool perVertexUVs = model.textureCoords.size() >= model.vertices.size();
    for (const ObjFace& face : model.faces) {
        if (face.vertexCount < 3)
            continue;
        Vertex* corners[3];
        // Each face makes three new vertices, so a position used by two faces becomes two
        // vertices; only the first three corners of a larger face are read.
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

namespace {

std::vector<TriangleIndices> faceIndices(const GPVector<Triangle>& triangles)
{
    std::vector<TriangleIndices> faces;
    faces.reserve(triangles.size());
    for (const Triangle* t : triangles)
        faces.push_back({t->vertices[0]->index, t->vertices[1]->index, t->vertices[2]->index});
    return faces;
}

bool reportWrite(const char* path, bool written)
{
    if (!written)
        consoleError("cannot write \"%s\"", path);
    return written;
}

} // namespace

bool writePlyFile(const char* path, GPVector<Vertex>& vertices, const GPVector<Triangle>& triangles)
{
    std::vector<Vector3> positions, normals;
    for (size_t i = 0; i < vertices.size(); ++i) {
        // The indices are renumbered here so that faceIndices writes list positions.
        vertices[i]->index = static_cast<int32_t>(i);
        positions.push_back(vertices[i]->position);
        normals.push_back(vertices[i]->normal);
    }
    return reportWrite(path, writePlyAsciiArrays(path, positions, normals, faceIndices(triangles)));
}

bool writeJvxSurfaceFile(const char* path, const TriMesh& mesh, const std::vector<Vector3>& vertexVectors)
{
    JvxSurfaceRecord record;
    for (const Vertex* v : mesh.vertices)
        record.positions.push_back(v->position);
    record.faces = faceIndices(mesh.triangles);
    // vertexVectors is read at each face's corner indices, so it needs an entry for every index
    // the triangles use.
    for (const TriangleIndices& face : record.faces)
        record.faceVectors.push_back((vertexVectors[face[0]] + vertexVectors[face[1]] + vertexVectors[face[2]]) / 3.0);
    record.matchings.assign(record.faces.size(), {0, 0, 0});
    return reportWrite(path, writeJvxSurfaceArrays(path, record));
}

bool readJvxSurfaceFile(const char* path, TriMesh& mesh)
{
    std::vector<Vector3> vectors;
    std::vector<TriangleIndices> matchings;
    // The mesh's own faces are handed to the reader, and nothing in the mesh changes unless it
    // succeeds.
    if (!readJvxSurfaceArrays(path, faceIndices(mesh.triangles), vectors, matchings))
        return false;
    for (size_t i = 0; i < mesh.triangles.size(); ++i) {
        const Triangle* t = mesh.triangles[i];
        // The 3D face vector is kept only as its components along the triangle's axisU and axisV,
        // so any part along the normal is dropped.
        mesh.sparseField[t] = QuonMath::Vector2(Vector3::dot(t->axisU, vectors[i]), Vector3::dot(t->axisV, vectors[i]));
        mesh.matchings[t->corners[1]] = matchings[i][0];
        mesh.matchings[t->corners[2]] = matchings[i][1];
        mesh.matchings[t->corners[0]] = matchings[i][2];
    }
    return true;
}
