#pragma once
// The analysis objects the field owns, made on its mesh and its view of the vertex tensors: the
// degenerate-curve tree finder, the trace on the sphere of directions, the
// invariant iso-surfaces with their levels, the fast marching of the curve elements and the
// stream tracer.

#include "Fields/DegenCurveTreeFinder.h"
#include "Fields/DirectionSphereTracer.h"
#include "Fields/HyperstreamlineTracer.h"
#include "ShapeObjects/IsoSurface.h"
#include "ShapeObjects/TetFastMarching.h"
#include "math/GPVector.h"
#include "math/LinearCoefficients.h"
#include "math/Matrix33.h"

#include <memory>

struct FieldAnalysers {
    std::unique_ptr<DirectionSphereTracer> sphereTracer;
    std::unique_ptr<DegenCurveTreeFinder> degenCurveTreeFinder;
    // The determinant and mode surfaces share isoSurface; the squared norm has its own.
    std::unique_ptr<IsoSurface> isoSurface;
    std::unique_ptr<IsoSurface> normIsoSurface;
    // det T, or mode − mode value, of the vertex tensors at invariantIsoLevel into isoSurface,
    // coloured by the linear field.
    void extractDetIsoSurface(const QuonMath::GPAttribute<TetVert, QuonMath::Matrix33>& tensors,
                              const QuonMath::LinearCoefficients& field);
    void extractModeIsoSurface(const QuonMath::GPAttribute<TetVert, QuonMath::Matrix33>& tensors,
                               const QuonMath::LinearCoefficients& field, double mode);
    // |T|² of the vertex tensors at normIsoLevel into normIsoSurface, coloured by det of the linear
    // field.
    void buildNormIsoSurface(const QuonMath::GPAttribute<TetVert, QuonMath::Matrix33>& tensors,
                             const QuonMath::LinearCoefficients& field);
    std::unique_ptr<TetFastMarching> fastMarching;
    std::unique_ptr<HyperstreamlineTracer> streamTracer;
    // Joins a running stream trace: its worker reads the mesh and vertexTensors without a lock.
    // Edits of the tensors wait through writeTensors; moving or freeing the mesh waits here.
    void waitForStreamTrace();
    // Levels of the determinant/mode surface and of the squared-norm surface.
    double invariantIsoLevel = 0.0;
    double normIsoLevel = 0.1;
};

// The colour range of the squared-norm surface at level L: 0.9·(√L)³/(3√6), where the
// determinant reaches its extreme (mode ±1), in single precision.
float normIsoColorRange(double level);
