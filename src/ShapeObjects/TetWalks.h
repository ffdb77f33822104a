#pragma once
// Moving through a tetrahedral mesh: turning around an edge from face to face, and walking
// along a straight segment to the tetrahedron that contains its end.

#include "math/Vector3.h"

class TetMesh;
class TetEdge;
class TetFace;
class Tet;

// Among t's faces after skipping from, the first that contains both ends of e; next is the
// other tetrahedron of that face, or null when it has only t.
void rotateAroundEdge(const TetEdge* e, const TetFace* from, const Tet* t, TetFace*& face, Tet*& next);

// Walks from start (inside startTet) towards target through the faces the segment crosses.
// tet becomes the tetrahedron containing target, or null when the walk leaves the mesh, in
// which case exitFace is the boundary face it crossed (exitFace is written only then).
// False, with "point not in tet!", when start is not in startTet. The walk is bounded: when
// rounding at an edge or a vertex stops it, the target is located by search in the mesh
// (then a target outside the mesh gives a null tet without an exit face).
bool walkToContainingTet(const TetMesh& mesh, const QuonMath::Vector3& start, Tet* startTet,
                         const QuonMath::Vector3& target, Tet*& tet, TetFace*& exitFace);
