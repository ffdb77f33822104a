// The field's reference tetrahedron moved: its transform and surface follow, then the analysis of
// the linear field over it.
#include "Fields/TensorField3D.h"

#include <Eigen/LU>

void TensorField3D::applyTetVertices(bool analyze)
{
    updateTetSurface();
    if (analyze)
        analyzeLinearField();
}

void TensorField3D::resetTetVertices(bool analyze)
{
    updateTetTransform();
    applyTetVertices(analyze);
}

void TensorField3D::updateTetVerticesFromTransform()
{
    const Eigen::Matrix4d N = tetCornerTransform.inverse();
    for (int k = 0; k < 4; ++k)
        tetCornerPoints.col(k) = N.col(k).head<3>() / N(3, k);
    applyTetVertices(true);
}
