#pragma once
// Whether a tetrahedron's part of a surface is wound one way: every edge two of its triangles share
// is run once each way. A sliver turned round against its neighbours can still face increasing
// values along its length, which the judges of facing pass; here it fails.

#include "math/Vector3.h"

#include <array>
#include <vector>

// Corners closer than `weld` (on a grid of that spacing) are one point; triangles that weld to an
// edge or a point are left out.
bool turned_against_neighbour(const std::vector<std::array<QuonMath::Vector3, 3>>& part, double weld);
