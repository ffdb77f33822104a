// The field's degenerate-curve trace.
#include "Fields/TensorField3D.h"

#include "Fields/DegenCurveTracer.h"
#include "Fields/DegeneratePoint.h"

void TensorField3D::traceDegenerateCurves()
{
    degenCurveTracer->traceAllCurves();
    slicePlaneEnabled = 0;
    setPickedDegeneratePoint(nullptr, nullptr);
}

void TensorField3D::clearDetectedTopology()
{
    setPickedDegeneratePoint(nullptr, nullptr);
    degenCurveTracer->curves.deleteAll();
    degenCurveTracer->points.deleteAll();
}

void TensorField3D::setPickedDegeneratePoint(DegeneratePoint* point, std::unique_ptr<DegeneratePoint> made)
{
    pickedDegeneratePoint = point;
    madeDegeneratePoint = std::move(made);
    if (!madeDegeneratePoint)
        return;
    // A point made on a sampled line has only a place and a tangent: its type and distinct
    // eigenvector come from the linear field there, as a traced point's do, so that its plane
    // has a normal.
    const QuonMath::Matrix33 T = linCoeffs.at(madeDegeneratePoint->position);
    double l1, l2, l3;
    QuonMath::Vector3 e1, e2, e3;
    T.getEigenSystem(l1, l2, l3, e1, e2, e3);
    madeDegeneratePoint->type = isLinearTypeTensor(T);
    madeDegeneratePoint->uniqueEigenvector = (madeDegeneratePoint->type == 1 ? e1 : e3).normalized();
}
