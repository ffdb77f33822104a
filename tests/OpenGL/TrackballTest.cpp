#include "OpenGL/Trackball.h"
#include "math/Constants.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace {

using Quat = std::array<float, 4>;
using Matrix = std::array<std::array<float, 4>, 4>;

Matrix matrixOf(const Quat& q)
{
    float m[4][4];
    quatToRotMatrix(q.data(), m);
    Matrix out;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            out[i][j] = m[i][j];
    return out;
}

Matrix product(const Matrix& a, const Matrix& b)
{
    Matrix c{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k)
                c[i][j] += a[i][k] * b[k][j];
    return c;
}

void expectMatrixNear(const Matrix& a, const Matrix& b, float tolerance)
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(a[i][j], b[i][j], tolerance) << i << "," << j;
}

TEST(Trackball, DragsGiveTheirRotations)
{
    const float s30 = static_cast<float>(std::sin(15.0 * QuonMath::degreesToRadians));
    const float c30 = static_cast<float>(std::cos(15.0 * QuonMath::degreesToRadians));
    const struct {
        float p1x, p1y, p2x, p2y;
        Quat expected;
    } cases[] = {
        // No motion: the identity.
        {0.3f, -0.2f, 0.3f, -0.2f, {0, 0, 0, 1}},
        // From the centre to (0.4, 0): both points on the sphere, 30° about (0, −1, 0).
        {0.0f, 0.0f, 0.4f, 0.0f, {0, -s30, 0, c30}},
        // The same drag upwards: 30° about (1, 0, 0).
        {0.0f, 0.0f, 0.0f, 0.4f, {s30, 0, 0, c30}},
    };
    for (const auto& c : cases) {
        Quat q;
        trackballRotation(q.data(), c.p1x, c.p1y, c.p2x, c.p2y);
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(q[k], c.expected[k], 1e-6f) << c.p2x << "," << c.p2y;
    }
}

TEST(Trackball, DragsFarOutsideTheBallStayBoundedRotations)
{
    // Beyond the radius the sphere has no height; on the hyperbolic sheet a drag far out still
    // gives a finite rotation, no smaller than the one its screen length gives on the ball.
    const float chordAngle = 2.0f * std::asin(0.1f / (2.0f * trackballRadius));
    for (const float x : {0.6f, 1.0f, 3.0f, 30.0f}) {
        Quat q;
        trackballRotation(q.data(), x, 0.0f, x, 0.1f);
        for (float v : q)
            ASSERT_TRUE(std::isfinite(v)) << x;
        EXPECT_NEAR(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3], 1.0f, 1e-5f);
        const float angle = 2.0f * std::acos(std::min(1.0f, q[3]));
        EXPECT_GE(angle, chordAngle - 1e-5f) << x;
        EXPECT_LT(angle, 0.2f) << x;
    }
}

TEST(Trackball, ComposedQuaternionsRotateOneAfterTheOther)
{
    trackballCompositions = 0;
    const Quat a = {0.2f, -0.1f, 0.3f, 0.9f}, b = {-0.4f, 0.5f, 0.1f, 0.7f};
    Quat ab;
    composeQuats(a.data(), b.data(), ab.data());
    // Rotation a first, then b: as matrices acting on column vectors, R(b)·R(a).
    expectMatrixNear(matrixOf(ab), product(matrixOf(b), matrixOf(a)), 1e-5f);
}

TEST(Trackball, EveryNinetyEighthCompositionIsDividedByItsSquaredLength)
{
    const Quat doubled = {0, 0, 0, 2}, identity = {0, 0, 0, 1};
    trackballCompositions = 0;
    Quat q;
    for (int i = 1; i <= 97; ++i) {
        composeQuats(doubled.data(), identity.data(), q.data());
        ASSERT_EQ(q[3], 2.0f) << i;
    }
    composeQuats(doubled.data(), identity.data(), q.data());
    EXPECT_EQ(q[3], 0.5f);
    EXPECT_EQ(trackballCompositions, 0);
}

TEST(Trackball, MatricesAndQuaternionsConvertBothWays)
{
    const float h = std::sqrt(0.5f);
    const Quat cases[] = {
        {0, 0, 0, 1},
        {0.2f, -0.1f, 0.3f, 0.9f},
        // Half turns about each axis and about a diagonal: the trace is −1, so each diagonal
        // branch is taken.
        {1, 0, 0, 0},
        {0, 1, 0, 0},
        {0, 0, 1, 0},
        {h, h, 0, 0},
        // Not of unit length: still a rotation.
        {0.6f, 0.0f, 0.0f, 2.4f},
    };
    for (const Quat& c : cases) {
        const Matrix m = matrixOf(c);
        // Orthonormal with determinant 1.
        expectMatrixNear(product(m, {{{m[0][0], m[1][0], m[2][0], 0},
                                      {m[0][1], m[1][1], m[2][1], 0},
                                      {m[0][2], m[1][2], m[2][2], 0},
                                      {0, 0, 0, 1}}}),
                         {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}}, 1e-5f);
        float raw[4][4];
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                raw[i][j] = m[i][j];
        Quat back;
        rotMatrixToQuat(raw, back.data());
        expectMatrixNear(matrixOf(back), m, 1e-5f);
    }
}

} // namespace
