#pragma once
// A point design element of the boundary-surface field: a direction (Regular) or a singularity
// of index +1/2 (Wedge) or −1/2 (Trisector) placed inside one surface triangle.
// Only what the field's blending reads is here; the handles the view drags come with the view.

#include "ShapeObjects/GPElement.h"
#include "math/Vector3.h"

#include <cstdint>

class Triangle;

class TensorElem2D : public GPElement {
public:
    static constexpr int32_t regular = 0;
    static constexpr int32_t wedge = 1;
    static constexpr int32_t trisector = -1;

    // At (u, v) in t's frame; angle and phase 0.
    TensorElem2D(Triangle* t, int32_t type, double u, double v, double size);

    Triangle* triangle;
    int32_t type;
    // Orientation in the triangle frame, radians.
    double angle = 0.0;
    // Extra phase of singular elements.
    double phase = 0.0;
    double u;
    double v;
    QuonMath::Vector3 position;
    double size;
};
