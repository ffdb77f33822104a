#pragma once
// The only gateway to TetGen: tetrahedralisation of a closed surface and the ".node"/".ele"
// file pair. TetGen reports failures by throwing; these functions catch them and return false
// (the file functions with one console line).

#include "math/Vector3.h"

#include <array>
#include <string>
#include <vector>

// Points and 0-based tetrahedron corners.
struct TetGenMeshData {
    std::vector<QuonMath::Vector3> points;
    std::vector<std::array<int, 4>> tets;
};

// Tetrahedralises the closed surface given by points and 0-based triangles with the switch
// string "pf" (a piecewise linear complex; all faces out). False when TetGen gives up; the
// caller reports it.
bool tetgenTetrahedralize(const std::vector<QuonMath::Vector3>& points,
                          const std::vector<std::array<int, 3>>& triangles, TetGenMeshData& out);
// Loads base + ".node" and base + ".ele". Corner numbers are rebased by the node file's
// first number and range-checked; only the first four corners of an element are kept.
bool tetgenLoadMesh(const std::string& base, TetGenMeshData& out);
// Saves points and tetrahedra as base + ".node" and base + ".ele", numbered from 0.
bool tetgenSaveMesh(const std::string& base, const TetGenMeshData& mesh);
