#pragma once
// An edge of a TriMesh, made by TriMesh::buildEdges; owns only its lists.

#include "ShapeObjects/GPElement.h"
#include "math/InlineGPVector.h"

class Vertex;
class Triangle;
class Corner;
class TetEdge;

class Edge : public GPElement {
public:
    // Black, with the length between the two ends at creation.
    Edge(Vertex* a, Vertex* b);
    Edge(const Edge&) = delete;
    Edge& operator=(const Edge&) = delete;

    // On the boundary surface of a TetMesh, the tetrahedral edge this edge was made from.
    TetEdge* tag = nullptr;
    // Not updated when the vertices move.
    double length = 0.0;
    // In the order the first triangle that met the edge runs through them.
    Vertex* end0 = nullptr;
    Vertex* end1 = nullptr;
    // The corners opposite this edge, one per incident triangle, in triangle order. Both lists
    // hold a manifold edge's two items in place.
    QuonMath::InlineGPVector<Corner, 2> corners;
    QuonMath::InlineGPVector<Triangle, 2> triangles;
};
