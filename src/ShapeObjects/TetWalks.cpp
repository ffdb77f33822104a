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
    if (face && face->tets.size() == 2)
        next = face->tets[0] == t ? face->tets[1] : face->tets[0];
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
    const TetFace* lastCrossed = entry;
    // A straight segment enters each tetrahedron at most once.
    for (size_t steps = 0; current && !current->barycentric(target, lambda); ++steps) {
        TetFace* crossed = nullptr;
        for (TetFace* f : current->faces) {
            double u, v, s;
            if (f != lastCrossed &&
                QuonMath::intersectRayTriangle(f->vertices[0]->position, f->vertices[1]->position,
                                               f->vertices[2]->position, start, dir, u, v, s) &&
                s > crossingMin && s <= crossingMax) {
                crossed = f;
                break;
            }
        }
        if (!crossed || steps >= mesh.tets.size()) {
            current = mesh.locatePoint(target);
            break;
        }
        if (crossed->tets.size() < 2) {
            exitFace = crossed;
            current = nullptr;
            break;
        }
        current = crossed->tets[0] == current ? crossed->tets[1] : crossed->tets[0];
        lastCrossed = crossed;
    }
    tet = current;
    return true;
}
