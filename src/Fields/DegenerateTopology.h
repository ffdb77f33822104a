#pragma once
// The field's traced degenerate topology: the curves the degenerate-curve tracer finds in the
// vertex tensors, and the picked degenerate point that goes with them.

#include "Fields/DegenerateCurvesState.h"
#include "math/WorkStatus.h"

struct DiscreteField;
struct FieldPicks;
struct LinearFieldBasis;

// The one input record of ensureDegenerateCurves: the field's mesh and tensors and how often
// they were written.
DegenerateCurvesInput degenerateCurvesInput(const DiscreteField& field);
// The degenerate curves of the field's current tensors (traced unless they are already), with the
// slice plane switched off and the picked degenerate point forgotten.
void traceDegenerateCurves(DegenerateCurvesState& curves, FieldPicks& picks, const LinearFieldBasis& basis,
                           const DiscreteField& field);
// "Detect Field Topology": the same as long work (seconds over 10^5 tetrahedra), under the
// program's progress dialog without Cancel (the tracer replaces its curves as it goes).
void detectFieldTopology(DegenerateCurvesState& curves, FieldPicks& picks, const LinearFieldBasis& basis,
                         const DiscreteField& field, const QuonMath::LongWork& longWork);
// Empties the degenerate curves and points and forgets the picked point.
void clearDetectedTopology(DegenerateCurvesState& curves, FieldPicks& picks, const LinearFieldBasis& basis);
