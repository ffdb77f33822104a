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
    // The most spokes the view draws about a singular element: a trisector's |2 − (−1)|.
    static constexpr int maxSpokes = 2 - trisector;

    // The element files take only these kinds, and only angles whose spokes can be drawn.
    static bool knownType(int32_t type) { return type == regular || type == wedge || type == trisector; }
    static bool drawableAngles(int32_t type, double angle, double phase);

    // At (u, v) in t's frame; angle, phase and handle angle 0, width and strength 1.
    TensorElem2D(Triangle* t, int32_t type, double u, double v, double size);

    // Corners, axis tip, handles and handle size from the position, angles, width, strength and
    // size; callers run it after changing any of them.
    void updateGeometry();

    // The spokes the view draws about a singular element: |2 − type| (none for type 2), at most
    // maxSpokes however far the type lies from the known ones; none for a regular element.
    int spokeCount() const;
    // Spoke k of n = spokeCount() (k = 1 … n) leaves at θ + k·2π/n, θ = angle + phase / (2 − type)
    // taken in single precision.
    double spokeAngle(int k) const;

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
