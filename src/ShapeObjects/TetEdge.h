#pragma once
// An edge of a tetrahedral mesh, made by TetMesh::buildEdges; owns only its lists.

#include "ShapeObjects/GPElement.h"
#include "math/InlineGPVector.h"

#include <cstdint>

class TetVert;
class TetFace;
class Tet;

class TetEdge : public GPElement {
public:
    TetEdge() = default;
    TetEdge(TetVert* a, TetVert* b) : v0(a), v1(b) {}

    uint8_t visible = 1;
    TetVert* v0 = nullptr;
    TetVert* v1 = nullptr;

    // The faces with this edge among their edges (TetFace::edges), ascending by index, a face
    // once for each time it lists the edge. Found at each call among the ends' faces: held, the
    // lists cost about 68 bytes per tetrahedron, for the few passes that read them.
    QuonMath::InlineGPVector<TetFace, 12> faces() const;
    // The tetrahedra with this edge, ascending by index (a tetrahedron once for each of its
    // edges with these ends), found at each call among v0's tetrahedra: held, the lists cost
    // about 67 bytes per tetrahedron.
    QuonMath::InlineGPVector<Tet, 12> tets() const;
};
