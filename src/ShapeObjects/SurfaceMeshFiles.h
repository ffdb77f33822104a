#pragma once
// Surface mesh files (PLY, OBJ, OFF) read as a polygon soup: vertices and polygons of any size,
// parsed by FileIO/SurfaceMeshFormats. Every reader is transactional: it parses and checks the
// whole file (counts, indices, truncation) first and only then appends to the lists. On failure
// it prints one console line naming the file and the reason, returns false and leaves the lists
// as they were.

#include "ShapeObjects/SoupPolygon.h"
#include "ShapeObjects/Triangle.h"
#include "ShapeObjects/Vertex.h"
#include "math/GPVector.h"

#include <vector>

// Chooses the reader by the extension after the last "." (PLY, OBJ or OFF in any letter case);
// any other extension is reported and yields false.
bool readMeshFile(const char* path, QuonMath::GPVector<Vertex>& vertices, QuonMath::GPVector<SoupPolygon>& polygons);
bool readPlyMesh(const char* path, QuonMath::GPVector<Vertex>& vertices, QuonMath::GPVector<SoupPolygon>& polygons);
bool readOffMesh(const char* path, QuonMath::GPVector<Vertex>& vertices, QuonMath::GPVector<SoupPolygon>& polygons);
bool readObjMesh(const char* path, QuonMath::GPVector<Vertex>& vertices, QuonMath::GPVector<SoupPolygon>& polygons);

// Reads an OBJ file straight into triangles whose corners are vertices of their own (faces share
// none), with the file's normals and texture coordinates when it has one per vertex. Faces with
// fewer than three corners are skipped; a four-corner face keeps its first three.
bool readObjTriMesh(const char* path, QuonMath::GPVector<Vertex>& vertices, QuonMath::GPVector<Triangle>& triangles);

class TriMesh;

// ASCII PLY of the triangles with positions and normals. Every vertex's element index becomes
// its position in the list first. False, reported, when the file cannot be written.
bool writePlyFile(const char* path, QuonMath::GPVector<Vertex>& vertices, const QuonMath::GPVector<Triangle>& triangles);
// A JavaView surface of the mesh with, per triangle, the mean of its corners' vectors (one per
// vertex, by index) and zero matchings: what readJvxSurfaceFile reads back.
bool writeJvxSurfaceFile(const char* path, const TriMesh& mesh, const std::vector<QuonMath::Vector3>& vertexVectors);
// The face vectors, in each triangle's frame, into mesh.sparseField and the matchings m1 m2 m3 into
// the corners 1, 2, 0 of mesh.matchings; the file's faces must be the mesh's, vertex for vertex.
// False, with the mesh unchanged, otherwise ("ERROR: can't read jvx file.").
bool readJvxSurfaceFile(const char* path, TriMesh& mesh);
