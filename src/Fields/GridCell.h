#pragma once
// One lattice point of the field's regular grid (TensorField3D::buildRegularGrid): the field
// resampled there, with its eigenvector frame and whether it lies in the clip region.

#include "math/Vector3.h"

#include <array>
#include <cstdint>

class Tet;

struct GridCell {
    // i·n² + j·n + k for lattice indices i (x), j (y), k (z).
    int32_t id = 0;
    QuonMath::Vector3 position;
    // The tetrahedron that contains the position, or null.
    Tet* tet = nullptr;
    // 1 when tet was found.
    int32_t inside = 0;
    // Of the interpolated tensor, largest eigenvalue first.
    std::array<QuonMath::Vector3, 3> eigenvectors = {};
    // (T00, T01, T02, T11, T12) of the interpolated tensor.
    std::array<double, 5> tensor = {};
    // 1 inside the display box and on the kept side of the cut plane.
    uint8_t clipped = 0;
};
