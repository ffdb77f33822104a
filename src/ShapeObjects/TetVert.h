#pragma once
// A vertex of a tetrahedral mesh. The mesh owns it and fills its incidence lists in
// TetMesh::connect; the vertex owns only its lists.

#include "ShapeObjects/GPElement.h"
#include "math/ElementList.h"
#include "math/Vector3.h"

#include <cstdint>

class TetEdge;
class TetFace;
class Tet;
class Vertex;

class TetVert : public GPElement {
public:
    TetVert() = default;
    explicit TetVert(const QuonMath::Vector3& p) : position(p) {}

    // First, in the tail of the element head.
    uint8_t boundary = 0;
    uint8_t visible = 1;
    // The boundary-surface vertex made for this vertex; null for interior vertices.
    Vertex* surfaceVertex = nullptr;
    // Mean distance to the neighbours, set by TetMesh::build.
    float meanEdgeLength = 0.0f;
    // Distance to the mesh boundary along the mesh; −1 until computed.
    float boundaryDistance = -1.0f;
    QuonMath::Vector3 position;
    // Entry i of neighbors is the other end of entry i of edges.
    QuonMath::ElementList<TetVert> neighbors;
    QuonMath::ElementList<TetEdge> edges;
    QuonMath::ElementList<TetFace> faces;
    QuonMath::ElementList<Tet> tets;

    // The first of edges (in list order) whose other end is b; null when none is. The
    // tetrahedra's and faces' edges are found here when read.
    TetEdge* edgeTo(const TetVert* b) const
    {
        for (unsigned i = 0; i < neighbors.size(); ++i) {
            if (neighbors[i] == b)
                return edges[i];
        }
        return nullptr;
    }
};
