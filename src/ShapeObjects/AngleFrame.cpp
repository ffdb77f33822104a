/*
 * Builds six directions from three angles. The unit axis d1 comes from a0 and a1. A perpendicular
 * is turned about d1 by a2, and their cross product completes the set. The last three directions
 * are the negatives of the first three. Default construction copies the zero-angle frame, computed
 * once. update recomputes from angles.
 */
#include "ShapeObjects/AngleFrame.h"

#include <algorithm>
#include <cmath>

using QuonMath::Vector3;

namespace {
void computeDirections(const double angles[3], Vector3 directions[6])
{
    const double a0 = angles[0];
    const double a1 = angles[1];
    const double a2 = angles[2];
    const Vector3 d1(std::cos(a0) * std::sin(a1), std::sin(a0) * std::sin(a1), std::cos(a1));
    Vector3 d2(-std::sin(a0), std::cos(a0), 0.0);
    // d2 and d3 span the plane normal to d1. Mixing them by cos a2 and sin a2 turns d2 about d1 by
    // a2.
    const Vector3 d3 = Vector3::cross(d1, d2);
    d2 = d2 * std::cos(a2) + d3 * std::sin(a2);
    directions[0] = d1;
    directions[1] = d2;
    // With zero angles: d1 = (0, 0, 1), d2 = (0, 1, 0) and directions[2] = (−1, 0, 0).
    directions[2] = Vector3::cross(d1, d2);
    for (int i = 0; i < 3; ++i)
        directions[i + 3] = -directions[i];
}

// The frame of zero angles, computed once: every mesh vertex and face starts from it.
struct ZeroFrame {
    Vector3 directions[6];
    ZeroFrame()
    {
        const double zero[3] = {0.0, 0.0, 0.0};
        computeDirections(zero, directions);
    }
};
} // namespace

AngleFrame::AngleFrame()
{
    // Static local: computed at the first construction and shared by every later one.
    static const ZeroFrame zeroFrame;
    std::copy(zeroFrame.directions, zeroFrame.directions + 6, directions);
}

void AngleFrame::update()
{
    computeDirections(angles, directions);
}
