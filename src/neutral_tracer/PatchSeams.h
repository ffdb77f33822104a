#pragma once
// Joins a surface made one tetrahedron at a time where patches made in different ways meet: a
// traced patch and one redone on a subdivision, or two subdivisions of different steps. On a face
// between two tetrahedra each patch ends in a rim, a polyline through points of the surface's
// curve there, and the two rims have different points. Points of both rims that coincide become
// one vertex, and every rim edge is split at the other rim's points between its ends (its triangle
// fanned from its third corner), so that both patches end in the same edges. Where the rims are not
// polylines of one curve (one misses a piece of it, or they run apart) the tracer redoes a patch
// and the join is tried again. Where the surface runs along a mesh edge, the patches of all the
// tetrahedra around it end on the edge's segment: each of their edges there is split at all the
// others' points on it.

#include "math/Vector3.h"
#include "neutral_tracer/SubdividedTetSurface.h"
#include "neutral_tracer/TracerMeshInput.h"

#include <array>
#include <functional>
#include <utility>
#include <vector>

// A surface made tetrahedron by tetrahedron: vertex positions, and each tetrahedron's triangles
// over them. How each tetrahedron's patch was made: traced (0), or redone on a subdivision of that
// many steps per edge; and the faces whose rim a redo is to leave as its lattice made it (bit k:
// the face opposite corner k), which join_patches sets (its own size, where shorter).
struct TetPatches {
    std::vector<QuonMath::Vector3> positions;
    std::vector<std::vector<std::array<int, 3>>> triangles;
    std::vector<int> divisions;
    std::vector<unsigned> unthinnedRims;
};

// The level's function inside tetrahedron t.
using LevelOf = std::function<TetLevelFunction(int t)>;

// Replaces the patches of the given tetrahedra by ones redone on at least patches.divisions[t]
// steps, the rims of patches.unthinnedRims[t] not thinned: their new vertices appended to
// positions, their triangles and divisions set.
using PatchRedo = std::function<void(const std::vector<int>& tets, TetPatches& patches)>;

// Joins the patches across every face and edge of the mesh beside a redone tetrahedron. Where two
// patches on a face cannot be joined, the traced one of them is redone, or the coarser of two
// subdivisions on the other's steps, or both subdivisions of the same steps with the face's rim
// unthinned (their lattices' rims there are the same points), and the joins are tried again (a few
// rounds); a join whose fan would lay a triangle facing decreasing values counts as failed. Afterwards every
// triangle's corners are the vertices they were joined into (a triangle left with two corners at
// one vertex dropped). Returns the pairs of tetrahedra whose patches are still not joined across
// their face: a rim edge of one there that no triangle of the other runs. The same result for any
// thread count.
std::vector<std::array<int, 2>> join_patches(TetPatches& patches, const TracerMeshInput& mesh, const LevelOf& levelOf,
                                             const PatchRedo& redo);

// The normals of the vertices that triangles of redone patches use, as (vertex, unit normal): the
// sum of the unit gradients of the level's function in each tetrahedron whose triangles meet there,
// as the traced patches make theirs (a vertex joined into a traced neighbour's, or a traced
// neighbour's that a redone patch now shares).
std::vector<std::pair<int, QuonMath::Vector3>> redone_vertex_normals(const TetPatches& patches, const LevelOf& levelOf);
