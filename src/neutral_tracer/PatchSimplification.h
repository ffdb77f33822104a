#pragma once
// Fewer triangles for a patch made on a regular subdivision: the lattice's triangles are small
// where the surface is nearly flat, and a redone tetrahedron would otherwise weigh hundreds of
// triangles. Vertices are taken out by collapsing an edge into one of its ends (no vertex moves,
// so every vertex stays a root of the level's function), shortest edges first, while every point
// the patch had stays within the tolerance of the triangles that replace it, no triangle turns
// over or against the corners' gradients, and the mesh keeps its topology.
//
// The rim on a face of the tetrahedron (where the neighbour's patch joins) is thinned as a
// function of that face's rim and its own tolerance alone, so that two subdivisions of the same
// steps on both sides of a face keep the same points there: each chain of rim points between points
// on the tetrahedron's edges (or where chains meet) keeps the points a Douglas–Peucker pass over it
// keeps, the chain taken in an order fixed by its points' coordinates. A rim point that the patch
// cannot give up stays; the join then splits the neighbour's edge at it.

#include "neutral_tracer/SubdividedTetSurface.h"

#include <array>

// The patch with vertices taken out within `tolerance` (a distance), its point list holding only
// the points its triangles use, in their order. The rim on the face opposite corner k is thinned
// within rimTolerances[k] (a rim point taken out keeps the points it stood for within the larger of
// the two); a rim tolerance that is not a positive number leaves that rim as it is. A tolerance
// that is not a positive finite number (the reach of a tetrahedron whose corners coincide or are
// not numbers) thins nothing.
SubdividedPatch simplified_patch(const SubdividedPatch& patch, double tolerance,
                                 const std::array<double, 4>& rimTolerances);
