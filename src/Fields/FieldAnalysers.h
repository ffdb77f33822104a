#pragma once
// The analysis objects the field owns, made on its mesh and its view of the vertex tensors: the
// degenerate-curve tree finder, the trace on the sphere of directions, the fast marching of the
// curve elements and the stream tracer; and the levels of the invariant iso-surfaces
// (InvariantIsoSurfaces.h), which their input reads.

#include "Fields/DegenCurveTreeFinder.h"
#include "Fields/DirectionSphereTracer.h"
#include "Fields/HyperstreamlineTracer.h"
#include "ShapeObjects/TetFastMarching.h"
#include "math/WorkStatus.h"

#include <memory>

struct FieldAnalysers {
    std::unique_ptr<DirectionSphereTracer> sphereTracer;
    std::unique_ptr<DegenCurveTreeFinder> degenCurveTreeFinder;
    std::unique_ptr<TetFastMarching> fastMarching;
    std::unique_ptr<HyperstreamlineTracer> streamTracer;
    // Joins a running stream trace: its worker reads the mesh and vertexTensors without a lock.
    // Edits of the tensors wait through writeTensors; moving or freeing the mesh waits here. A run
    // takes seconds to minutes on a large mesh, so the wait for one that is still going goes
    // through traceWaitWork (the field's long-work hook) when it is set.
    void waitForStreamTrace();
    const QuonMath::LongWork* traceWaitWork = nullptr;
    // Levels of the determinant/mode surface and of the squared-norm surface (the panes bind them
    // here).
    double invariantIsoLevel = 0.0;
    double normIsoLevel = 0.1;
};
