#pragma once
// The curve coordinates a curve design element is laid down in: per vertex near the curve, the
// distance, the angle about the curve, the curve parameter and the frame of the nearest point.

struct DesignState;
struct DiscreteField;
struct FieldAnalysers;
class Hyperstreamline;
class TensorCurveElem;

// The six curve coordinate arrays of design sized to the field's vertices and zeroed
// (DesignState::releaseCurveCoordinates frees them).
void resetCurveCoordinates(DesignState& design, const DiscreteField& field);
// Curve coordinates of every vertex the analysers' fast marching reaches within distance r of the
// curve.
void computeCurveCoordinates(DesignState& design, const DiscreteField& field, FieldAnalysers& analysers, double r,
                             Hyperstreamline& curve);
// Smooths curveFrameZ over the vertices the fast marching reached, away from the element's curve.
void smoothCurveFrames(DesignState& design, const DiscreteField& field, const FieldAnalysers& analysers,
                       TensorCurveElem* element);
