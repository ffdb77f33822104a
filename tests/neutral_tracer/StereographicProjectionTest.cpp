/*
 * Checks stereographic_project and inverse_stereographic both ways against a table of axis
 * directions, by round trips of random unit directions kept away from the +z pole, and at that
 * pole, where the projection must not give a finite point.
 */
#include "neutral_tracer/StereographicProjection.h"

#include <gtest/gtest.h>

#include <random>

using QuonMath::Vector2;
using QuonMath::Vector3;

TEST(StereographicProjection, ProjectsTheAxesAsTheTableSays)
{
    // Per the table, −z goes to the origin and +x to (1, 0), while +y and −y swap signs in the
    // plane's second coordinate.
    const struct {
        Vector3 direction;
        Vector2 plane;
    } cases[] = {
        {{0, 0, -1}, {0, 0}},
        {{1, 0, 0}, {1, 0}},
        {{0, 1, 0}, {0, -1}},
        {{0, -1, 0}, {0, 1}},
    };
    for (const auto& c : cases) {
        const Vector2 q = stereographic_project(c.direction);
        EXPECT_DOUBLE_EQ(q.x, c.plane.x) << c.direction.x << " " << c.direction.y << " " << c.direction.z;
        EXPECT_DOUBLE_EQ(q.y, c.plane.y) << c.direction.x << " " << c.direction.y << " " << c.direction.z;
        // The same table read backwards.
        const Vector3 p = inverse_stereographic(c.plane.x, c.plane.y);
        EXPECT_DOUBLE_EQ(p.x, c.direction.x);
        EXPECT_DOUBLE_EQ(p.y, c.direction.y);
        EXPECT_DOUBLE_EQ(p.z, c.direction.z);
    }
}

TEST(StereographicProjection, InverseUndoesTheProjectionOfRandomDirections)
{
    std::mt19937 random(35);
    std::normal_distribution<double> gauss;
    for (int i = 0; i < 1000; ++i) {
        // Normalised Gaussian components give directions spread evenly over the sphere.
        Vector3 p(gauss(random), gauss(random), gauss(random));
        p.normalize();
        if (p.z > 0.99) // near the pole the plane point is far away and the round trip loses digits
            continue;
        const Vector2 q = stereographic_project(p);
        const Vector3 back = inverse_stereographic(q.x, q.y);
        EXPECT_NEAR(back.x, p.x, 1e-12);
        EXPECT_NEAR(back.y, p.y, 1e-12);
        EXPECT_NEAR(back.z, p.z, 1e-12);
    }
}

TEST(StereographicProjection, ThePoleGivesNonFiniteCoordinates)
{
    const Vector2 q = stereographic_project({0, 0, 1});
    // Passes when either coordinate is infinite or NaN; it does not require both.
    EXPECT_FALSE(std::isfinite(q.x) && std::isfinite(q.y));
}
