/*
 * Keeps a point element's tensor and its eigen-analysis in step: both constructors and
 * updateTensor end by re-running eigen.compute on the stored tensor.
 */
#include "Fields/TensorElem3D.h"

using QuonMath::Matrix33;
using QuonMath::Vector3;

TensorElem3D::TensorElem3D() : tensor(Matrix33::identity())
{
    eigen.compute(tensor, false);
}

TensorElem3D::TensorElem3D(Tet* tet, const Vector3& position)
    : tensor(Matrix33::diagonal(3.0, -2.0, -1.0)), tet(tet), position(position)
{
    eigen.compute(tensor, false);
}

void TensorElem3D::updateTensor()
{
    // Starts as the zero matrix; each eigenpair adds the rank-one term λ·e·eᵀ.
    Matrix33 rebuilt;
    for (int k = 0; k < 3; ++k) {
        const Vector3& e = eigen.eigenvectors[k];
        const double l = eigen.eigenvalues[k];
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                rebuilt.at(r, c) += l * e[r] * e[c];
    }
    tensor = rebuilt;
    eigen.compute(tensor, false);
}
