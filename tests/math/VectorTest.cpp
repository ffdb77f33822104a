/*
 * Checks Vector2 and Vector3 arithmetic, rotation, angle, the cross product and normalisation,
 * including that normalising the zero vector leaves it zero. The last test checks that the nine
 * colour constants lie contiguously in memory in a fixed order, each with its expected value.
 */
#include "math/Vector2.h"
#include "math/Vector3.h"

#include "ValueAsserts.h"

#include <gtest/gtest.h>

#include <cmath>

using QuonMath::Vector2;
using QuonMath::Vector3;

namespace {

constexpr double pi = 3.141592653589793;
// Tolerances for results that pass through trigonometry or a square root. Integer-valued cases are
// compared exactly.
constexpr double tolerance = 1e-15;

TEST(Vector2, TurnsAndMeasures)
{
    const Vector2 v(3, 4);
    // perp turns by +90°: (3, 4) becomes (−4, 3).
    EXPECT_EQ(v.perp().x, -4);
    EXPECT_EQ(v.perp().y, 3);
    EXPECT_EQ(v.length(), 5);
    EXPECT_EQ((-v).x, -3);
    EXPECT_EQ((v * 2.0).y, 8);
    // Rotating by π/2 matches perp only to rounding, since cos(π/2) evaluates to about 6e-17
    // rather than 0.
    const Vector2 turned = v.rotate(pi / 2);
    EXPECT_NEAR(turned.x, v.perp().x, 4 * tolerance);
    EXPECT_NEAR(turned.y, v.perp().y, 4 * tolerance);
}

TEST(Vector2, AngleLiesInMinusPiToPi)
{
    const struct {
        Vector2 v;
        double angle;
    } cases[] = {{{1, 0}, 0}, {{0, 1}, pi / 2}, {{-1, 0}, pi}, {{0, -1}, -pi / 2}, {{-1, -1}, -3 * pi / 4}};
    for (const auto& c : cases)
        EXPECT_NEAR(c.v.angle(), c.angle, tolerance) << c.v.x << ", " << c.v.y;
}

TEST(Vector2, NormalizeLeavesTheZeroVector)
{
    Vector2 zero;
    // Normalising the zero vector must leave zeros, not NaNs from dividing by a zero length.
    zero.normalize();
    EXPECT_EQ(zero.x, 0);
    EXPECT_EQ(zero.y, 0);
    Vector2 v(0, -2);
    v.normalize();
    EXPECT_EQ(v.y, -1);
}

TEST(Vector3, ConstructionAndArithmetic)
{
    EXPECT_EQ(Vector3(), Vector3(0, 0, 0));
    Vector3 filled;
    filled.fill(2.5);
    EXPECT_EQ(filled, Vector3(2.5, 2.5, 2.5));

    const Vector3 a(1, 2, 3), b(-4, 0.5, 2);
    EXPECT_EQ(a + b, Vector3(-3, 2.5, 5));
    EXPECT_EQ(a - b, Vector3(5, 1.5, 1));
    EXPECT_EQ(-a, Vector3(-1, -2, -3));
    EXPECT_EQ(a * 2.0, Vector3(2, 4, 6));
    EXPECT_EQ(2.0 * a, a * 2.0);
    EXPECT_EQ(a / 2.0, Vector3(0.5, 1, 1.5));
    EXPECT_EQ(Vector3(2, 3, 6).length(), 7);
}

TEST(Vector3, CrossProduct)
{
    const Vector3 x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
    EXPECT_EQ(Vector3::cross(x, y), z);
    EXPECT_EQ(Vector3::cross(y, z), x);
    EXPECT_EQ(Vector3::cross(z, x), y);
    const Vector3 a(1, 2, 3), b(-4, 0.5, 2);
    // a × b = (2·2 − 3·0.5, 3·(−4) − 1·2, 1·0.5 − 2·(−4)) = (2.5, −14, 8.5).
    EXPECT_EQ(Vector3::cross(a, b), Vector3(2.5, -14, 8.5));
    EXPECT_EQ(Vector3::cross(b, a), -Vector3::cross(a, b));
}

TEST(Vector3, NormalizeAndNormalizedLeaveTheZeroVector)
{
    Vector3 zero;
    zero.normalize();
    EXPECT_EQ(zero, Vector3());
    EXPECT_EQ(Vector3().normalized(), Vector3());

    Vector3 v(0, 3, 4);
    const Vector3 unit = v.normalized();
    // normalized() returns a new vector and leaves v untouched; only normalize() changes it in
    // place.
    EXPECT_EQ(v, Vector3(0, 3, 4));
    v.normalize();
    EXPECT_TRUE(vectorsNear(v, Vector3(0, 0.6, 0.8), tolerance));
    EXPECT_TRUE(vectorsNear(unit, v, tolerance));
}

TEST(Vector3, PaletteEntriesLieContiguouslyInOrder)
{
    const Vector3* entries[] = {&QuonMath::COLOR_WHITE, &QuonMath::COLOR_BLACK, &QuonMath::COLOR_GREY,
                                &QuonMath::COLOR_RED,   &QuonMath::COLOR_YELLOW, &QuonMath::COLOR_GREEN,
                                &QuonMath::COLOR_CYAN,  &QuonMath::COLOR_BLUE,   &QuonMath::COLOR_MAGENTA};
    const Vector3 colours[] = {{1, 1, 1}, {0, 0, 0}, {0.5, 0.5, 0.5}, {1, 0, 0}, {1, 1, 0},
                               {0, 1, 0}, {0, 1, 1}, {0, 0, 1},       {1, 0, 1}};
    // Checks two things per entry: its address is the i-th Vector3 after COLOR_WHITE, and its
    // value is the expected colour.
    for (int i = 0; i < 9; ++i) {
        // The GL debug recorder selects its colour as palette entry i, counting from the first.
        EXPECT_EQ(entries[i], &QuonMath::COLOR_WHITE + i) << "entry " << i;
        EXPECT_EQ(*entries[i], colours[i]) << "entry " << i;
    }
}

} // namespace
