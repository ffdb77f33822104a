#pragma once
// The default surface line field, shared by its generator and the test that pins what the program
// finds on it: on the boundary sphere, the major eigendirection of the tangential part of a
// constant symmetric tensor with three different eigenvalues λ1 > λ2 > λ3, as the principal
// directions of an ellipsoid with three different axes. The field is smooth but at the four points
// where that tangential part is isotropic, the umbilics ±(√(λ1 − λ2)·e1 ± √(λ2 − λ3)·e3)/√(λ1 − λ3):
// elementary singularities of index +½ each, which sum to the sphere's Euler characteristic 2.

#include "math/Vector3.h"

#include <array>
#include <cmath>

namespace default_line_field {

using QuonMath::Vector3;

constexpr std::array<double, 3> eigenvalues = {1.0, 0.35, 0.0};

// The eigenvectors e1, e2, e3: the standard axes turned by 0.6 about (1, 2, 3)/√14, so that no
// umbilic lies on a symmetry of the default mesh.
inline std::array<Vector3, 3> eigenvectors()
{
    const Vector3 k = Vector3(1.0, 2.0, 3.0).normalized();
    const double angle = 0.6, c = std::cos(angle), s = std::sin(angle);
    std::array<Vector3, 3> axes;
    const Vector3 standard[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int i = 0; i < 3; ++i) {
        const Vector3& e = standard[i];
        axes[i] = e * c + Vector3::cross(k, e) * s + k * (Vector3::dot(k, e) * (1.0 - c));
    }
    return axes;
}

// The tensor's quadratic form x·T·y.
inline double form(const Vector3& x, const Vector3& y)
{
    const std::array<Vector3, 3> e = eigenvectors();
    double sum = 0.0;
    for (int i = 0; i < 3; ++i)
        sum += eigenvalues[i] * Vector3::dot(x, e[i]) * Vector3::dot(y, e[i]);
    return sum;
}

// The line field's value in the tangent frame (u, v), by its doubled angle: (Tuu − Tvv, 2·Tuv),
// of length the difference of the two tangential eigenvalues.
inline std::array<double, 2> valueInFrame(const Vector3& u, const Vector3& v)
{
    return {form(u, u) - form(v, v), 2.0 * form(u, v)};
}

inline std::array<Vector3, 4> umbilics()
{
    const std::array<Vector3, 3> e = eigenvectors();
    const double spread = eigenvalues[0] - eigenvalues[2];
    const Vector3 a = e[0] * std::sqrt((eigenvalues[0] - eigenvalues[1]) / spread);
    const Vector3 b = e[2] * std::sqrt((eigenvalues[1] - eigenvalues[2]) / spread);
    return {a + b, a - b, b - a, a * -1.0 - b};
}

} // namespace default_line_field
