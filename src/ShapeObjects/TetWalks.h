#pragma once
// Moving through a tetrahedral mesh: turning around an edge from face to face, and walking
// along straight segments from tetrahedron to tetrahedron through the faces they cross.

#include "math/Vector3.h"

#include <cstddef>

class TetMesh;
class TetEdge;
class TetFace;
class Tet;

// Among t's faces after skipping from, the first that contains both ends of e; next is the
// other tetrahedron of that face, or null when it has only t.
void rotateAroundEdge(const TetEdge* e, const TetFace* from, const Tet* t, TetFace*& face, Tet*& next);

// The first face of t other than skip that the segment from origin to origin + dir crosses
// outwards (inside a window slightly wider than the segment, so an end on a face counts), with
// the crossing's parameter s along dir; null when none is.
TetFace* exitFace(const Tet* t, const TetFace* skip, const QuonMath::Vector3& origin, const QuonMath::Vector3& dir,
                  double& s);

// The one walk through the tetrahedra along segments: each step leaves the current tetrahedron
// through the face the segment crosses and enters the tetrahedron behind it. The face last
// crossed is never taken back, also across consecutive segments of a polyline. A straight
// segment enters each tetrahedron at most once, so more steps than the mesh has tetrahedra, or
// no face in the window (rounding at an edge or a vertex), stall the walk; the caller then
// finds its point by search with relocate.
// The walk reads the mesh's packed tetrahedra (TetMesh::packedTets), so the mesh must be built.
class TetWalk {
public:
    enum class Step { Crossed, LeftMesh, Stalled };

    TetWalk(const TetMesh& mesh, Tet* start, const TetFace* entered = nullptr);
    // The segment the next steps follow; the step bound starts again.
    void beginSegment(const QuonMath::Vector3& from, const QuonMath::Vector3& to);
    // Crossed: tet is the next tetrahedron. LeftMesh: the crossed face is on the boundary and tet
    // becomes null. Stalled: tet stays. `face` is the crossed face (null when stalled).
    Step step();
    // Where the last step crossed its face.
    QuonMath::Vector3 crossing() const { return origin_ + direction_ * s_; }
    // After a stall: tet becomes the tetrahedron that contains p, found by search (null outside).
    void relocate(const QuonMath::Vector3& p);
    // Tet::barycentric of the current tetrahedron (which must not be null).
    bool barycentric(const QuonMath::Vector3& p, double lambda[4]) const;
    bool contains(const QuonMath::Vector3& p) const;

    // Set by the walk; callers read them.
    Tet* tet;
    TetFace* face = nullptr;

private:
    friend bool walkToContainingTet(const TetMesh&, const QuonMath::Vector3&, Tet*, const QuonMath::Vector3&, Tet*&,
                                    TetFace*&);
    TetWalk(const TetMesh& mesh, int start);
    // Makes tetrahedron t (−1: none) the current one.
    void enter(int t);

    const TetMesh& mesh_;
    // The index of tet (−1 with null), and of the face last crossed (−1: none).
    int at_ = -1;
    int lastCrossed_ = -1;
    QuonMath::Vector3 origin_;
    QuonMath::Vector3 direction_;
    double s_ = 0.0;
    size_t steps_ = 0;
};

// Walks from start (inside startTet) towards target through the faces the segment crosses.
// tet becomes the tetrahedron containing target, or null when the walk leaves the mesh, in
// which case exitFace is the boundary face it crossed (exitFace is written only then).
// False, with "point not in tet!", when start is not in startTet. The walk is bounded: when
// rounding at an edge or a vertex stops it, the target is located by search in the mesh
// (then a target outside the mesh gives a null tet without an exit face).
bool walkToContainingTet(const TetMesh& mesh, const QuonMath::Vector3& start, Tet* startTet,
                         const QuonMath::Vector3& target, Tet*& tet, TetFace*& exitFace);

// The tetrahedron a segment from start along dir enters first: startTet when start lies inside
// it; when start lies on a vertex, an edge or a face of startTet, the tetrahedron around that
// vertex, edge or face into which dir points farthest (the lowest index among equals). The mesh
// must be built.
Tet* tetEnteredFrom(const TetMesh& mesh, const QuonMath::Vector3& start, Tet* startTet, const QuonMath::Vector3& dir);

// Walks that stalled and located their target by a search of the mesh, counted since the
// program started (for tests and diagnostics).
long walkSearchFallbacks();
