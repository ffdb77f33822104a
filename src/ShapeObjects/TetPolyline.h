#pragma once
// A polyline through a TetMesh as the mesh's algorithms see it: its points in order, the
// tetrahedron containing each (null outside the mesh) and the element each point stands for.
// A closed polyline's last point is followed by its first. The field library makes one from a
// Hyperstreamline; the view does not own the tetrahedra or the point elements.

#include "ShapeObjects/GPElement.h"
#include "math/Vector3.h"

#include <vector>

class Tet;

struct TetPolyline {
    std::vector<QuonMath::Vector3> positions;
    std::vector<Tet*> tets;
    std::vector<GPElement*> points;
    bool closed = false;

    int size() const { return static_cast<int>(positions.size()); }
    // The neighbours of point i along the line; −1 past an open end.
    int next(int i) const { return i + 1 < size() ? i + 1 : (closed ? 0 : -1); }
    int prev(int i) const { return i > 0 ? i - 1 : (closed && size() > 0 ? size() - 1 : -1); }
};
