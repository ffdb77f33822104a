#pragma once
// Three doubles: positions, directions and RGB colours (components in [0, 1]).

#include <cmath>
#include <istream>
#include <ostream>

namespace QuonMath {

struct Vector3 {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;

    Vector3() = default;
    Vector3(double x_, double y_, double z_) : x(x_), y(y_), z(z_) {}

    void fill(double v) { x = y = z = v; }
    double length() const { return std::sqrt(x * x + y * y + z * z); }
    double lengthSquared() const { return x * x + y * y + z * z; }
    // A zero vector stays as it is.
    void normalize()
    {
        const double l = length();
        if (l != 0.0) {
            x /= l;
            y /= l;
            z /= l;
        }
    }
    Vector3 normalized() const
    {
        const double l2 = lengthSquared();
        if (l2 > 0.0) {
            const double l = std::sqrt(l2);
            return {x / l, y / l, z / l};
        }
        return *this;
    }

    double& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
    double operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }

    Vector3 operator+(const Vector3& b) const { return {x + b.x, y + b.y, z + b.z}; }
    Vector3 operator-(const Vector3& b) const { return {x - b.x, y - b.y, z - b.z}; }
    Vector3 operator-() const { return {-x, -y, -z}; }
    Vector3 operator*(double s) const { return {x * s, y * s, z * s}; }
    Vector3 operator/(double s) const { return {x / s, y / s, z / s}; }
    Vector3& operator+=(const Vector3& b)
    {
        x += b.x;
        y += b.y;
        z += b.z;
        return *this;
    }
    Vector3& operator-=(const Vector3& b)
    {
        x -= b.x;
        y -= b.y;
        z -= b.z;
        return *this;
    }
    Vector3& operator*=(double s)
    {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    bool operator==(const Vector3& b) const { return x == b.x && y == b.y && z == b.z; }
    bool operator!=(const Vector3& b) const { return !(*this == b); }
    bool isFinite() const { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z); }

    static Vector3 cross(const Vector3& a, const Vector3& b)
    {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    static double dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
};

inline Vector3 operator*(double s, const Vector3& v) { return v * s; }

// Text form "<x y z>", written with the stream's current number format.
inline std::ostream& operator<<(std::ostream& out, const Vector3& v)
{
    return out << "<" << v.x << " " << v.y << " " << v.z << ">";
}

// Reads the form above; the one-character delimiters are skipped without being checked,
// and a failure is left in the stream's state.
std::istream& operator>>(std::istream& in, Vector3& v);

// The program-wide palette; the GL debug recorder selects its colour by position 0 to 8.
inline const Vector3 COLOR_PALETTE[9] = {{1, 1, 1}, {0, 0, 0}, {0.5, 0.5, 0.5}, {1, 0, 0}, {1, 1, 0},
                                         {0, 1, 0}, {0, 1, 1}, {0, 0, 1},       {1, 0, 1}};
inline const Vector3& COLOR_WHITE = COLOR_PALETTE[0];
inline const Vector3& COLOR_BLACK = COLOR_PALETTE[1];
inline const Vector3& COLOR_GREY = COLOR_PALETTE[2];
inline const Vector3& COLOR_RED = COLOR_PALETTE[3];
inline const Vector3& COLOR_YELLOW = COLOR_PALETTE[4];
inline const Vector3& COLOR_GREEN = COLOR_PALETTE[5];
inline const Vector3& COLOR_CYAN = COLOR_PALETTE[6];
inline const Vector3& COLOR_BLUE = COLOR_PALETTE[7];
inline const Vector3& COLOR_MAGENTA = COLOR_PALETTE[8];

} // namespace QuonMath
