#pragma once
// The complex-number and planar helpers of the boundary-surface field and its tracer: values are
// Vector2s read as x + i·y, positions are triangle-frame points.

#include "math/Constants.h"
#include "math/Vector2.h"

#include <array>
#include <cmath>

namespace boundsurf {

using QuonMath::halfPi;
using QuonMath::pi;
using QuonMath::twoPi;
// Point elements are carried into the vertex frames with this factor whatever N.
constexpr double elementTransportFactor = 2.0;

inline QuonMath::Vector2 unitComplex(double angle)
{
    return {std::cos(angle), std::sin(angle)};
}

inline QuonMath::Vector2 complexProduct(const QuonMath::Vector2& a, const QuonMath::Vector2& b)
{
    return {a.x * b.x - a.y * b.y, a.x * b.y + a.y * b.x};
}

// d turned by angle.
inline QuonMath::Vector2 rotated(const QuonMath::Vector2& d, double angle)
{
    return complexProduct(d, unitComplex(angle));
}

// atan2 of the vector (of its unit vector, the same): 0 for the zero vector.
inline double angleOf(const QuonMath::Vector2& d)
{
    return std::atan2(d.y, d.x);
}

inline double dot(const QuonMath::Vector2& a, const QuonMath::Vector2& b)
{
    return a.x * b.x + a.y * b.y;
}

inline QuonMath::Vector2 unit(QuonMath::Vector2 d)
{
    d.normalize();
    return d;
}

// Weights of a, b and c for p in the plane of the triangle (a, b, c).
inline std::array<double, 3> barycentric(const QuonMath::Vector2& p, const QuonMath::Vector2& a,
                                         const QuonMath::Vector2& b, const QuonMath::Vector2& c)
{
    const QuonMath::Vector2 e1 = b - a;
    const QuonMath::Vector2 e2 = c - a;
    const QuonMath::Vector2 q = p - a;
    const double area = e1.x * e2.y - e2.x * e1.y;
    const double lb = (q.x * e2.y - e2.x * q.y) / area;
    const double lc = (e1.x * q.y - q.x * e1.y) / area;
    return {1.0 - lb - lc, lb, lc};
}

// The winding number of an angle sum: s/2π rounded half away from zero.
inline int windingOf(double angleSum)
{
    const double turns = angleSum / twoPi;
    if (turns > 0.0)
        return static_cast<int>(turns + 0.5);
    if (turns < 0.0)
        return static_cast<int>(turns - 0.5);
    return 0;
}

} // namespace boundsurf
