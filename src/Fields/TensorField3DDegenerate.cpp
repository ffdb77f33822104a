// The field's degenerate-curve trace.
#include "Fields/TensorField3D.h"

#include "Fields/DegenCurveTracer.h"

void TensorField3D::traceDegenerateCurves()
{
    degenCurveTracer->traceAllCurves();
    slicePlaneEnabled = 0;
    setPickedDegeneratePoint(linCoeffs, nullptr, nullptr);
}

void TensorField3D::clearDetectedTopology()
{
    // The pick is cleared before the curves and points are deleted, so it never points at freed
    // ones.
    setPickedDegeneratePoint(linCoeffs, nullptr, nullptr);
    degenCurveTracer->curves.deleteAll();
    degenCurveTracer->points.deleteAll();
}
