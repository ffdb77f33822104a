/*
 * Tetrahedron geometry from corner positions: edge lookup, centroid, a local orthonormal frame,
 * flatness, height and barycentric containment. The free functions take plain positions so packed
 * arrays can use them; the Tet members pass their vertices' positions to them.
 */
#include "ShapeObjects/Tet.h"

#include "ShapeObjects/TetFace.h"
#include "ShapeObjects/TetVert.h"

#include <algorithm>
#include <cmath>

using QuonMath::Vector3;

namespace {
constexpr double insideTolerance = 1e-13;

// Determinant of the matrix with columns a, b, c.
double det3(const Vector3& a, const Vector3& b, const Vector3& c)
{
    return Vector3::dot(a, Vector3::cross(b, c));
}
} // namespace

Tet::Tet(TetVert* a, TetVert* b, TetVert* c, TetVert* d) : vertices{a, b, c, d}
{
}

TetEdge* Tet::edge(int k) const
{
    // A default-constructed tetrahedron has no vertices, so it yields null instead of indexing
    // past the list.
    if (vertices.size() != 4)
        return nullptr;
    return vertices[edgeEnds[k][0]]->edgeTo(vertices[edgeEnds[k][1]]);
}

std::array<TetEdge*, 6> Tet::edges() const
{
    std::array<TetEdge*, 6> found;
    for (int k = 0; k < 6; ++k)
        found[k] = edge(k);
    return found;
}

Vector3 Tet::centroid() const
{
    return (vertices[0]->position + vertices[1]->position + vertices[2]->position + vertices[3]->position) * 0.25;
}

TetFrame Tet::frame() const
{
    const Vector3& p0 = vertices[0]->position;
    const Vector3& p1 = vertices[1]->position;
    const Vector3& p2 = vertices[2]->position;
    TetFrame f;
    f.origin = p0;
    f.axisU = (p1 - p0).normalized();
    // The argument order makes axisU, axisV, axisW a right-handed orthonormal frame.
    f.axisW = Vector3::cross(p2 - p0, f.axisU).normalized();
    f.axisV = Vector3::cross(f.axisW, f.axisU);
    f.localCoords[0] = Vector3();
    for (int i = 1; i < 4; ++i)
        f.localCoords[i] = f.worldToLocal(vertices[i]->position);
    return f;
}

Vector3 TetFrame::worldToLocal(const Vector3& p) const
{
    const Vector3 d = p - origin;
    return {Vector3::dot(axisU, d), Vector3::dot(axisV, d), Vector3::dot(axisW, d)};
}

bool tetIsFlat(const Vector3& p0, const Vector3& p1, const Vector3& p2, const Vector3& p3)
{
    // The exact comparison with zero counts only exactly degenerate corners as flat.
    return det3(p0 - p3, p1 - p3, p2 - p3) == 0.0;
}

double tetHeight(const Vector3& p0, const Vector3& p1, const Vector3& p2, const Vector3& p3)
{
    const Vector3 a = p1 - p0, b = p2 - p0, c = p3 - p0;
    // Six times the volume over twice the largest face's area.
    const double face = std::max({Vector3::cross(a, b).length(), Vector3::cross(b, c).length(),
                                  Vector3::cross(c, a).length(), Vector3::cross(b - a, c - a).length()});
    // For the corner tetrahedron at the origin with unit axes, det3 is 1 and the largest cross
    // length is √3, so the height is 1/√3 ≈ 0.577.
    return face > 0.0 ? std::fabs(det3(a, b, c)) / face : 0.0;
}

bool tetBarycentric(const Vector3& p0, const Vector3& p1, const Vector3& p2, const Vector3& p3, const Vector3& q,
                    double lambda[4])
{
    const Vector3 a = p0 - p3;
    const Vector3 b = p1 - p3;
    const Vector3 c = p2 - p3;
    const Vector3 p = q - p3;
    const double d = det3(a, b, c);
    const double divisor = d != 0.0 ? d : 1.0;
    // Cramer's rule with p3 as origin; for q = p3 the weights come out 0, 0, 0, 1, which counts as
    // inside.
    lambda[0] = det3(p, b, c) / divisor;
    lambda[1] = det3(a, p, c) / divisor;
    lambda[2] = det3(a, b, p) / divisor;
    lambda[3] = 1.0 - lambda[0] - lambda[1] - lambda[2];
    for (int i = 0; i < 4; ++i) {
        // Written as a negated comparison so that a NaN weight also rejects the point.
        if (!(lambda[i] > -insideTolerance))
            return false;
    }
    return true;
}

bool Tet::isFlat() const
{
    return tetIsFlat(vertices[0]->position, vertices[1]->position, vertices[2]->position, vertices[3]->position);
}

bool Tet::barycentric(double x, double y, double z, double lambda[4]) const
{
    return tetBarycentric(vertices[0]->position, vertices[1]->position, vertices[2]->position, vertices[3]->position,
                          Vector3(x, y, z), lambda);
}

bool Tet::contains(const Vector3& p) const
{
    double lambda[4];
    return barycentric(p, lambda);
}

TetFace* Tet::oppositeFace(const TetVert* v) const
{
    for (TetFace* f : faces) {
        if (!f->contains(v))
            return f;
    }
    return nullptr;
}
