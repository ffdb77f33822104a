#pragma once
// A tetrahedron of a tetrahedral mesh with its local frame. The mesh owns it; it owns only
// its lists.

#include "ShapeObjects/GPElement.h"
#include "math/InlineGPVector.h"
#include "math/Vector3.h"

#include <array>
#include <cstdint>

class TetVert;
class TetEdge;
class TetFace;

// A tetrahedron's local frame: the origin at v0, axisU along v0v1, axisW normal to the plane of
// v0, v1, v2, and the vertices in that frame (the first always the origin).
struct TetFrame {
    QuonMath::Vector3 origin;
    QuonMath::Vector3 axisU;
    QuonMath::Vector3 axisV;
    QuonMath::Vector3 axisW;
    QuonMath::Vector3 localCoords[4];

    QuonMath::Vector3 worldToLocal(const QuonMath::Vector3& p) const;
};

class Tet : public GPElement {
public:
    Tet() = default;
    Tet(TetVert* a, TetVert* b, TetVert* c, TetVert* d);

    uint8_t visible = 1;
    // When set the cut plane never hides this tetrahedron.
    uint8_t keepVisible = 0;
    uint8_t boundary = 0;
    // The lists hold their fixed lengths in place.
    QuonMath::InlineGPVector<TetVert, 4> vertices;
    // faces[i] is the face opposite vertices[i].
    QuonMath::InlineGPVector<TetFace, 4> faces;

    // The six edges (v0v1, v0v2, v0v3, v1v2, v1v3, v2v3), found at each call in the vertices'
    // edge lists (null before the mesh is connected): held, they cost every tetrahedron 56 bytes,
    // for the few passes that read them.
    std::array<TetEdge*, 6> edges() const;
    // The vertex pairs of the six edges, in that order.
    static constexpr int edgeEnds[6][2] = {{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}};
    // Edge k of that order alone.
    TetEdge* edge(int k) const;

    // The centroid and the frame are worked out from the vertex positions at each call: held,
    // they were more than half of a tetrahedron's bytes, for the few passes that read them. A
    // caller that reads several of the frame's members takes it once.
    QuonMath::Vector3 centroid() const;
    TetFrame frame() const;
    // Barycentric weights of (x, y, z) for v0..v3; true exactly when every weight is above
    // −1e-13, so points on a face or just outside it count as inside. A flat tetrahedron
    // gives undivided determinants instead of a division by zero.
    bool barycentric(double x, double y, double z, double lambda[4]) const;
    bool barycentric(const QuonMath::Vector3& p, double lambda[4]) const { return barycentric(p.x, p.y, p.z, lambda); }
    bool contains(const QuonMath::Vector3& p) const;
    // True when the vertices span no volume; barycentric then accepts points far outside.
    bool isFlat() const;
    // The first face that does not contain v; null when every face contains it.
    TetFace* oppositeFace(const TetVert* v) const;
};

// Tet::barycentric and Tet::isFlat for a tetrahedron given by its corner positions, for code that
// reads positions from packed arrays instead of the vertex records.
bool tetBarycentric(const QuonMath::Vector3& p0, const QuonMath::Vector3& p1, const QuonMath::Vector3& p2,
                    const QuonMath::Vector3& p3, const QuonMath::Vector3& p, double lambda[4]);
bool tetIsFlat(const QuonMath::Vector3& p0, const QuonMath::Vector3& p1, const QuonMath::Vector3& p2,
               const QuonMath::Vector3& p3);
// The height of the tetrahedron over its largest face; 0 when its corners lie on one line.
double tetHeight(const QuonMath::Vector3& p0, const QuonMath::Vector3& p1, const QuonMath::Vector3& p2,
                 const QuonMath::Vector3& p3);
