#pragma once
// An edge of a tetrahedral mesh, made by TetMesh::buildEdges; owns only its lists.

#include "ShapeObjects/GPElement.h"
#include "math/ElementList.h"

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
    QuonMath::ElementList<TetFace> faces;
    QuonMath::ElementList<Tet> tets;
};
