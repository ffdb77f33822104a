#include "ShapeObjects/TetWalks.h"

#include "ShapeObjects/TetMesh.h"
#include "gui/console/ConsoleLog.h"
#include "math/GeometryHelpers.h"
#include "math/Preconditions.h"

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

namespace {
// The first face of a tetrahedron that the segment from origin along dir crosses outwards inside
// the window, with its parameter s; −1 when none is. corners(i, p) gives face i's three
// corners, in the face's own vertex order, and then the opposite vertex, or false for a face
// that is not to be tried.
template <class Corners>
int exitFaceNumber(Corners&& corners, const Vector3& origin, const Vector3& dir, double& s)
{
    for (int i = 0; i < 4; ++i) {
        const Vector3* p[4];
        if (!corners(i, p))
            continue;
        const Vector3& a = *p[0];
        const Vector3& b = *p[1];
        const Vector3& c = *p[2];
        double u, v;
        if (!QuonMath::intersectRayTriangle(a, b, c, origin, dir, u, v, s) || !(s > crossingMin && s <= crossingMax))
            continue;
        // A segment leaves only through faces it crosses outwards, away from the opposite corner.
        // One that starts on a face and runs nearly along it may meet that face again inside the
        // window by rounding, going in.
        const Vector3 n = Vector3::cross(b - a, c - a);
        if (Vector3::dot(n, dir) * Vector3::dot(n, *p[3] - a) < 0.0)
            return i;
    }
    return -1;
}
} // namespace

TetFace* exitFace(const Tet* t, const TetFace* skip, const Vector3& origin, const Vector3& dir, double& s)
{
    const int i = exitFaceNumber(
        [t, skip](int k, const Vector3* p[4]) {
            const TetFace* f = t->faces[k];
            if (f == skip)
                return false;
            for (int j = 0; j < 3; ++j)
                p[j] = &f->vertices[j]->position;
            p[3] = &t->vertices[k]->position;
            return true;
        },
        origin, dir, s);
    return i < 0 ? nullptr : t->faces[i];
}

TetWalk::TetWalk(const TetMesh& mesh, Tet* start, const TetFace* entered)
    : tet(start), mesh_(mesh), at_(start ? start->index : -1), lastCrossed_(entered ? entered->index : -1)
{
    QUON_PRECONDITION(mesh.packedTets().covers(mesh.tets.size()));
}

TetWalk::TetWalk(const TetMesh& mesh, int start) : tet(nullptr), mesh_(mesh)
{
    QUON_PRECONDITION(mesh.packedTets().covers(mesh.tets.size()));
    enter(start);
}

void TetWalk::enter(int t)
{
    at_ = t;
    tet = t >= 0 ? mesh_.tets[t] : nullptr;
}

void TetWalk::beginSegment(const Vector3& from, const Vector3& to)
{
    origin_ = from;
    direction_ = to - from;
    steps_ = 0;
}

TetWalk::Step TetWalk::step()
{
    const PackedTetMesh& packed = mesh_.packedTets();
    const PackedTet& t = packed.tets[at_];
    const int k = exitFaceNumber(
        [&](int i, const Vector3* p[4]) {
            if (t.faces[i] == lastCrossed_)
                return false;
            for (int j = 0; j < 3; ++j)
                p[j] = &packed.positions[t.faceCorner(i, j)];
            p[3] = &packed.positions[t.corners[i]];
            return true;
        },
        origin_, direction_, s_);
    if (k < 0 || ++steps_ > mesh_.tets.size()) {
        face = nullptr;
        return Step::Stalled;
    }
    lastCrossed_ = t.faces[k];
    face = mesh_.faces[lastCrossed_];
    enter(t.neighbors[k]);
    return tet ? Step::Crossed : Step::LeftMesh;
}

void TetWalk::relocate(const Vector3& p)
{
    ++searchFallbacks;
    tet = mesh_.locatePoint(p);
    at_ = tet ? tet->index : -1;
    lastCrossed_ = -1;
}

bool TetWalk::barycentric(const Vector3& p, double lambda[4]) const
{
    QUON_PRECONDITION(at_ >= 0);
    return mesh_.packedTets().barycentric(at_, p, lambda);
}

bool TetWalk::contains(const Vector3& p) const
{
    double lambda[4];
    return barycentric(p, lambda);
}

namespace {
// The vertices of a tetrahedron that a point lies on (one to three of them), kept in place: a
// walk from a vertex looks at every tetrahedron around it.
struct OnVertices {
    int vertices[4];
    int count = 0;

    const int* begin() const { return vertices; }
    const int* end() const { return vertices + count; }
    bool holds(int v) const { return std::find(begin(), end(), v) != end(); }
};

// How far dir points into tetrahedron t past those of its faces that contain every vertex of
// `on`: the least cosine between dir and their inward normals (1 when no face contains them all).
double inwardness(const PackedTetMesh& mesh, int t, const OnVertices& on, const Vector3& dir)
{
    const std::array<int, 4>& c = mesh.tets[t].corners;
    double least = 1.0;
    for (int i = 0; i < 4; ++i) {
        if (on.holds(c[i]))
            continue;
        // Face i, opposite vertex i, holds every vertex of `on`.
        const Vector3& a = mesh.positions[c[(i + 1) % 4]];
        const Vector3& b = mesh.positions[c[(i + 2) % 4]];
        const Vector3& d = mesh.positions[c[(i + 3) % 4]];
        Vector3 normal = Vector3::cross(b - a, d - a).normalized();
        if (Vector3::dot(normal, mesh.positions[c[i]] - a) < 0.0)
            normal = -normal;
        least = std::min(least, Vector3::dot(normal, dir));
    }
    return least;
}

// tetEnteredFrom by index.
int enteredTet(const PackedTetMesh& mesh, const Vector3& start, int startTet, const Vector3& dir)
{
    double lambda[4];
    mesh.barycentric(startTet, start, lambda);
    // The vertex, edge or face of startTet that start lies on: its corners are those whose
    // weight is not zero.
    const std::array<int, 4>& corners = mesh.tets[startTet].corners;
    OnVertices on;
    for (int i = 0; i < 4; ++i) {
        if (lambda[i] >= onFaceTolerance)
            on.vertices[on.count++] = corners[i];
    }
    if (on.count == 4 || on.count == 0)
        return startTet;
    const int* const around = mesh.tetsAroundBegin(on.vertices[0]);
    const int* const aroundEnd = mesh.tetsAroundEnd(on.vertices[0]);
    // The tetrahedra around a vertex lie anywhere in the arrays: asking for all their lines, and
    // then for their corners' positions, before testing any lets the cache misses overlap
    // instead of following one another.
    for (const int* t = around; t != aroundEnd; ++t)
        __builtin_prefetch(&mesh.tets[*t]);
    for (const int* t = around; t != aroundEnd; ++t) {
        for (const int v : mesh.tets[*t].corners)
            __builtin_prefetch(&mesh.positions[v]);
    }
    const Vector3 unit = dir.normalized();
    int best = startTet;
    double bestInwardness = inwardness(mesh, startTet, on, unit);
    for (const int* t = around; t != aroundEnd; ++t) {
        const std::array<int, 4>& c = mesh.tets[*t].corners;
        const bool around =
            std::all_of(on.begin(), on.end(), [&c](int v) { return std::find(c.begin(), c.end(), v) != c.end(); });
        if (!around)
            continue;
        const double d = inwardness(mesh, *t, on, unit);
        if (d > bestInwardness || (d == bestInwardness && *t < best)) {
            best = *t;
            bestInwardness = d;
        }
    }
    return best;
}
} // namespace

long walkSearchFallbacks()
{
    return searchFallbacks.load();
}

Tet* tetEnteredFrom(const TetMesh& mesh, const Vector3& start, Tet* startTet, const Vector3& dir)
{
    QUON_PRECONDITION(startTet && mesh.packedTets().covers(mesh.tets.size()));
    return mesh.tets[enteredTet(mesh.packedTets(), start, startTet->index, dir)];
}

bool walkToContainingTet(const TetMesh& mesh, const Vector3& start, Tet* startTet, const Vector3& target, Tet*& tet,
                         TetFace*& exitFace)
{
    QUON_PRECONDITION(startTet && mesh.packedTets().covers(mesh.tets.size()));
    const PackedTetMesh& packed = mesh.packedTets();
    double lambda[4];
    if (!packed.barycentric(startTet->index, start, lambda)) {
        consoleError("point not in tet!");
        return false;
    }
    // Faces through start meet the segment at its very beginning, below the crossing window,
    // so none of them counts as crossed.
    TetWalk walk(mesh, enteredTet(packed, start, startTet->index, target - start));
    walk.beginSegment(start, target);
    while (walk.tet && !walk.barycentric(target, lambda)) {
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
