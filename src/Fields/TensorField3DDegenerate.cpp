// The field's degenerate-curve trace.
#include "Fields/TensorField3D.h"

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
}
