#pragma once
// Two doubles; the boundary-surface field also uses it as the complex number x + i·y.

#include <cmath>

namespace QuonMath {

struct Vector2 {
    double x = 0.0;
    double y = 0.0;

    Vector2() = default;
    Vector2(double x_, double y_) : x(x_), y(y_) {}

    // Turned by +90 degrees.
    Vector2 perp() const { return {-y, x}; }
    double length() const { return std::sqrt(x * x + y * y); }
    // A zero vector stays as it is.
    void normalize()
    {
        const double l = length();
        if (l != 0.0) {
            x /= l;
            y /= l;
        }
    }
    Vector2 operator-() const { return {-x, -y}; }
    Vector2 operator*(double s) const { return {s * x, s * y}; }
    Vector2 operator+(const Vector2& b) const { return {x + b.x, y + b.y}; }
    Vector2 operator-(const Vector2& b) const { return {x - b.x, y - b.y}; }
    // In (−π, π].
    double angle() const { return std::atan2(y, x); }
    Vector2 rotate(double a) const
    {
        const double c = std::cos(a), s = std::sin(a);
        return {x * c - y * s, x * s + y * c};
    }
};

} // namespace QuonMath
