/*
 * Turns mouse drags into rotations stored as four-float quaternions with the scalar last, and
 * converts between those quaternions and 4×4 rotation matrices. trackballRotation lifts both drag
 * points onto a sphere-plus-hyperbola surface and builds the turn between them. composeQuats
 * chains such turns and shares one global counter that, every so often, rescales the result.
 * quatToRotMatrix and rotMatrixToQuat map to and from the row-by-row matrix form.
 */
#include "OpenGL/Trackball.h"

#include <algorithm>
#include <cmath>

// One counter for all callers, so quaternions composed by different views advance the same count.
int trackballCompositions = 0;

namespace {

// Height over the point (x, y) on the sphere of the trackball's radius near the centre, on a
// hyperbolic sheet further out, so rotations stay bounded near the rim.
float projectToTrackball(float x, float y)
{
    // Worked case with radius 0.8: the switch is at d ≈ 0.566, where the sphere gives √(0.64 −
    // 0.32) ≈ 0.566 and the hyperbola gives 0.32/0.566 ≈ 0.566, so the surface is continuous.
    const float d = trackballSqrt(x * x + y * y);
    if (d < trackballRadius * trackballSqrt(0.5f))
        return trackballSqrt(trackballRadius * trackballRadius - d * d);
    const float t = trackballRadius / trackballSqrt(2.0f);
    return t * t / d;
}

void cross(const float a[3], const float b[3], float out[3])
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

} // namespace

float trackballSqrt(float x)
{
    return static_cast<float>(std::sqrt(static_cast<double>(x)));
}

void trackballRotation(float q[4], float p1x, float p1y, float p2x, float p2y)
{
    // Only exactly equal points take this shortcut.
    if (p1x == p2x && p1y == p2y) {
        q[0] = q[1] = q[2] = 0.0f;
        q[3] = 1.0f;
        return;
    }
    const float p1[3] = {p1x, p1y, projectToTrackball(p1x, p1y)};
    const float p2[3] = {p2x, p2y, projectToTrackball(p2x, p2y)};
    float axis[3];
    // The operand order p2 × p1 fixes the sense of the turn.
    cross(p2, p1, axis);
    const float axisLength = trackballSqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
    const float d[3] = {p1[0] - p2[0], p1[1] - p2[1], p1[2] - p2[2]};
    // For points on the sphere the chord over the diameter is the sine of half the angle between
    // them. Hyperbola points can lie farther apart, so the clamp keeps asin in its domain.
    const float t = std::clamp(trackballSqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]) / (2.0f * trackballRadius),
                               -1.0f, 1.0f);
    const float halfAngle = std::asin(t);
    // Projected points on one line through the centre give no axis: no rotation.
    const float s = axisLength > 0.0f ? std::sin(halfAngle) / axisLength : 0.0f;
    q[0] = axis[0] * s;
    q[1] = axis[1] * s;
    q[2] = axis[2] * s;
    q[3] = axisLength > 0.0f ? std::cos(halfAngle) : 1.0f;
}

// The result goes through r and is copied at the end, so dest may be the same array as q1 or q2.
void composeQuats(const float q1[4], const float q2[4], float dest[4])
{
    float c[3];
    cross(q2, q1, c);
    float r[4];
    for (int i = 0; i < 3; ++i)
        r[i] = q1[i] * q2[3] + q2[i] * q1[3] + c[i];
    r[3] = q1[3] * q2[3] - (q1[0] * q2[0] + q1[1] * q2[1] + q1[2] * q2[2]);
    // The counter rescales on the 98th call after a reset, because the pre-increment must exceed
    // 97.
    if (++trackballCompositions > trackballRenormaliseCount) {
        trackballCompositions = 0;
        const float squaredLength = r[0] * r[0] + r[1] * r[1] + r[2] * r[2] + r[3] * r[3];
        for (float& v : r)
            v /= squaredLength;
    }
    std::copy(r, r + 4, dest);
}

void quatToRotMatrix(const float q[4], float m[4][4])
{
    const float x = q[0], y = q[1], z = q[2], w = q[3];
    // q must not be zero. For a unit quaternion s = 2.
    const float s = 2.0f / (x * x + y * y + z * z + w * w);
    m[0][0] = 1.0f - s * (y * y + z * z);
    m[0][1] = s * (x * y - z * w);
    m[0][2] = s * (x * z + y * w);
    m[0][3] = 0.0f;
    m[1][0] = s * (x * y + z * w);
    m[1][1] = 1.0f - s * (x * x + z * z);
    m[1][2] = s * (y * z - x * w);
    m[1][3] = 0.0f;
    m[2][0] = s * (x * z - y * w);
    m[2][1] = s * (y * z + x * w);
    m[2][2] = 1.0f - s * (x * x + y * y);
    m[2][3] = 0.0f;
    m[3][0] = m[3][1] = m[3][2] = 0.0f;
    m[3][3] = 1.0f;
}

void rotMatrixToQuat(const float m[4][4], float q[4])
{
    const float tr = m[0][0] + m[1][1] + m[2][2];
    // With a positive trace, w is large enough to divide by.
    if (tr > 0.0f) {
        const float r = trackballSqrt(tr + 1.0f);
        const float f = 0.5f / r;
        q[3] = r / 2.0f;
        q[0] = (m[2][1] - m[1][2]) * f;
        q[1] = (m[0][2] - m[2][0]) * f;
        q[2] = (m[1][0] - m[0][1]) * f;
        return;
    }
    constexpr int next[3] = {1, 2, 0};
    // Otherwise the component of the largest diagonal entry is recovered first, keeping r away
    // from zero. Worked case: a half turn about x has diagonal (1, −1, −1), so i = 0, r = 2, and q
    // = (1, 0, 0, 0).
    int i = m[1][1] > m[0][0] ? 1 : 0;
    if (m[2][2] > m[i][i])
        i = 2;
    const int j = next[i];
    const int k = next[j];
    const float r = trackballSqrt(m[i][i] - (m[j][j] + m[k][k]) + 1.0f);
    const float f = 0.5f / r;
    q[i] = r / 2.0f;
    q[3] = (m[k][j] - m[j][k]) * f;
    q[j] = (m[j][i] + m[i][j]) * f;
    q[k] = (m[k][i] + m[i][k]) * f;
}
