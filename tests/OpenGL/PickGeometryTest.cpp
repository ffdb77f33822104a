/*
 * Checks the picking geometry helpers: the 4 × 4 matrix product, inverse and determinant,
 * quaternions from half-turn rotations, ray–plane intersection, the pick record's pointer offset
 * and the pointer-to-NDC conversion.
 */
#include "OpenGL/PickGeometry.h"
#include "math/Quaternion.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using QuonMath::Vector3;

// Copies the values into m.m in the order given, so sixteen values fill the matrix and extra
// values would overrun it.
Matrix44 fromRows(std::initializer_list<double> values)
{
    Matrix44 m;
    int i = 0;
    for (double v : values)
        m.m[i++] = v;
    return m;
}

TEST(Matrix44, ProductInverseAndDeterminant)
{
    const Matrix44 identity;
    const Matrix44 a = fromRows({2, 1, 0, 3, 0, 1, 4, 1, 1, 0, 1, 2, 0, 2, 1, 1});
    Matrix44 b = a;
    b *= identity;
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(b.m[k], a.m[k]);

    const Matrix44 diagonal = fromRows({2, 0, 0, 0, 0, -4, 0, 0, 0, 0, 0.5, 0, 0, 0, 0, 8});
    const Matrix44 inverse = inverse44(diagonal);
    const double reciprocals[4] = {0.5, -0.25, 2, 0.125};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_DOUBLE_EQ(inverse(i, j), i == j ? reciprocals[i] : 0.0);
    // The diagonal product 2 · −4 · 0.5 · 8 = −32.
    EXPECT_DOUBLE_EQ(determinant44(diagonal), -32.0);

    // A triangular matrix: the product of its diagonal; a product: the product of determinants.
    const Matrix44 triangular = fromRows({2, 5, -1, 7, 0, 3, 2, 1, 0, 0, -1, 4, 0, 0, 0, 0.5});
    // 2 · 3 · −1 · 0.5 = −3, and det(a · T) must then equal det(a) · −3.
    EXPECT_DOUBLE_EQ(determinant44(triangular), -3.0);
    Matrix44 both = a;
    both *= triangular;
    EXPECT_NEAR(determinant44(both), determinant44(a) * -3.0, 1e-12);
    // A general matrix: the product with its inverse, in this order, is the identity.
    Matrix44 check = a;
    check *= inverse44(a);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(check(i, j), i == j ? 1.0 : 0.0, 1e-12);
    // A product is not commutative: the order is this · other.
    Matrix44 swap = fromRows({0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    Matrix44 left = swap;
    left *= a;
    // The row swap on the left exchanges rows 0 and 1 of a, so entry (0, 0) comes from a's row 1;
    // the product in the other order would give a(0, 1) instead.
    EXPECT_EQ(left(0, 0), a(1, 0));
}

TEST(Matrix44, HalfTurnRotationsGiveTheirQuaternion)
{
    // The trace method alone would divide by w = 0 here.
    const struct {
        QuonMath::Matrix33 rotation;
        QuonMath::Quaternion expected;
    } cases[] = {
        {QuonMath::Matrix33::identity(), {1, 0, 0, 0}},
        {QuonMath::Matrix33::diagonal(-1, -1, 1), {0, 0, 0, 1}},
        {QuonMath::Matrix33::diagonal(-1, 1, -1), {0, 0, 1, 0}},
    };
    for (const auto& c : cases) {
        const QuonMath::Quaternion q = QuonMath::Quaternion::fromMatrix(c.rotation);
        EXPECT_TRUE(std::isfinite(q.w) && std::isfinite(q.x));
        // q and −q give the same rotation, so the test only asks that |q · expected| = 1.
        const double sign = q.w * c.expected.w + q.x * c.expected.x + q.y * c.expected.y + q.z * c.expected.z;
        EXPECT_NEAR(std::fabs(sign), 1.0, 1e-12);
    }
}

TEST(RayPlane, ParallelRaysMissAndOthersMeetThePlane)
{
    double t = -7.0;
    EXPECT_FALSE(rayPlaneIntersection({0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, 0, 1}, t));
    // A direction with a z component of 5e-14 still counts as parallel, and a miss leaves t at its
    // sentinel of −7.
    EXPECT_FALSE(rayPlaneIntersection({0, 0, 0}, {1, 0, 5e-14}, {0, 0, 1}, {0, 0, 1}, t));
    EXPECT_EQ(t, -7.0);
    // The arguments are the origin, direction, plane point and plane normal; t is measured in
    // units of the unnormalised direction, so 4 units in z over a z step of 2 gives t = 2.
    ASSERT_TRUE(rayPlaneIntersection({1, 2, -3}, {0, 0, 2}, {0, 0, 1}, {0, 0, 1}, t));
    EXPECT_DOUBLE_EQ(t, 2.0);
    // Plane x = 3, reached after 3 steps of the direction (1, 1, 0).
    ASSERT_TRUE(rayPlaneIntersection({0, 0, 0}, {1, 1, 0}, {3, 0, 0}, {-1, 0, 0}, t));
    EXPECT_DOUBLE_EQ(t, 3.0);
}

TEST(PickRecord, KeepsThePointerOffsetFromTheAnchorsProjection)
{
    PickRecord record;
    EXPECT_EQ(record.frame[0], 1.0);
    EXPECT_EQ(record.transform(3, 3), 1.0);
    const Matrix44 scale = fromRows({0.5, 0, 0, 0.1, 0, 0.5, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    const int viewport[4] = {0, 0, 200, 100};
    const double frame[9] = {0, 1, 0, 1, 0, 0, 0, 0, 1};
    record.set(150, 25, 3, 7, scale, viewport, {1, 1, 0}, frame);
    // Pointer NDC (0.5, −0.5); anchor projects to (0.6, 0.5).
    EXPECT_FLOAT_EQ(record.offset[0], -0.1f);
    EXPECT_FLOAT_EQ(record.offset[1], -1.0f);
    EXPECT_EQ(record.anchor[3], 1.0);
    EXPECT_EQ(record.kind, 3);
    EXPECT_EQ(record.target, 7);
    EXPECT_EQ(record.viewport[2], 200);
    EXPECT_EQ(record.frame[1], 1.0);
}

TEST(PointerNdc, WindowCornersAndCentre)
{
    float ndc[2];
    // Window y grows downwards, so the top-left pixel maps to NDC (−1, 1).
    pointerToNdc(0, 0, 200, 100, ndc);
    EXPECT_EQ(ndc[0], -1.0f);
    EXPECT_EQ(ndc[1], 1.0f);
    pointerToNdc(100, 50, 200, 100, ndc);
    EXPECT_EQ(ndc[0], 0.0f);
    EXPECT_EQ(ndc[1], 0.0f);
    pointerToNdc(200, 100, 200, 100, ndc);
    EXPECT_EQ(ndc[0], 1.0f);
    EXPECT_EQ(ndc[1], -1.0f);
}

} // namespace
