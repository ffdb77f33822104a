#pragma once
// One triangle's view of one of its vertices; made only by TriMesh::buildCorners.

#include "ShapeObjects/GPElement.h"
#include "math/Vector2.h"

class Triangle;
class Vertex;
class Edge;

class Corner : public GPElement {
public:
    Triangle* triangle = nullptr;
    Vertex* vertex = nullptr;
    // The triangle's edge opposite this corner.
    Edge* edge = nullptr;
    // +1 when the opposite edge's end0 is the vertex of next, else −1.
    int sign = 0;
    Corner* prev = nullptr;
    Corner* next = nullptr;
    // The corner across edge in the neighbouring triangle; null on a boundary edge.
    Corner* opposite = nullptr;
    int localIndex = 0;
    // The vertex in the triangle frame.
    QuonMath::Vector2 localPos;
    // Interior angle in radians.
    double angle = 0.0;
    QuonMath::Vector2 edgePerp;
    QuonMath::Vector2 value;
};
