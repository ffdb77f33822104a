/*
 * Quaternion operations for rotations: norm and normalisation, the rotated axes, conversion from a
 * rotation matrix and to axis and angle, and spherical interpolation. fromMatrix and getAxes share
 * one matrix convention, so for a rotation m the axes of fromMatrix(m) are m's columns.
 */
#include "math/Quaternion.h"
#include "math/Constants.h"

#include <cmath>

namespace QuonMath {

namespace {
using QuonMath::zeroNorm;
} // namespace

double Quaternion::norm() const
{
    return std::sqrt(w * w + x * x + y * y + z * z);
}

void Quaternion::normalize()
{
    const double n = norm();
    // A near-zero quaternion has no direction to keep, so it becomes all zeros instead of being
    // divided by a tiny norm.
    if (n < zeroNorm) {
        w = x = y = z = 0.0;
        return;
    }
    w /= n;
    x /= n;
    y /= n;
    z /= n;
}

void Quaternion::getAxes(Vector3& xAxis, Vector3& yAxis, Vector3& zAxis) const
{
    xAxis = {1 - 2 * (y * y + z * z), 2 * (x * y + w * z), 2 * (x * z - w * y)};
    yAxis = {2 * (x * y - w * z), 1 - 2 * (x * x + z * z), 2 * (y * z + w * x)};
    zAxis = {2 * (x * z + w * y), 2 * (y * z - w * x), 1 - 2 * (x * x + y * y)};
}

Quaternion Quaternion::fromMatrix(const Matrix33& m)
{
    // The branch of the largest of trace and diagonal entries: its square root is at least 1,
    // so nothing cancels near a half turn, where 1 + trace goes to 0.
    const double tr = m.m00 + m.m11 + m.m22;
    Quaternion q;
    // Example: the identity has trace 3, so s = 2·√4 = 4 and q = (1, 0, 0, 0).
    if (tr >= m.m00 && tr >= m.m11 && tr >= m.m22) {
        const double s = 2 * std::sqrt(1 + tr);
        q = {s / 4, (m.m21 - m.m12) / s, (m.m02 - m.m20) / s, (m.m10 - m.m01) / s};
    } else if (m.m00 > m.m11 && m.m00 > m.m22) {
        const double s = 2 * std::sqrt(1 + m.m00 - m.m11 - m.m22);
        q = {(m.m21 - m.m12) / s, s / 4, (m.m01 + m.m10) / s, (m.m02 + m.m20) / s};
    } else if (m.m11 > m.m22) {
        const double s = 2 * std::sqrt(1 + m.m11 - m.m00 - m.m22);
        q = {(m.m02 - m.m20) / s, (m.m01 + m.m10) / s, s / 4, (m.m12 + m.m21) / s};
    } else {
        const double s = 2 * std::sqrt(1 + m.m22 - m.m00 - m.m11);
        q = {(m.m10 - m.m01) / s, (m.m02 + m.m20) / s, (m.m12 + m.m21) / s, s / 4};
    }
    return q;
}

void Quaternion::toAxisAngle(Vector3& axis, double& angle)
{
    if (w > 1)
        normalize();
    // acos(w) and √(1 − w²) lose half the digits of small angles; |v| and atan2 keep them all.
    const double s = std::sqrt(x * x + y * y + z * z);
    angle = 2 * std::atan2(s, w);
    // For the identity quaternion s is 0, so the angle is 0 and the axis the zero vector.
    if (s < 0.001)
        axis = {x, y, z};
    else
        axis = {x / s, y / s, z / s};
}

Quaternion slerp(const Quaternion& q1, const Quaternion& q2In, double t)
{
    Quaternion q2 = q2In;
    double d = q1.w * q2.w + q1.x * q2.x + q1.y * q2.y + q1.z * q2.z;
    // q and −q are the same rotation; flipping q2 makes the dot product non-negative.
    if (d < 0) {
        q2 = {-q2.w, -q2.x, -q2.y, -q2.z};
        d = -d;
    }
    double a = 1 - t, b = t;
    // When the two nearly coincide, sin θ nears zero, so the linear weights 1 − t and t are kept.
    if (1 - d > zeroNorm) {
        const double theta = std::acos(d);
        const double s = std::sin(theta);
        a = std::sin((1 - t) * theta) / s;
        b = std::sin(t * theta) / s;
    }
    return {a * q1.w + b * q2.w, a * q1.x + b * q2.x, a * q1.y + b * q2.y, a * q1.z + b * q2.z};
}

} // namespace QuonMath
