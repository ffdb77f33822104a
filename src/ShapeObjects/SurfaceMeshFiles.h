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
