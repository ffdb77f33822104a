#pragma once
// The vertices and polygons of a surface mesh file, before triangulation into a TriMesh.
// The soup owns both lists' elements, made in one arena per kind: a large file's millions of
// them would otherwise cost an allocation and a page fault every few elements.

#include "FileIO/MeshArrays.h"
#include "ShapeObjects/SoupPolygon.h"
#include "ShapeObjects/Vertex.h"
#include "math/ElementArena.h"
#include "math/GPVector.h"

#include <string>

class TriMesh;

class PolygonSoup {
public:
    // Loads the file with readMeshFile; on failure (reported there) the soup stays empty.
    explicit PolygonSoup(const char* filePath);
    ~PolygonSoup();
    PolygonSoup(const PolygonSoup&) = delete;
    PolygonSoup& operator=(const PolygonSoup&) = delete;

    bool isLoaded() const { return loaded; }
    // A new TriMesh owned by the caller, every non-triangle fanned around its centroid; null when
    // the file did not load, so a failed import never replaces the caller's mesh. Without
    // geometry the mesh is built as far as its corners and normals (TriMesh::build(false)): all
    // that a surface read only for tetrahedralisation needs.
    TriMesh* toTriMesh(bool withGeometry = true) const;
    // The positions and triangles that toTriMesh(false)'s mesh of the file lists, in its order,
    // made straight from the file's record: a large surface read only to be tetrahedralised
    // costs no soup or TriMesh elements (gigabytes, first touched, for millions of triangles).
    // `radius` is the scale the positions were normalised by (TriMesh::radius). False, with
    // `surface` unchanged, when the file did not load (its reader said why).
    static bool readTriangles(const char* filePath, MeshArrays& surface, double& radius);

    std::string path;
    // Up to and including the last "\" or "/".
    std::string folder;
    // The file name without its extension.
    std::string name;
    QuonMath::GPVector<SoupPolygon> polygons;
    QuonMath::GPVector<Vertex> vertices;
    // Handed to the TriMesh on conversion.
    bool normalizeOnBuild = true;
    bool normalsOnBuild = true;

private:
    bool loaded = false;
    QuonMath::ElementArena<SoupPolygon> polygonArena;
    QuonMath::ElementArena<Vertex> vertexArena;
};
