#pragma once
// Analyses of the linear field that read and write only a few of the field's parts;
// analyzeLinearField (LinearFieldPipeline.h) runs analyzeLinearFieldBasis and the vertex tensors'
// write among its steps.

#include "Fields/LinearFieldResults.h"
#include "math/Matrix33.h"
#include "math/Vector3.h"

#include <Eigen/Core>

#include <cstddef>
#include <vector>

struct DiscreteField;
struct FieldAnalysers;
struct FieldPicks;
struct LinearFieldBasis;
struct ReferenceTet;

// The traceless tensor of the five components q (M00, M01, M02, M11, M12).
QuonMath::Matrix33 dualTensor(const Eigen::Matrix<double, 5, 1>& q);
// The unit tensor Frobenius-orthogonal to T0, TX, TY and TZ, with det ≥ 0, and its eigen data.
void computeTBarPrime(const LinearFieldBasis& basis, LinearFieldAnalysisResults& field);
// The angle α of the complex boundary at the mode value: sin α = √3·tan(asin(mode)/3).
double complexBoundaryAngle(double modeValue);
// What the linear field's basis gives: the characteristic tensors, the section directions and the
// critical points of the mode at infinity. Writes the analysis's console lines (the bifurcation
// mode, cos²α of the complex boundary at modeValue, the sphere's vertex count, the degenerate
// points, neutral curves and critical points at infinity).
LinearFieldAnalysisResults analyzeLinearFieldBasis(const LinearFieldBasis& basis, double modeValue,
                                                   std::size_t sphereVertexCount);
// The unit directions in which the linear field T0 + x·TX + y·TY + z·TZ is degenerate with that
// direction as its distinct eigenvector, into directions; T0's components
// outside the span of TX, TY, TZ into results. Dependent TX, TY, TZ leave the list empty with one
// console line.
void collectDegenerateDirections(std::vector<QuonMath::Vector3>& directions, LinearFieldResults& results,
                                 const QuonMath::Matrix33& T0, const QuonMath::Matrix33& TX,
                                 const QuonMath::Matrix33& TY, const QuonMath::Matrix33& TZ);
// tBarPrime and its eigen data from the coefficients, then the two select-EV directions in the
// plane orthogonal to the picked middle direction; they are then current.
void updateSelectEvDirections(const LinearFieldBasis& basis, const FieldPicks& picks, LinearFieldResults& results);
// updateSelectEvDirections while the analysis has left them stale.
void ensureSelectEvDirections(const LinearFieldBasis& basis, const FieldPicks& picks, LinearFieldResults& results);
// The zero curves of det(M0·d, M1·d, M2·d) on the boundary surface's directions (the field's
// sphere of directions): for each corner of the reference tetrahedron the three other corners'
// tensors, then the three basis tensors TX, TY, TZ. They are then current.
void computeSphereIntersectionCurves(const DiscreteField& field, const LinearFieldBasis& basis, const ReferenceTet& tet,
                                     LinearFieldResults& results);
// computeSphereIntersectionCurves while the analysis has left them stale.
void ensureSphereIntersectionCurves(const DiscreteField& field, const LinearFieldBasis& basis, const ReferenceTet& tet,
                                    LinearFieldResults& results);
// The vertex tensors from the linear field at the mesh positions scaled by tScale and the
// per-axis scales, the constant term by tScale·t0Scale, through writeTensors.
void writeLinearFieldTensors(DiscreteField& field, FieldAnalysers& analysers, const LinearFieldBasis& basis);
