#include "Fields/TensorElem3D.h"
#include "math/ValueAsserts.h"

#include <gtest/gtest.h>

#include <cmath>

using QuonMath::Matrix33;
using QuonMath::Vector3;

TEST(TensorElem3D, PlacedElementKeepsItsTensorAndEigenvaluesTogether)
{
    TensorElem3D elem(nullptr, {0.1, 0.2, 0.3});
    EXPECT_TRUE(matricesNear(elem.tensor, Matrix33::diagonal(3, -2, -1), 0.0));
    EXPECT_NEAR(elem.eigen.eigenvalues[0], 3.0, 1e-12);
    EXPECT_NEAR(elem.eigen.eigenvalues[1], -1.0, 1e-12);
    EXPECT_NEAR(elem.eigen.eigenvalues[2], -2.0, 1e-12);
    EXPECT_TRUE(vectorsNearUpToSign(elem.eigen.eigenvectors[0], {1, 0, 0}, 1e-12));
    EXPECT_TRUE(vectorsNearUpToSign(elem.eigen.eigenvectors[1], {0, 0, 1}, 1e-12));
    EXPECT_EQ(elem.position, Vector3(0.1, 0.2, 0.3));
}

// The first updateTensor after placing must not change the element (it used to shrink it by √14).
TEST(TensorElem3D, UpdateTensorWithUnchangedEigenDataReproducesTheTensor)
{
    TensorElem3D placed(nullptr, {});
    placed.updateTensor();
    EXPECT_TRUE(matricesNear(placed.tensor, Matrix33::diagonal(3, -2, -1), 1e-12));

    TensorElem3D basis;
    basis.updateTensor();
    EXPECT_TRUE(matricesNear(basis.tensor, Matrix33::identity(), 1e-12));
}

TEST(TensorElem3D, EditedEigenStructureGivesTheRotatedTensor)
{
    TensorElem3D elem(nullptr, {});
    // Turn the frame by 90° about z and double the largest eigenvalue.
    elem.eigen.eigenvectors = {Vector3(0, 1, 0), Vector3(-1, 0, 0), Vector3(0, 0, 1)};
    elem.eigen.eigenvalues = {6.0, -1.0, -2.0};
    elem.updateTensor();
    EXPECT_TRUE(matricesNear(elem.tensor, Matrix33::diagonal(-1, 6, -2), 1e-12));
    EXPECT_NEAR(elem.eigen.eigenvalues[0], 6.0, 1e-12);
    EXPECT_TRUE(vectorsNearUpToSign(elem.eigen.eigenvectors[0], {0, 1, 0}, 1e-12));

    // Eigenvectors that are not orthonormal still give a symmetric tensor.
    elem.eigen.eigenvectors = {Vector3(1, 1, 0), Vector3(0, 1, 2), Vector3(3, 0, 1)};
    elem.updateTensor();
    EXPECT_TRUE(matricesNear(elem.tensor, elem.tensor.transpose(), 1e-12));
}
