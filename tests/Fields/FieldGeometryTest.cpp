/*
 * Checks the reference tetrahedron and the box of a TensorField3D on the cube fixture. The corner
 * points must give a 4×4 transform that maps each corner to its barycentric unit vector, and
 * converting back from the transform must reproduce the points. The box corners start as the cube,
 * reset to it and scale per axis.
 */
#include "FieldFixtures.h"
#include "Fields/ReferenceTetMoves.h"
#include "math/ValueAsserts.h"

#include <gtest/gtest.h>

#include <array>

using QuonMath::Vector3;

using FieldGeometryTest = FieldOnCube;

TEST_F(FieldGeometryTest, TransformGivesBarycentricCoordinatesOfTheCorners)
{
    // The comma initializer fills row by row, so row 0 holds the x of corners 0 to 3. Corner 0 is
    // (0.2, 0.0, −0.5).
    field->tetCornerPoints << 0.2, 1.5, 0.1, -0.3, 0.0, 0.4, 1.2, 0.1, -0.5, 0.3, 0.2, 1.1;
    resetTetVertices(*field, false);
    for (int k = 0; k < 4; ++k) {
        Eigen::Vector4d corner;
        corner << field->tetCornerPoints.col(k), 1.0;
        // Multiplying by the homogeneous corner (x, y, z, 1) must give e_k: barycentric weight 1
        // on corner k and 0 on the others.
        EXPECT_TRUE((field->tetCornerTransform * corner).isApprox(Eigen::Vector4d::Unit(k), 1e-12)) << "corner " << k;
        const Vector3 expected(field->tetCornerPoints(0, k), field->tetCornerPoints(1, k),
                               field->tetCornerPoints(2, k));
        EXPECT_EQ(field->tetSurface.vertices[k]->position, expected);
    }
    const Eigen::Matrix<double, 3, 4> corners = field->tetCornerPoints;
    // Recovering the points from the transform must reproduce the corners that built it.
    updateTetVerticesFromTransform(*field);
    EXPECT_TRUE(field->tetCornerPoints.isApprox(corners, 1e-12));
}

TEST_F(FieldGeometryTest, BoxCornersAreTheCubeFromCreationAndResetAndScale)
{
    // A new field's box is the cube: its y = 1 face, then its y = −1 face.
    const std::array<Vector3, 8> cube = {Vector3(-1, 1, -1), Vector3(1, 1, -1),   Vector3(1, 1, 1),
                                         Vector3(-1, 1, 1),  Vector3(-1, -1, -1), Vector3(1, -1, -1),
                                         Vector3(1, -1, 1),  Vector3(-1, -1, 1)};
    EXPECT_EQ(field->boxCorners, cube);
    field->scaleBoxCorners(2, 2, 2);
    // Reset restores the cube after the earlier scaling by 2.
    field->resetBoxCorners();
    const auto reset = field->boxCorners;
    EXPECT_EQ(reset, cube);
    field->scaleBoxCorners(1, 1, 1);
    EXPECT_EQ(field->boxCorners, reset);
    // The scales multiply: x by 2·2 = 4, y by 3·1 = 3 and z by 0.5·4 = 2.
    field->scaleBoxCorners(2, 3, 0.5);
    field->scaleBoxCorners(2, 1, 4);
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(field->boxCorners[k], Vector3(reset[k].x * 4, reset[k].y * 3, reset[k].z * 2));
}
