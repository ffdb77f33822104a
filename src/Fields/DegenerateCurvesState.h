#pragma once
// The degenerate curves traced in the field's vertex tensors: the tracer that holds them, whether
// they are the trace of the current tensors, how they are coloured and the switches that show
// them. The trace runs once from one DegenerateCurvesInput by ensureDegenerateCurves and again
// only after the tensors change. Bodies in DegenerateCurvesState.cpp.

#include "Fields/DegenCurveTracer.h"
#include "Fields/TetFieldView.h"

#include <cstdint>
#include <memory>

// What the trace reads (made by degenerateCurvesInput, DegenerateTopology.h): the mesh with its
// vertex tensors, and the count of tensor writes those tensors are the result of.
struct DegenerateCurvesInput {
    TetFieldView field;
    std::uint64_t tensorRevision = 0;
};

struct DegenerateCurvesState {
    // Traces the curves of input into degenCurveTracer unless they are already the trace of
    // input's tensors; makes the tracer on input's mesh when there is none.
    void ensureDegenerateCurves(const DegenerateCurvesInput& input);
    // Empties the curves and the points (if there is a tracer); the next ensure traces again.
    void clearDegenerateCurves();
    // The curves are not the trace of any tensors: set at the start and by the clear, cleared by a
    // trace. (Curves traced from other tensors than an input's are stale for that input too.)
    bool degenerateCurvesStale = true;

    // Made on the field's mesh with the field; holds the curves and the points of a run.
    std::unique_ptr<DegenCurveTracer> degenCurveTracer;

    // The largest tensor norm over the degenerate-curve points; 0 without points or tracer.
    double maxDegeneratePointNorm() const;
    // The degenerate-curve points coloured by their tensor norm.
    void colorDegenerateCurvesByValue();

    // The traced ("old") curves in their own colours, or coloured by their tensor norm.
    bool showOldDegenerateCurves = false;
    bool showOldDegenerateCurvesMagnitude = false;
    // Superquadric glyphs at the curve points.
    bool showDegenCurveGlyphs = false;

private:
    // The tensor revision the curves were traced at.
    std::uint64_t tracedRevision = 0;
};
