#pragma once
// The only gateway to TetGen: tetrahedralisation of a closed surface. TetGen reports
// failures by throwing; the adapter catches them and returns false.

#include "math/Vector3.h"

#include <array>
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
