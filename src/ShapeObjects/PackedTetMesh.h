#pragma once
// A tetrahedral mesh's tetrahedra packed into a few flat arrays for point location. A walk step
// and a point test read one line per tetrahedron and the vertex positions here, where the element
// records would cost a cache miss for the tetrahedron, one for each of its lists and one for each
// vertex and face record. The records stay what the mesh is; these arrays are derived from them.

#include "math/FlatArray.h"
#include "math/GPVector.h"
#include "math/Vector3.h"

#include <array>
#include <cstdint>
#include <vector>

class Tet;
class TetVert;

// What a walk step reads of one tetrahedron, on one cache line.
struct alignas(64) PackedTet {
    // vertices[k]->index.
    std::array<int, 4> corners;
    // The tetrahedron on the other side of faces[k] (TetFace::otherTet); −1 when there is none.
    std::array<int, 4> neighbors;
    // faces[k]->index.
    std::array<int, 4> faces;
    // Which corner (0–3) is vertex j of face k, in two bits at 6k + 2j: the face's own vertex
    // order, which the crossing tests follow.
    uint32_t faceOrder;

    int faceCorner(int k, int j) const { return corners[(faceOrder >> (6 * k + 2 * j)) & 3u]; }
};

class PackedTetMesh {
public:
    // Packs connected tetrahedra; corners holds each tetrahedron's four vertex indices in list
    // order (TetMesh::packedTetCorners), and the faces are numbered below faceCount.
    void build(const QuonMath::GPVector<TetVert>& vertices, const QuonMath::GPVector<Tet>& tets,
               const std::vector<std::array<int, 4>>& corners, size_t faceCount);
    // build in two steps: the positions, corners and tetrahedra around each vertex, which the
    // boundary marching reads, need no faces, so the marching can start while the faces are
    // oriented; packFaces then adds the faces' part (the corners stay as they are).
    void packCorners(const QuonMath::GPVector<TetVert>& vertices, const std::vector<std::array<int, 4>>& corners);
    void packFaces(const QuonMath::GPVector<Tet>& tets, size_t faceCount);
    // Takes the vertex positions again after the mesh has moved its vertices.
    void copyPositions(const QuonMath::GPVector<TetVert>& vertices);
    // True when packed from a list of this many tetrahedra.
    bool covers(size_t tetCount) const { return built_ && tets.size() == tetCount; }
    // True when packCorners (or build) packed this many tetrahedra, the faces perhaps not yet.
    bool coversCorners(size_t tetCount) const { return cornersPacked_ && tets.size() == tetCount; }

    // Tet::barycentric of tetrahedron t, on these arrays.
    bool barycentric(int t, const QuonMath::Vector3& p, double lambda[4]) const;
    const int* tetsAroundBegin(int vertex) const { return tetsAround.data() + tetsAroundStart[vertex]; }
    const int* tetsAroundEnd(int vertex) const { return tetsAround.data() + tetsAroundStart[vertex + 1]; }

    // By vertex index.
    std::vector<QuonMath::Vector3> positions;
    // By tetrahedron index.
    QuonMath::FlatArray<PackedTet> tets;
    // The tetrahedra of vertex v (TetVert::tets, as indices, ascending) are
    // tetsAround[tetsAroundStart[v] .. tetsAroundStart[v + 1]).
    std::vector<int> tetsAroundStart;
    QuonMath::FlatArray<int> tetsAround;

private:
    bool built_ = false;
    bool cornersPacked_ = false;
};
