#include "ShapeObjects/TetWalks.h"

#include "ShapeObjects/TetMesh.h"
#include "gui/console/ConsoleLog.h"
#include "math/GeometryHelpers.h"

using QuonMath::Vector3;

namespace {
// A start closer than this to a face lies on it.
constexpr double onFaceTolerance = 1e-12;
// Window of a face crossing along the segment, in units of the whole segment.
constexpr double crossingMin = 1e-13;
constexpr double crossingMax = 1.0000000000001;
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
    for (TetFace* f : t->faces) {
        double u, v;
        if (f != skip &&
            QuonMath::intersectRayTriangle(f->vertices[0]->position, f->vertices[1]->position,
                                           f->vertices[2]->position, origin, dir, u, v, s) &&
            s > crossingMin && s <= crossingMax)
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
    tet = mesh_.locatePoint(p);
    lastCrossed_ = nullptr;
}

bool walkToContainingTet(const TetMesh& mesh, const Vector3& start, Tet* startTet, const Vector3& target, Tet*& tet,
                         TetFace*& exitFace)
{
    double lambda[4];
    if (!startTet->barycentric(start, lambda)) {
        consoleError("point not in tet!");
        return false;
    }
    TetFace* entry = nullptr;
    for (int i = 0; i < 4 && !entry; ++i) {
        if (lambda[i] < onFaceTolerance)
            entry = startTet->oppositeFace(startTet->vertices[i]);
    }
    const Vector3 dir = target - start;
    Tet* current = startTet;
    if (entry && entry->tets.size() == 2) {
        Tet* t0 = entry->tets[0];
        Vector3 inward = entry->normal;
        if (Vector3::dot(inward, t0->centroid - entry->centroid()) <= 0.0)
            inward = -inward;
        if (Vector3::dot(dir, inward) > 0.0 && current != t0)
            current = t0;
        else if (Vector3::dot(dir, -inward) > 0.0)
            current = entry->tets[1];
    }
    TetWalk walk(mesh, current, entry);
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
