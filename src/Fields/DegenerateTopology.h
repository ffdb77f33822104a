#pragma once
// The field's traced degenerate topology: the curves the degenerate-curve tracer finds in the
// vertex tensors, and the picked degenerate point that goes with them.

struct FieldAnalysers;
struct FieldPicks;
struct LinearFieldBasis;

// Traces every degenerate curve of the field into the degenerate-curve tracer's curves, switches
// the slice plane off and forgets the picked degenerate point.
void traceDegenerateCurves(FieldAnalysers& analysers, FieldPicks& picks, const LinearFieldBasis& basis);
// Empties the degenerate-curve tracer's curves and points and forgets the picked point.
void clearDetectedTopology(FieldAnalysers& analysers, FieldPicks& picks, const LinearFieldBasis& basis);
