#pragma once
// The only gateway to TetGen: tetrahedralisation of a closed surface. TetGen reports
// failures by throwing; the adapter catches them and returns false.

#include "FileIO/MeshArrays.h"

// Tetrahedralises the closed surface given by its positions and triangles with the switch
// string "pf" (a piecewise linear complex; all faces out) into positions and tetrahedra. False,
// with `out` unchanged, when TetGen gives up; the caller reports it.
bool tetgenTetrahedralize(const MeshArrays& surface, MeshArrays& out);
