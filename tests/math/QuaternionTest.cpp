#include "math/Quaternion.h"

#include "ValueAsserts.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>

using QuonMath::Matrix33;
using QuonMath::Quaternion;
using QuonMath::Vector3;

namespace {

constexpr double tolerance = 1e-15;
const double h = std::sqrt(0.5);
// Rotations by 90 and 45 degrees about z.
const Quaternion quarterTurnZ(h, 0, 0, h);
const Quaternion eighthTurnZ(std::cos(M_PI / 8), 0, 0, std::sin(M_PI / 8));

// The rotation matrix whose columns are the images of the axes.
Matrix33 rotationOf(const Quaternion& q)
{
    Vector3 x, y, z;
    q.getAxes(x, y, z);
    return {x.x, y.x, z.x, x.y, y.y, z.y, x.z, y.z, z.z};
}

TEST(Quaternion, NormalizeAndTheZeroCase)
{
    Quaternion q(1, 2, 2, 4);
    q.normalize();
    EXPECT_TRUE(quaternionsNear(q, Quaternion(0.2, 0.4, 0.4, 0.8), tolerance));
    Quaternion tiny(1e-14, 0, 0, 0);
    tiny.normalize();
    EXPECT_TRUE(quaternionsNear(tiny, Quaternion(0, 0, 0, 0), 0.0));
}

TEST(Quaternion, AxesAreTheImagesOfTheCoordinateAxes)
{
    Vector3 x, y, z;
    quarterTurnZ.getAxes(x, y, z);
    EXPECT_TRUE(vectorsNear(x, Vector3(0, 1, 0), tolerance));
    EXPECT_TRUE(vectorsNear(y, Vector3(-1, 0, 0), tolerance));
    EXPECT_TRUE(vectorsNear(z, Vector3(0, 0, 1), tolerance));
}

// The unit quaternion along (w, x, y, z).
Quaternion nearHalfTurn(double w, double x, double y, double z)
{
    Quaternion q(w, x, y, z);
    q.normalize();
    return q;
}

struct FromMatrixCase {
    std::string name;
    Quaternion q;
};

class QuaternionFromMatrix : public testing::TestWithParam<FromMatrixCase> {};

// Each case takes another branch: a positive trace, then the largest diagonal entry m00, m11 or
// m22 for half turns (trace −1); equal m11 and m22 fall through to the last branch.
TEST_P(QuaternionFromMatrix, RecoversTheQuaternionOfItsRotation)
{
    const Quaternion& q = GetParam().q;
    EXPECT_TRUE(quaternionsNear(Quaternion::fromMatrix(rotationOf(q)), q, 1e-15));
}

INSTANTIATE_TEST_SUITE_P(Quaternion, QuaternionFromMatrix,
                         testing::Values(FromMatrixCase{"Identity", {1, 0, 0, 0}},
                                         FromMatrixCase{"QuarterTurnZ", quarterTurnZ},
                                         FromMatrixCase{"HalfTurnX", {0, 1, 0, 0}},
                                         FromMatrixCase{"HalfTurnY", {0, 0, 1, 0}},
                                         FromMatrixCase{"HalfTurnZ", {0, 0, 0, 1}},
                                         FromMatrixCase{"HalfTurnEqualM11M22", {0, 1.0 / 3, 2.0 / 3, 2.0 / 3}},
                                         // 1 + trace = 4w² well below 0.01: the trace branch
                                         // would lose digits there.
                                         FromMatrixCase{"NearHalfTurnX", nearHalfTurn(0.004, 0.64, 0.48, 0.6)},
                                         FromMatrixCase{"NearHalfTurnZ", nearHalfTurn(0.03, 0.36, -0.48, 0.8)}),
                         [](const testing::TestParamInfo<FromMatrixCase>& info) { return info.param.name; });

TEST(Quaternion, HalfTurnAboutXFromItsMatrix)
{
    EXPECT_TRUE(quaternionsNear(Quaternion::fromMatrix(Matrix33::diagonal(1, -1, -1)), Quaternion(0, 1, 0, 0), 0.0));
}

TEST(Quaternion, AxisAndAngle)
{
    Vector3 axis;
    double angle = -1;
    Quaternion identity(1, 0, 0, 0);
    identity.toAxisAngle(axis, angle);
    EXPECT_EQ(angle, 0.0);
    EXPECT_EQ(axis, Vector3(0, 0, 0));

    const Vector3 n(0, 0.6, 0.8);
    Quaternion turn(std::cos(1.0), std::sin(1.0) * n.x, std::sin(1.0) * n.y, std::sin(1.0) * n.z);
    turn.toAxisAngle(axis, angle);
    EXPECT_NEAR(angle, 2.0, 1e-15);
    EXPECT_TRUE(vectorsNear(axis, n, 1e-15));

    // w > 1 is normalised first.
    Quaternion scaled(2, 0, 0, 0);
    scaled.toAxisAngle(axis, angle);
    EXPECT_EQ(angle, 0.0);
    EXPECT_TRUE(quaternionsNear(scaled, identity, 0.0));
}

// Half the digits of a small angle used to vanish in acos(w) near 1.
TEST(Quaternion, AxisAngleKeepsSmallAndLargeAnglesToFullPrecision)
{
    const Vector3 n(0.48, -0.6, 0.64); // unit
    for (const double theta : {1e-12, 1e-8, 1e-6, 1e-3, 1.0, 3.0, std::acos(-1.0) - 1e-9}) {
        Quaternion q(std::cos(theta / 2), std::sin(theta / 2) * n.x, std::sin(theta / 2) * n.y,
                     std::sin(theta / 2) * n.z);
        Vector3 axis;
        double angle = -1;
        q.toAxisAngle(axis, angle);
        EXPECT_NEAR(angle, theta, 4 * DBL_EPSILON * theta) << theta;
        // Below |v| = 0.001 the axis is v unscaled.
        const Vector3 expectedAxis = std::sin(theta / 2) < 0.001 ? n * std::sin(theta / 2) : n;
        EXPECT_TRUE(vectorsNear(axis, expectedAxis, 4 * DBL_EPSILON)) << theta;
    }
    Vector3 axis;
    double angle = -1;
    Quaternion(1, 5e-9, 0, 0).toAxisAngle(axis, angle);
    EXPECT_EQ(angle, 1e-8);
    Quaternion(std::cos(5e-7), std::sin(5e-7), 0, 0).toAxisAngle(axis, angle);
    EXPECT_NEAR(angle, 1e-6, 2 * DBL_EPSILON * 1e-6);
}

TEST(Quaternion, SlerpFollowsTheShorterArc)
{
    const Quaternion identity(1, 0, 0, 0);
    EXPECT_TRUE(quaternionsNear(slerp(identity, quarterTurnZ, 0.5), eighthTurnZ, tolerance));
    EXPECT_TRUE(quaternionsNear(slerp(identity, quarterTurnZ, 1.0), quarterTurnZ, tolerance));
    // A negative dot product interpolates towards the negated second quaternion.
    const Quaternion negated(-quarterTurnZ.w, 0, 0, -quarterTurnZ.z);
    EXPECT_TRUE(quaternionsNear(slerp(identity, negated, 0.5), eighthTurnZ, tolerance));
    // Identical inputs take the linear weights and give the input back.
    EXPECT_TRUE(quaternionsNear(slerp(quarterTurnZ, quarterTurnZ, 0.3), quarterTurnZ, tolerance));
}

} // namespace
