/*
 * Answers a face's queries from its three vertices and its one or two tetrahedra: locating a point
 * in its plane, the tetrahedron across it or in a direction, each tetrahedron's vertex off the
 * face, and its edges and surface triangle. These are looked up in the vertices' and tetrahedra's
 * own lists at each call. Results follow the vertex order, the turned flag and the stored normal
 * as they stand, so the normal must be set before barycentric or tetInDirection runs.
 */
#include "ShapeObjects/TetFace.h"

#include "ShapeObjects/Tet.h"
#include "ShapeObjects/TetVert.h"
#include "ShapeObjects/Triangle.h"
#include "ShapeObjects/Vertex.h"

#include <algorithm>
#include <cmath>

using QuonMath::Vector3;

namespace {
constexpr double facePlaneTolerance = 1e-12;
constexpr double faceBarycentricTolerance = 1e-14;
} // namespace

TetFace::TetFace(TetVert* a, TetVert* b, TetVert* c) : vertices{a, b, c}
{
}

Vector3 TetFace::centroid() const
{
    return (vertices[0]->position + vertices[1]->position + vertices[2]->position) * (1.0 / 3.0);
}

bool TetFace::contains(const TetVert* v) const
{
    return std::find(vertices.begin(), vertices.end(), v) != vertices.end();
}

QuonMath::InlineGPVector<TetVert, 2> TetFace::oppositeVertices() const
{
    QuonMath::InlineGPVector<TetVert, 2> opposite;
    for (const Tet* t : tets) {
        // The first corner not on the face is taken; a tetrahedron with four distinct corners has
        // exactly one.
        const auto off =
            std::find_if(t->vertices.begin(), t->vertices.end(), [this](const TetVert* v) { return !contains(v); });
        if (off != t->vertices.end())
            opposite.add(*off);
    }
    return opposite;
}

QuonMath::InlineGPVector<TetEdge, 3> TetFace::edges() const
{
    QuonMath::InlineGPVector<TetEdge, 3> found;
    if (vertices.size() != 3)
        return found;
    // A turned face had the order v2, v1, v0 when its edges were first listed.
    const int from[3] = {turned ? 2 : 0, 1, turned ? 0 : 2};
    for (int k = 0; k < 3; ++k) {
        const TetVert* a = vertices[from[k]];
        const TetVert* b = vertices[from[(k + 1) % 3]];
        // A vertex with no edges gives no entry, so the list can hold fewer than three.
        TetEdge* e = a != b ? a->edgeTo(b) : a->edges.empty() ? nullptr : a->edges[0];
        if (e)
            found.add(e);
    }
    return found;
}

Triangle* TetFace::surfaceTriangle() const
{
    const Vertex* s = vertices[0]->surfaceVertex;
    if (!boundary || !s)
        return nullptr;
    const auto linked =
        std::find_if(s->triangles.begin(), s->triangles.end(), [this](const Triangle* t) { return t->link == this; });
    return linked != s->triangles.end() ? *linked : nullptr;
}

bool TetFace::barycentric(const Vector3& p, double lambda[3]) const
{
    const Vector3& v0 = vertices[0]->position;
    const Vector3 d = p - v0;
    if (std::abs(Vector3::dot(d, normal)) > facePlaneTolerance) {
        lambda[0] = lambda[1] = lambda[2] = -1.0;
        return false;
    }
    const Vector3 e1 = (vertices[1]->position - v0).normalized();
    const Vector3 q = Vector3::cross(normal, e1);
    const Vector3 a = vertices[1]->position - v0;
    const Vector3 b = vertices[2]->position - v0;
    // Since a lies along e1, a·q is zero: the q-part of d = λ1·a + λ2·b gives λ2 = d·q / b·q, and
    // the e1-part then gives λ1 = (d·e1 − λ2·b·e1) / a·e1.
    const double bq = Vector3::dot(b, q);
    lambda[2] = Vector3::dot(d, q) / bq;
    lambda[1] = (Vector3::dot(d, e1) * bq - Vector3::dot(b, e1) * Vector3::dot(d, q)) / (Vector3::dot(a, e1) * bq);
    lambda[0] = 1.0 - lambda[1] - lambda[2];
    for (int i = 0; i < 3; ++i) {
        // Written as a positive test so that non-finite coordinates of a degenerate face fail.
        if (!(lambda[i] >= -faceBarycentricTolerance && lambda[i] <= 1.0 + faceBarycentricTolerance))
            return false;
    }
    return true;
}

Tet* TetFace::otherTet(const Tet* t) const
{
    // A face of more than two tetrahedra (a non-manifold mesh) has no single other side.
    if (tets.size() != 2)
        return nullptr;
    // When t is neither tetrahedron, tets[0] is returned.
    return tets[0] == t ? tets[1] : tets[0];
}

Tet* TetFace::tetInDirection(const Vector3& dir) const
{
    // Reads tets[0] unconditionally, so the face must have at least one tetrahedron.
    const Tet* t0 = tets[0];
    Vector3 n = normal;
    // n is turned to point into tets[0]; a dir in the plane (zero dot) goes to tets[1].
    if (Vector3::dot(n, t0->centroid() - centroid()) < 0.0)
        n = -n;
    if (Vector3::dot(dir, n) > 0.0)
        return tets[0];
    return tets.size() == 2 ? tets[1] : nullptr;
}
