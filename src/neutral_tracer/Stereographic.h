#pragma once
// Stereographic projection of the sphere of directions from the pole (0, 0, 1), with the second
// plane coordinate negated, and its inverse.

#include "math/Vector2.h"
#include "math/Vector3.h"

// (x, y, z) ↦ (x/(1 − z), −y/(1 − z)); not finite at the pole.
inline QuonMath::Vector2 stereographic_project(const QuonMath::Vector3& p)
{
    return {p.x / (1.0 - p.z), -p.y / (1.0 - p.z)};
}

// (u, v) ↦ (2u, −2v, u² + v² − 1)/(u² + v² + 1).
inline QuonMath::Vector3 inverse_stereographic(const QuonMath::Vector2& q)
{
    const double r2 = q.x * q.x + q.y * q.y;
    return QuonMath::Vector3(2.0 * q.x, -2.0 * q.y, r2 - 1.0) / (r2 + 1.0);
}
