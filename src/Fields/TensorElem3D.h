#pragma once
// The point design element of the 3D field: a symmetric tensor placed at a point of the mesh.
// Its eigen-structure is the editable data; the tensor is derived from it.

#include "ShapeObjects/GPElement.h"
#include "math/Matrix33.h"
#include "math/Tensor3DInfo.h"
#include "math/Vector3.h"

#include <cstdint>

class Tet;

class TensorElem3D : public GPElement {
public:
    // No tetrahedron, at the origin, the identity tensor: the basis-tensor glyphs of the field.
    TensorElem3D();
    // Places an element: tensor diag(3, −2, −1) in the tetrahedron that contains position.
    TensorElem3D(Tet* tet, const QuonMath::Vector3& position);

    // tensor = E·diag(λ)·Eᵀ from the eigenvalues and eigenvectors of `eigen`, which then
    // describes the new tensor.
    void updateTensor();

    // Always the unnormalised analysis of `tensor`, so that updateTensor right after any
    // operation reproduces the tensor.
    QuonMath::Tensor3DInfo eigen;
    QuonMath::Matrix33 tensor;
    // Whether the editor shows the eigenvector axes; it flips this between 0 and 1.
    int32_t axesShown = 0;
    // Not owned; null for a default-constructed element.
    Tet* tet = nullptr;
    QuonMath::Vector3 position;
    // The editor's trackball state and the eigenvalues when an eigenvalue drag began.
    float trackballLast[2] = {0.0f, 0.0f};
    double dragEigenvalues[3] = {0.0, 0.0, 0.0};
};
