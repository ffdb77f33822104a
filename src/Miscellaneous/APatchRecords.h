#pragma once
// The records of an A-patch extraction: curve points on sub-edges, curve edges across sub-faces
// with their two half-edges, cells with their half-edge loops, and the display records.

#include "math/Vector3.h"

#include <vector>

struct SubEdge;
struct SubFace;
struct SubTet;
struct SubVertex;
struct APatchEdge;
struct APatchCell;
struct APatchHalfEdge;

// A zero of the function on a sub-edge.
struct APatchVertex {
    // Reference coordinates while its mesh tetrahedron is processed, world coordinates after.
    QuonMath::Vector3 position;
    const SubEdge* subEdge = nullptr;
    int tetIndex = -1;
    // Unit vector along the sub-edge from its negative end to its positive end.
    QuonMath::Vector3 direction;
    std::vector<APatchHalfEdge*> halfEdges;
    // The point this one was merged into: on the coarsest ancestor sub-edge that has one, or the
    // same point made by the tetrahedron across a mesh face; null for a point in use.
    APatchVertex* representative = nullptr;
    bool merged = false;
};

struct APatchHalfEdge {
    APatchVertex* start = nullptr;
    APatchVertex* end = nullptr;
    APatchEdge* edge = nullptr;
    APatchHalfEdge* twin = nullptr;
    // The next half-edge of its cell's loop.
    APatchHalfEdge* next = nullptr;
    APatchCell* cell = nullptr;
};

// The arc of the zero set across a sub-face, between the points on the two edges that meet at
// the face's odd vertex (the one whose sign differs from the two others).
struct APatchEdge {
    APatchHalfEdge halves[2];
    // Null for the edges that cut loops into triangles.
    const SubFace* subFace = nullptr;
    int tetIndex = -1;
    const SubVertex* oddVertex = nullptr;
    bool oddPositive = false;
    // The face of the mesh tetrahedron the edge lies on, or −1.
    int meshFace = -1;
    // The same edge made by the tetrahedron on the other side of that face.
    APatchEdge* neighbour = nullptr;
    // The edge on the coarsest ancestor sub-face that has one; null for a top-level edge.
    APatchEdge* ancestor = nullptr;
    std::vector<APatchEdge*> finer;
};

struct APatchCell {
    // 2 three-sided, 3 four-sided, 1 unresolved at the finest level.
    int kind = 0;
    int apex = -1;
    int apexClass = -1;
    // Positions in the sub-tetrahedron's edge list (tetEdgeTable) of an edge with both ends
    // positive and of one with both ends negative (four-sided cells).
    int positiveEdge = -1;
    int negativeEdge = -1;
    bool valid = true;
    APatchHalfEdge* first = nullptr;
    const SubTet* subTet = nullptr;
    int tetIndex = -1;
};

struct APatchControlPoint {
    QuonMath::Vector3 position;
    // +1 for a positive coefficient, −1 otherwise.
    int sign = 1;
};

struct APatchPolygon {
    std::vector<QuonMath::Vector3> points;
    // Unit normal of the first three points.
    QuonMath::Vector3 normal;
};
