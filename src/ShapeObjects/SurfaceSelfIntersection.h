#pragma once
// Whether a closed triangle surface intersects itself, by CGAL's mesh processing. The only
// translation unit that includes CGAL, whose headers are heavy to compile.

#include "FileIO/MeshArrays.h"

// True when two triangles of `surface` (positions and triangles) meet anywhere but in the
// vertices and edges they share.
bool surfaceSelfIntersects(const MeshArrays& surface);
