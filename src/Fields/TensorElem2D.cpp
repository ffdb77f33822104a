/*
 * Derives the geometry of a point element drawn in one surface triangle. Each drawn point is an
 * offset from (u, v) in the triangle's local frame, which the triangle maps to world space. The
 * file also counts a singular element's spokes and places them around an angle that is checked to
 * fit in single precision.
 */
#include "Fields/TensorElem2D.h"

#include "ShapeObjects/Triangle.h"
#include "math/Constants.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

// The rotation handle sits at this fraction of the size, a single-precision constant.
constexpr double rotationHandleReach = static_cast<double>(0.9f);
constexpr double handleFraction = 0.2;

// θ of the spokes before it is taken in single precision.
double spokeBase(int32_t type, double angle, double phase)
{
    // Wedge (1) leaves the phase as is; trisector (−1) divides it by 3. For type 2 the division by
    // zero yields an infinity or NaN, which drawableAngles rejects.
    return angle + phase / (2.0 - type);
}

} // namespace

bool TensorElem2D::drawableAngles(int32_t type, double angle, double phase)
{
    // Keeps θ within float range so the conversion in spokeAngle is defined.
    return std::isfinite(angle) && std::isfinite(phase) &&
           std::fabs(spokeBase(type, angle, phase)) <= std::numeric_limits<float>::max();
}

TensorElem2D::TensorElem2D(Triangle* t, int32_t type_, double u_, double v_, double size_)
    : triangle(t), type(type_), u(u_), v(v_), position(t->localToWorld(u_, v_)), size(size_)
{
    updateGeometry();
}

void TensorElem2D::updateGeometry()
{
    // The rectangle is centred at (u, v), with half-length L along (c, s) and half-width W across
    // it. At angle 0 with L = W = 1, the corner offsets are (−1,−1), (−1,1), (1,1), (1,−1).
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    const double L = strength * size;
    const double W = width * size;
    auto at = [this](double du, double dv) { return triangle->localToWorld(u + du, v + dv); };
    corners = {at(-L * c + W * s, -L * s - W * c), at(-L * c - W * s, -L * s + W * c), at(L * c - W * s, L * s + W * c),
               at(L * c + W * s, L * s - W * c)};
    axisTip = at(-W * s, W * c);
    axisHandle = at(-(size + W) * s, (size + W) * c);
    const double reach = rotationHandleReach * size;
    rotationHandle = at(-reach * std::sin(handleAngle), reach * std::cos(handleAngle));
    handleSize = handleFraction * size;
}

int TensorElem2D::spokeCount() const
{
    if (type == regular)
        return 0;
    // In 64 bits: 2 − type overflows an int for the most negative one.
    return static_cast<int>(std::min<int64_t>(std::abs(2 - static_cast<int64_t>(type)), maxSpokes));
}

double TensorElem2D::spokeAngle(int k) const
{
    const float theta = static_cast<float>(spokeBase(type, angle, phase));
    // The spokes are spread evenly at 2π/n; for a trisector that is three spokes 120° apart.
    return theta + k * QuonMath::twoPi / spokeCount();
}
