#pragma once
// The mesh elements made from, and listed as, the plain MeshArrays record that the file formats
// and TetGen read and write: one function per mesh kind and direction. Corners in a record that
// is appended count over the vertices already in the list followed by the record's own.

#include "FileIO/MeshArrays.h"
#include "ShapeObjects/SoupPolygon.h"
#include "ShapeObjects/Tet.h"
#include "ShapeObjects/TetFace.h"
#include "ShapeObjects/TetVert.h"
#include "ShapeObjects/Triangle.h"
#include "ShapeObjects/Vertex.h"
#include "math/ElementArena.h"
#include "math/GPVector.h"

class TriMesh;

// One TetVert per position, one TetFace per triangle and one Tet per tetrahedron, made on all
// threads and listed in record order: the vertices and tetrahedra in the arenas when they are
// given (which then own them), else one by one.
void appendTetElements(const MeshArrays& arrays, QuonMath::GPVector<TetVert>& vertices,
                       QuonMath::GPVector<TetFace>& faces, QuonMath::GPVector<Tet>& tets,
                       QuonMath::ElementArena<TetVert>* vertexArena = nullptr,
                       QuonMath::ElementArena<Tet>* tetArena = nullptr);
// The lists in list order; corners are the vertices' indices.
MeshArrays tetElementArrays(const QuonMath::GPVector<TetVert>& vertices, const QuonMath::GPVector<TetFace>& faces,
                            const QuonMath::GPVector<Tet>& tets);

// One Vertex per position and one SoupPolygon per polygon, made on all threads and listed in
// record order: in the arenas when they are given (which then own them), else one by one.
void appendSoupElements(const MeshArrays& arrays, QuonMath::GPVector<Vertex>& vertices,
                        QuonMath::GPVector<SoupPolygon>& polygons,
                        QuonMath::ElementArena<Vertex>* vertexArena = nullptr,
                        QuonMath::ElementArena<SoupPolygon>* polygonArena = nullptr);
// One Vertex per position and one Triangle per triangle.
void appendTriangleElements(const MeshArrays& arrays, QuonMath::GPVector<Vertex>& vertices,
                            QuonMath::GPVector<Triangle>& triangles);
// The surface's vertex positions and its triangles by vertex index.
MeshArrays triMeshArrays(const TriMesh& surface);
