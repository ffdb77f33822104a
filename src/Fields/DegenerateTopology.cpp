// The field's degenerate-curve trace.
#include "Fields/DegenerateTopology.h"

#include "Fields/DiscreteField.h"
#include "Fields/FieldPicks.h"
#include "Fields/LinearFieldBasis.h"

// Pairs the field's view with its tensor revision; the revision is what lets
// ensureDegenerateCurves see whether the tensors changed since its curves were traced.
DegenerateCurvesInput degenerateCurvesInput(const DiscreteField& field)
{
    return {field.fieldView(), field.tensorRevision()};
}

void traceDegenerateCurves(DegenerateCurvesState& curves, FieldPicks& picks, const LinearFieldBasis& basis,
                           const DiscreteField& field)
{
    curves.ensureDegenerateCurves(degenerateCurvesInput(field));
    picks.slicePlaneEnabled = 0;
    picks.setPickedDegeneratePoint(basis.linCoeffs, nullptr, nullptr);
}

void detectFieldTopology(DegenerateCurvesState& curves, FieldPicks& picks, const LinearFieldBasis& basis,
                         const DiscreteField& field, const QuonMath::LongWork& longWork)
{
    // Everything is captured by reference, and the one stage named on the status covers the whole
    // trace, which is given no status of its own to report through.
    QuonMath::runLongWork(longWork, "Detect Field Topology", [&](QuonMath::WorkStatus& status) {
        status.enter("Tracing the degenerate curves");
        traceDegenerateCurves(curves, picks, basis, field);
    });
}

void clearDetectedTopology(DegenerateCurvesState& curves, FieldPicks& picks, const LinearFieldBasis& basis)
{
    // The same reset of the pick as after a trace, done here before the curves are emptied.
    picks.setPickedDegeneratePoint(basis.linCoeffs, nullptr, nullptr);
    curves.clearDegenerateCurves();
}
