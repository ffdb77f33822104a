#pragma once
// Constrained Delaunay triangulation of regions of the stereographic plane (the sphere of directions
// projected by stereographic_project), from plain arrays and callbacks. Failures throw
// std::logic_error with fixed messages, which the callers catch per tetrahedron.

#include "math/Vector2.h"
#include "math/Vector3.h"

#include <array>
#include <cstddef>
#include <functional>
#include <vector>

namespace triangulate {

// Three point indices, counter-clockwise in the plane.
using Triangle = std::array<unsigned, 3>;
// Given the triangles so far, returns the points to add; they are numbered on from the caller's n.
using TriangleCallback = std::function<std::vector<QuonMath::Vector2>(const Triangle* triangles, std::size_t count)>;
// Keeps (true) or rejects a refinement vertex, given as its point on the unit sphere.
using PointCallback = std::function<bool(const QuonMath::Vector3& direction)>;

// Points 0 … n−1; points 0 … ends[0]−1 form the first closed loop, ends[0] … ends[1]−1 the next, and
// so on; points after the last end are free. The region inside an odd number of loops is triangulated.
// `size` and the point callback serve only `refine`, the triangle callback only its absence.
std::vector<Triangle> triangulate_region(const QuonMath::Vector2* points, int n, const int* ends, int loopCount,
                                         bool refine, const TriangleCallback& triangleCallback, double size,
                                         const PointCallback& pointCallback);

// As triangulate_region, with the boundary as open index chains (a closed loop repeats its first
// index); `dump` appends the loops, the added and the kept points to "boundary.txt".
std::vector<Triangle> triangulate_and_refine(const QuonMath::Vector2* points, int n,
                                             const std::vector<std::vector<int>>& loops, bool refine, bool dump,
                                             const TriangleCallback& triangleCallback, double size,
                                             const PointCallback& pointCallback);

// The Delaunay triangulation of the points alone; a point with a NaN coordinate is left out.
std::vector<Triangle> triangulate_boundary(const QuonMath::Vector2* points, int n);

} // namespace triangulate
