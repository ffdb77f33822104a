#pragma once
// The edits of the vertex tensors: the one write path, the design solves, the application of the
// curve elements and the region edits. Each takes the parts it reads; a caller holding the whole
// field passes it once per part (solveDesign(field, field, field)).

#include "math/Matrix22.h"
#include "math/Vector3.h"
#include "math/WorkStatus.h"

#include <functional>
#include <vector>

class BoundSurfTensorField;
class TensorCurveElem;
struct DegenerateCurvesState;
struct DesignState;
struct DiscreteField;
struct FieldAnalysers;
struct FieldPicks;
struct LinearFieldBasis;

// The one write path of vertexTensors and the flags that go with them: joins a running stream
// trace (its worker reads the tensors without a lock), runs write, then refreshes vertexInfo and
// tetMaxNorm. A write inside another (a step of the design pipeline) leaves the wait and the
// refresh to the outer one.
void writeTensors(DiscreteField& field, FieldAnalysers& analysers, const std::function<void()>& write);
// Every vertex tensor to Frobenius norm 1 (below 1e-13 to zero).
void normalizeTensors(DiscreteField& field, FieldAnalysers& analysers);
void clearTensors(DiscreteField& field, FieldAnalysers& analysers);
// An analytic test field in the vertex tensors (the linear field untouched).
void setTestField(DiscreteField& field, FieldAnalysers& analysers, double a);

// --- The design pipeline ----------------------------------------------------------------------
// Removes every design element and constraint, zeroes the field and the degenerate curves.
void clearDesignElements(DesignState& design, DiscreteField& field, FieldAnalysers& analysers,
                         DegenerateCurvesState& curves, FieldPicks& picks, const LinearFieldBasis& basis);
// Re-applies the design after an edit of the current curve element or a design setting; in
// design mode 1 the boundary follows the boundary surface field (the scene's boundSurfField, none
// without a scene).
void updateDesign(DesignState& design, DiscreteField& field, FieldAnalysers& analysers,
                  const BoundSurfTensorField* surfaceField);

// --- Design solves ------------------------------------------------------------------------------
// The field as a Gaussian blend of the point elements; the blended vertices become constraints.
void blendPointElements(DesignState& design, DiscreteField& field, FieldAnalysers& analysers);
// rotationAngles to zero, then the solve of the current designMode; with no constrained
// vertex the field is kept, the status line says so and the result is false.
bool solveDesign(DesignState& design, DiscreteField& field, FieldAnalysers& analysers);
// Every free vertex the inverse-distance mean of its neighbours, constraints kept (modes 0, 1;
// mode 1 also keeps the nonzero boundary).
void solveVertexConstraints(const DesignState& design, DiscreteField& field, FieldAnalysers& analysers);
// As above with boundary vertices restricted to tensors tangent to the boundary (modes 2, 3).
void solveTangentBoundary(DiscreteField& field, FieldAnalysers& analysers);
// n backward-Euler diffusion steps of weight lambda; constrained neighbours count as fixed
// values in every step. With a status, each step is counted there and a stop request ends the
// smoothing after the step in progress.
void smoothField(DiscreteField& field, FieldAnalysers& analysers, double lambda, int n,
                 QuonMath::WorkStatus* status = nullptr);

// --- Curve elements -----------------------------------------------------------------------------
// Zeroes the field, then applies every curve element but currentCurveElem.
void applyOtherCurveElements(DesignState& design, DiscreteField& field, FieldAnalysers& analysers);
void applyCurrentCurveElement(DesignState& design, DiscreteField& field, FieldAnalysers& analysers);
// Adds the element's pattern at every vertex within its influence distance and constrains them.
void applyCurveElement(DesignState& design, DiscreteField& field, FieldAnalysers& analysers, TensorCurveElem* element);

// --- Region edits -------------------------------------------------------------------------------
// The eraser brush at p along r (normalised in place).
void eraseAt(const DesignState& design, DiscreteField& field, FieldAnalysers& analysers, const QuonMath::Vector3& p,
             QuonMath::Vector3& r);
// Every vertex tensor turned by phi about the axis of rotationAxis (0 turns about z, 1 about x,
// 2 about y).
void rotateTensorsAboutAxis(const DesignState& design, DiscreteField& field, FieldAnalysers& analysers, double phi);
// Boundary tensors from the boundary surface's smoothed principal directions.
void setBoundaryFromCurvature(const DesignState& design, DiscreteField& field, FieldAnalysers& analysers,
                              double weight);
// Boundary tensors from the surface field's line directions; the surface field lives on
// mesh->boundarySurface (the scene's boundSurfField).
void setBoundaryFromSurfaceField(const DesignState& design, DiscreteField& field, FieldAnalysers& analysers,
                                 const BoundSurfTensorField* surfaceField);
// For each vertex with a surface vertex s: the traceless part of M[s] in the tangent plane,
// normalValue[s] along the normal; both indexed by the boundary surface's vertex index.
void applyBoundaryTensors2D(DiscreteField& field, FieldAnalysers& analysers, const std::vector<QuonMath::Matrix22>& M,
                            const std::vector<double>& normalValue);
// The surface field's region elements written into the boundary vertices: each vertex with a
// surface vertex s takes the tensor and constraint of s (BoundSurfTensorField::applyRegionElems).
void applyRegionElements(DiscreteField& field, FieldAnalysers& analysers, const BoundSurfTensorField& surfaceField);
