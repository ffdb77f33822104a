// The field's degenerate-curve trace.
#include "Fields/TensorField3D.h"

void TensorField3D::traceDegenerateCurves()
{
    degenCurveTracer->traceAllCurves();
    slicePlaneEnabled = 0;
    pickedDegeneratePoint = nullptr;
}
