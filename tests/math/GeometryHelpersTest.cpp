/*
 * Checks geometry helpers against hand-worked cases. They are ray–triangle intersection with
 * barycentric u, v and ray parameter t, and the closest point on a segment. Angle differences that
 * wrap and angles between directions are covered, and so is a barycentric blend of four 3×3
 * matrices. The rest check roots of a homogeneous quadratic given as numerator and denominator
 * pairs, and a map of any vector into the unit ball.
 */
#include "ValueAsserts.h"

#include "math/GeometryHelpers.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace QuonMath;

namespace {
constexpr double pi = 3.141592653589793;
}

TEST(IntersectRayTriangle, HitsMissesAndHitsBehindTheOrigin)
{
    const Vector3 V0(0, 0, 0), V1(1, 0, 0), V2(0, 1, 0);
    struct Case {
        const char* name;
        Vector3 origin, direction;
        bool hit;
        double u, v, t;
    };
    // The whole line of the ray counts: a hit behind the origin gives a negative t, while a
    // direction parallel to the plane misses.
    const Case cases[] = {
        {"interior", {0.25, 0.25, 1}, {0, 0, -1}, true, 0.25, 0.25, 1.0},
        {"through V1", {1, 0, 2}, {0, 0, -1}, true, 1.0, 0.0, 2.0},
        {"behind the origin", {0.2, 0.3, -3}, {0, 0, -1}, true, 0.2, 0.3, -3.0},
        {"outside", {0.8, 0.8, 1}, {0, 0, -1}, false, 0, 0, 0},
        {"parallel to the plane", {0.2, 0.2, 1}, {1, 0, 0}, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // The outputs start at −7 so a miss can be seen to leave t unwritten.
        double u = -7, v = -7, t = -7;
        EXPECT_EQ(intersectRayTriangle(V0, V1, V2, c.origin, c.direction, u, v, t), c.hit) << c.name;
        if (!c.hit) {
            EXPECT_EQ(t, -7) << c.name << ": t is written only on a hit";
            continue;
        }
        EXPECT_NEAR(u, c.u, 1e-15) << c.name;
        EXPECT_NEAR(v, c.v, 1e-15) << c.name;
        EXPECT_NEAR(t, c.t, 1e-15) << c.name;
        // The point reached along the ray at t must equal the point the barycentric weights give,
        // with V0 weighted 1 − u − v.
        const Vector3 onTriangle = V0 * (1 - u - v) + V1 * u + V2 * v;
        EXPECT_TRUE(vectorsNear(c.origin + c.direction * t, onTriangle, 1e-14)) << c.name;
    }
}

TEST(ClosestPointOnSegment, ClampsToTheEndsAndHandlesADegenerateSegment)
{
    struct Case {
        Vector3 a, b, p, q;
    };
    // Cases are a projection inside the segment, points past each end that clamp to b and to a,
    // and a segment of zero length, whose only point is a.
    const Case cases[] = {
        {{0, 0, 0}, {2, 0, 0}, {1, 1, 0}, {1, 0, 0}},
        {{0, 0, 0}, {2, 0, 0}, {5, 4, 0}, {2, 0, 0}},
        {{0, 0, 0}, {2, 0, 0}, {-1, 0, 1}, {0, 0, 0}},
        {{1, 1, 1}, {1, 1, 1}, {1, 1, 3}, {1, 1, 1}},
    };
    for (const Case& c : cases) {
        Vector3 q;
        const double distance = closestPointOnSegment(c.a, c.b, c.p, q);
        EXPECT_TRUE(vectorsNear(q, c.q, 1e-15));
        EXPECT_NEAR(distance, (c.p - c.q).length(), 1e-15);
    }
}

TEST(AngleHelpers, DifferencesWrapAndAnglesBetweenDirections)
{
    // 0.1 and 2π − 0.1 are 0.2 apart across zero, not 2π − 0.2. The sign follows the order of the
    // arguments, and whole turns such as 4π are removed.
    EXPECT_NEAR(angleDifference(0.1, 2 * pi - 0.1), 0.2, 1e-12);
    EXPECT_NEAR(angleDifference(2 * pi - 0.1, 0.1), -0.2, 1e-12);
    EXPECT_NEAR(angleDifference(-0.5, 0.5 + 4 * pi), -1.0, 1e-12);
    // Huge angles are reduced without looping forever.
    EXPECT_LE(std::fabs(angleDifference(1e300, 0.0)), pi);

    EXPECT_EQ(angleBetween({1, 0, 0}, {-1, 0, 0}), pi);
    // A zero vector gives 0 rather than NaN, and the lengths of the vectors do not matter.
    EXPECT_EQ(angleBetween({1, 0, 0}, {0, 0, 0}), 0.0);
    EXPECT_EQ(angleBetween({2, 0, 0}, {3, 0, 0}), 0.0);
    EXPECT_NEAR(angleBetween({1, 0, 0}, {0, 5, 0}), pi / 2, 1e-15);
    // Near 0 acos would lose half the digits; the result must stay relative-accurate.
    const double small = 1e-3;
    EXPECT_NEAR(angleBetween({1, 0, 0}, {std::cos(small), std::sin(small), 0}), small, 1e-18);
    EXPECT_NEAR(angleBetween({1, 0, 0}, {-std::cos(small), std::sin(small), 0}), pi - small, 1e-15);
}

TEST(BaryBlendMatrix33, CornersAndCentroid)
{
    const Matrix33 T[4] = {Matrix33(1.0), Matrix33(2.0), Matrix33(3.0), Matrix33::diagonal(4, 8, 0)};
    // Weights (1, 0, 0) pick T[0] and zero weights pick T[3], so T[3]'s weight is one minus the
    // sum of the three given; (0.25, 0.25, 0.25) weights all four equally.
    EXPECT_TRUE(matricesNear(baryBlendMatrix33({1, 0, 0}, T[0], T[1], T[2], T[3]), T[0], 0));
    EXPECT_TRUE(matricesNear(baryBlendMatrix33({0, 0, 0}, T[0], T[1], T[2], T[3]), T[3], 0));
    const Matrix33 centroid = baryBlendMatrix33({0.25, 0.25, 0.25}, T[0], T[1], T[2], T[3]);
    EXPECT_TRUE(matricesNear(centroid, (T[0] + T[1] + T[2] + T[3]) * 0.25, 1e-15));
}

TEST(SolveQuadratic, HomogeneousRootPairs)
{
    struct Case {
        double A, B, C, D;
        int count;
        double roots[2][2]; // (numerator, denominator) of each root
    };
    // Roots are compared as exact numerator and denominator pairs, not as ratios, so the function
    // fixes their scaling and order too. A zero denominator occurs when A is 0. The last case has
    // no real root.
    const Case cases[] = {
        {4, 0, -1, 4, 2, {{-2, 4}, {2, 4}}},
        {1, 0, -4, 4, 2, {{-4, -2}, {-4, 2}}},
        {0, 1, -2, 1, 2, {{-2, 0}, {-2, -2}}},
        {1, -3, 8, 1, 2, {{4, 1}, {8, 4}}}, // t² − 6t + 8: roots 4 and 2
        {1, 1, 1, 0, 2, {{-1, 1}, {1, -1}}}, // double root −1, reported twice
        {1, 0, 1, -1, 0, {{0, 0}, {0, 0}}},
    };
    for (const Case& c : cases) {
        const QuadraticRoots r = solve_quadratic(c.A, c.B, c.C, c.D);
        EXPECT_EQ(r.count, c.count);
        for (int k = 0; k < 2; ++k) {
            EXPECT_DOUBLE_EQ(r.roots(0, k), c.roots[k][0]) << "A=" << c.A << " root " << k;
            EXPECT_DOUBLE_EQ(r.roots(1, k), c.roots[k][1]) << "A=" << c.A << " root " << k;
        }
    }
}

TEST(MapToUnitBall, KeepsDirectionsInsideTheBall)
{
    // (1, 0, 0) maps to 1/(1 + √2) along x. A vector of length 5e10 maps to just inside the unit
    // sphere and keeps its direction (0, 0.6, 0.8).
    EXPECT_TRUE(vectorsNear(mapToUnitBall({0, 0, 0}), {0, 0, 0}, 0));
    EXPECT_TRUE(vectorsNear(mapToUnitBall({1, 0, 0}), {1 / (1 + std::sqrt(2.0)), 0, 0}, 1e-16));
    const Vector3 far = mapToUnitBall({0, 3e10, 4e10});
    EXPECT_LT(far.length(), 1.0);
    EXPECT_TRUE(vectorsNear(far.normalized(), {0, 0.6, 0.8}, 1e-15));
}
