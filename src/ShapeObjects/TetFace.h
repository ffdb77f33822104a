#pragma once
// A triangular face of a tetrahedral mesh, shared by one tetrahedron (boundary) or two.
// Made by TetMesh::buildFaces; owns only its lists.

#include "ShapeObjects/GPElement.h"
#include "math/InlineGPVector.h"
#include "math/Vector3.h"

#include <cstdint>

class TetVert;
class TetEdge;
class Tet;
class Triangle;

class TetFace : public GPElement {
public:
    TetFace() = default;
    TetFace(TetVert* a, TetVert* b, TetVert* c);

    // First, in the tail of the element head.
    uint8_t boundary = 0;
    uint8_t visible = 1;
    // Set when the normals' pass turned the face by swapping vertices 0 and 2.
    uint8_t turned = 0;
    QuonMath::Vector3 normal;
    // The lists hold their usual lengths in place (a non-manifold face's third tetrahedron goes
    // to the heap).
    QuonMath::InlineGPVector<TetVert, 3> vertices;
    QuonMath::InlineGPVector<Tet, 2> tets;

    // Mean of the three vertex positions.
    QuonMath::Vector3 centroid() const;
    bool contains(const TetVert* v) const;
    // The boundary-surface triangle made for this face (the one linked to it among its first
    // vertex's surface triangles); null for interior faces and before the surface is built.
    Triangle* surfaceTriangle() const;
    // Parallel to tets: the vertex of each tetrahedron that is not on this face (none for a
    // tetrahedron that repeats a vertex). Found at each call among the tetrahedra's four
    // vertices: held, it cost every face 24 bytes, for the few passes that read it.
    QuonMath::InlineGPVector<TetVert, 2> oppositeVertices() const;

    // The edges v0v1, v1v2, v2v0 in the vertex order the face was made with (a turned face's
    // list starts v1v2, v0v1 in its present order); the first edge of a vertex stands for a
    // repeated one, and an edge the vertices do not have is left out. Found at each call in the
    // vertices' edge lists: held, they cost every face 32 bytes.
    QuonMath::InlineGPVector<TetEdge, 3> edges() const;

    // Barycentric coordinates of a point in the face's plane; false (and −1, −1, −1) when the
    // point is more than 1e-12 off the plane, otherwise true exactly when all three lie in
    // [−1e-14, 1 + 1e-14]. Uses the stored normal.
    bool barycentric(const QuonMath::Vector3& p, double lambda[3]) const;
    // The tetrahedron on the other side of the face from t; null on the boundary (and on a face
    // of more than two tetrahedra).
    Tet* otherTet(const Tet* t) const;
    // The tetrahedron on the side dir points to: tets[0] when dir points into it, else tets[1]
    // (null on the boundary).
    Tet* tetInDirection(const QuonMath::Vector3& dir) const;
};
