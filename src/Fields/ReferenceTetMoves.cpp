// The reference tetrahedron moved: its transform and surface follow, then the analysis of
// the linear field over it.
#include "Fields/ReferenceTetMoves.h"
#include "Fields/LinearFieldPipeline.h"
#include "Fields/TensorField3D.h"

#include <Eigen/LU>

void applyTetVertices(TensorField3D& field, bool analyze)
{
    field.updateTetSurface();
    if (analyze)
        analyzeLinearField(field);
}

void resetTetVertices(TensorField3D& field, bool analyze)
{
    field.updateTetTransform();
    applyTetVertices(field, analyze);
}

void updateTetVerticesFromTransform(TensorField3D& field)
{
    const Eigen::Matrix4d N = field.tetCornerTransform.inverse();
    for (int k = 0; k < 4; ++k)
        field.tetCornerPoints.col(k) = N.col(k).head<3>() / N(3, k);
    applyTetVertices(field, true);
}
