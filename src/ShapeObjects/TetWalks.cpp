#include "ShapeObjects/TetWalks.h"

#include "ShapeObjects/TetMesh.h"
#include "gui/console/ConsoleLog.h"
#include "math/GeometryHelpers.h"

#include <algorithm>
#include <atomic>

using QuonMath::Vector3;

namespace {
// A start closer than this to a face lies on it.
constexpr double onFaceTolerance = 1e-12;
// Window of a face crossing along the segment, in units of the whole segment.
constexpr double crossingMin = 1e-13;
constexpr double crossingMax = 1.0000000000001;
// Walks that stalled and searched for their point, since the program started.
std::atomic<long> searchFallbacks{0};
} // namespace

void rotateAroundEdge(const TetEdge* e, const TetFace* from, const Tet* t, TetFace*& face, Tet*& next)
{
    face = nullptr;
    next = nullptr;
    for (TetFace* f : t->faces) {
        if (f != from && f->contains(e->v0) && f->contains(e->v1)) {
            face = f;
            break;
        }
    }
    if (face)
        next = face->otherTet(t);
}

TetFace* exitFace(const Tet* t, const TetFace* skip, const Vector3& origin, const Vector3& dir, double& s)
{
    for (int i = 0; i < 4; ++i) {
        TetFace* f = t->faces[i];
        const Vector3& a = f->vertices[0]->position;
        const Vector3& b = f->vertices[1]->position;
        const Vector3& c = f->vertices[2]->position;
        double u, v;
        if (f == skip || !QuonMath::intersectRayTriangle(a, b, c, origin, dir, u, v, s) ||
            !(s > crossingMin && s <= crossingMax))
            continue;
        // A segment leaves only through faces it crosses outwards, away from the opposite corner.
        // One that starts on a face and runs nearly along it may meet that face again inside the
        // window by rounding, going in.
        const Vector3 n = Vector3::cross(b - a, c - a);
        if (Vector3::dot(n, dir) * Vector3::dot(n, t->vertices[i]->position - a) < 0.0)
            return f;
    }
    return nullptr;
}

void TetWalk::beginSegment(const Vector3& from, const Vector3& to)
{
    origin_ = from;
    direction_ = to - from;
    steps_ = 0;
}

TetWalk::Step TetWalk::step()
{
    face = exitFace(tet, lastCrossed_, origin_, direction_, s_);
    if (!face || ++steps_ > mesh_.tets.size()) {
        face = nullptr;
        return Step::Stalled;
    }
    lastCrossed_ = face;
    tet = face->otherTet(tet);
    return tet ? Step::Crossed : Step::LeftMesh;
}

void TetWalk::relocate(const Vector3& p)
{
    ++searchFallbacks;
    tet = mesh_.locatePoint(p);
    lastCrossed_ = nullptr;
}

namespace {
// The vertices of a tetrahedron that a point lies on (one to three of them), kept in place: a
// walk from a vertex looks at every tetrahedron around it.
struct OnVertices {
    const TetVert* vertices[4];
    int count = 0;

    const TetVert* const* begin() const { return vertices; }
    const TetVert* const* end() const { return vertices + count; }
    bool holds(const TetVert* v) const { return std::find(begin(), end(), v) != end(); }
};

// How far dir points into t past those of its faces that contain every vertex of `on`: the
// least cosine between dir and their inward normals (1 when no face contains them all).
double inwardness(const Tet* t, const OnVertices& on, const Vector3& dir)
{
    double least = 1.0;
    for (int i = 0; i < 4; ++i) {
        if (on.holds(t->vertices[i]))
            continue;
        // Face i, opposite vertex i, holds every vertex of `on`.
        const Vector3& a = t->vertices[(i + 1) % 4]->position;
        const Vector3& b = t->vertices[(i + 2) % 4]->position;
        const Vector3& c = t->vertices[(i + 3) % 4]->position;
        Vector3 normal = Vector3::cross(b - a, c - a).normalized();
        if (Vector3::dot(normal, t->vertices[i]->position - a) < 0.0)
            normal = -normal;
        least = std::min(least, Vector3::dot(normal, dir));
    }
    return least;
}
} // namespace

long walkSearchFallbacks()
{
    return searchFallbacks.load();
}

Tet* tetEnteredFrom(const Vector3& start, Tet* startTet, const Vector3& dir)
{
    double lambda[4];
    startTet->barycentric(start, lambda);
    // The vertex, edge or face of startTet that start lies on: its corners are those whose
    // weight is not zero.
    OnVertices on;
    for (int i = 0; i < 4; ++i) {
        if (lambda[i] >= onFaceTolerance)
            on.vertices[on.count++] = startTet->vertices[i];
    }
    if (on.count == 4 || on.count == 0)
        return startTet;
    const Vector3 unit = dir.normalized();
    Tet* best = startTet;
    double bestInwardness = inwardness(startTet, on, unit);
    for (Tet* t : on.vertices[0]->tets) {
        const bool around = std::all_of(on.begin(), on.end(), [t](const TetVert* v) {
            return std::find(t->vertices.begin(), t->vertices.end(), v) != t->vertices.end();
        });
        if (!around)
            continue;
        const double d = inwardness(t, on, unit);
        if (d > bestInwardness || (d == bestInwardness && t->index < best->index)) {
            best = t;
            bestInwardness = d;
        }
    }
    return best;
}

bool walkToContainingTet(const TetMesh& mesh, const Vector3& start, Tet* startTet, const Vector3& target, Tet*& tet,
                         TetFace*& exitFace)
{
    double lambda[4];
    if (!startTet->barycentric(start, lambda)) {
        consoleError("point not in tet!");
        return false;
    }
    // Faces through start meet the segment at its very beginning, below the crossing window,
    // so none of them counts as crossed.
    TetWalk walk(mesh, tetEnteredFrom(start, startTet, target - start));
    walk.beginSegment(start, target);
    while (walk.tet && !walk.tet->barycentric(target, lambda)) {
        const TetWalk::Step step = walk.step();
        if (step == TetWalk::Step::Stalled) {
            walk.relocate(target);
            break;
        }
        if (step == TetWalk::Step::LeftMesh) {
            exitFace = walk.face;
            break;
        }
    }
    tet = walk.tet;
    return true;
}
