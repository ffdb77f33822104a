#pragma once
// A point design element of the boundary-surface field: a direction (Regular) or a singularity
// of index +1/2 (Wedge) or −1/2 (Trisector) placed inside one surface triangle, with the
// rectangle and handles the view draws and picks.

#include "ShapeObjects/GPElement.h"
#include "math/Vector3.h"

#include <array>
#include <cstdint>

class Triangle;

class TensorElem2D : public GPElement {
public:
    static constexpr int32_t regular = 0;
    static constexpr int32_t wedge = 1;
    static constexpr int32_t trisector = -1;

    // At (u, v) in t's frame; angle, phase and handle angle 0, width and strength 1.
    TensorElem2D(Triangle* t, int32_t type, double u, double v, double size);

    // Corners, axis tip, handles and handle size from the position, angles, width, strength and
    // size; callers run it after changing any of them.
    void updateGeometry();

    Triangle* triangle;
    int32_t type;
    // Orientation in the triangle frame, radians.
    double angle = 0.0;
    // Extra phase of singular elements.
    double phase = 0.0;
    double handleAngle = 0.0;
    // Half-width and half-length factors of the rectangle.
    double width = 1.0;
    double strength = 1.0;
    double u;
    double v;
    QuonMath::Vector3 position;
    std::array<QuonMath::Vector3, 4> corners;
    QuonMath::Vector3 axisTip;
    QuonMath::Vector3 axisHandle;
    QuonMath::Vector3 rotationHandle;
    double handleSize = 0.0;
    double size;
    // The pointer in normalised device coordinates at the last grab or drag of the element.
    std::array<float, 2> pointerNdc = {0.0f, 0.0f};
};
