#pragma once
// The unit sphere as a subdivided octahedron: every level splits each triangle into four at its
// edge midpoints, and all vertices are projected onto the sphere. Level L has 4^L·4 + 2 vertices
// and 8·4^L triangles, wound counter-clockwise seen from outside.

#include "math/Vector3.h"

#include <array>
#include <vector>

struct SphereMesh {
    std::vector<QuonMath::Vector3> vertices;
    std::vector<std::array<int, 3>> triangles;
};

SphereMesh subdividedOctahedronSphere(int levels);
