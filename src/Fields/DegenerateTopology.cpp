// The field's degenerate-curve trace.
#include "Fields/DegenerateTopology.h"

#include "Fields/DegenCurveTracer.h"
#include "Fields/FieldAnalysers.h"
#include "Fields/FieldPicks.h"
#include "Fields/LinearFieldBasis.h"

void traceDegenerateCurves(FieldAnalysers& analysers, FieldPicks& picks, const LinearFieldBasis& basis)
{
    analysers.degenCurveTracer->traceAllCurves();
    picks.slicePlaneEnabled = 0;
    picks.setPickedDegeneratePoint(basis.linCoeffs, nullptr, nullptr);
}

void clearDetectedTopology(FieldAnalysers& analysers, FieldPicks& picks, const LinearFieldBasis& basis)
{
    picks.setPickedDegeneratePoint(basis.linCoeffs, nullptr, nullptr);
    analysers.degenCurveTracer->curves.deleteAll();
    analysers.degenCurveTracer->points.deleteAll();
}
