/*
 * Maps unit directions to the plane by stereographic projection from (0, 0, 1), negating the
 * second coordinate, and maps plane points back.
 */
#include "neutral_tracer/StereographicProjection.h"

using QuonMath::Vector2;
using QuonMath::Vector3;

Vector2 stereographic_project(const Vector3& p)
{
    const double s = 1.0 / (1.0 - p.z);
    return {p.x * s, -p.y * s};
}

Vector3 inverse_stereographic(double u, double v)
{
    const double r2 = u * u + v * v;
    // Since r2 + 1 ≥ 1, the inverse stays finite for every finite (u, v).
    const double s = 1.0 / (r2 + 1.0);
    return {2.0 * u * s, -2.0 * v * s, (r2 - 1.0) * s};
}
