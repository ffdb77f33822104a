#pragma once
// The unit sphere as a subdivided octahedron: every level splits each triangle into four at its
// edge midpoints, and all vertices are projected onto the sphere. Level L has 4^L·4 + 2 vertices
// and 8·4^L triangles, wound counter-clockwise seen from outside.

#include "FileIO/MeshArrays.h"

// Positions and triangles.
MeshArrays subdividedOctahedronSphere(int levels);
