#include "Fields/TensorElem2D.h"

#include "ShapeObjects/Triangle.h"

#include <cmath>

namespace {

// The rotation handle sits at this fraction of the size, a single-precision constant.
constexpr double rotationHandleReach = static_cast<double>(0.9f);
constexpr double handleFraction = 0.2;

} // namespace

TensorElem2D::TensorElem2D(Triangle* t, int32_t type_, double u_, double v_, double size_)
    : triangle(t), type(type_), u(u_), v(v_), position(t->localToWorld(u_, v_)), size(size_)
{
    updateGeometry();
}

void TensorElem2D::updateGeometry()
{
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    const double L = strength * size;
    const double W = width * size;
    auto at = [this](double du, double dv) { return triangle->localToWorld(u + du, v + dv); };
    corners = {at(-L * c + W * s, -L * s - W * c), at(-L * c - W * s, -L * s + W * c),
               at(L * c - W * s, L * s + W * c), at(L * c + W * s, L * s - W * c)};
    axisTip = at(-W * s, W * c);
    axisHandle = at(-(size + W) * s, (size + W) * c);
    const double reach = rotationHandleReach * size;
    rotationHandle = at(-reach * std::sin(handleAngle), reach * std::cos(handleAngle));
    handleSize = handleFraction * size;
}
