#pragma once
// The two-dimensional symmetric tensor field (a line field) on the boundary surface of the
// tetrahedral mesh. One complex value per surface vertex in the N-RoSy encoding: a direction of
// angle θ and magnitude r is stored as r·(cos Nθ, sin Nθ), N = symmetryOrder (2 for lines).
//
// Values live in a polar frame per vertex: the corners around the vertex, in the order of
// Vertex::corners, laid side by side from polar angle 0, each taking its angle divided by the
// vertex's angle scale, so the wedges of an interior vertex fill 2π. A wedge starts on the edge
// to its corner's next vertex and ends on the edge to its previous vertex, which is
// counter-clockwise in the triangle frames of a surface whose normals were computed
// (TriMesh::computeNormals). The polar angle 0 of an interior vertex lies along its tangentU.
//
// The field owns its singularities, separatrix lines, point elements, tracer and fast marching;
// the mesh is not owned. It knows nothing of the 3D field above it: the two exchange arrays with
// one entry per surface vertex (by index), the 3D field reading and writing its boundary vertices.

#include "Fields/BoundSurfSingularity.h"
#include "Fields/BoundSurfTensorRegionElem.h"
#include "Fields/TensorElem2D.h"
#include "Fields/TensorLine2D.h"
#include "Fields/TensorLineTracer2D.h"
#include "ShapeObjects/SurfaceFastMarching.h"
#include "ShapeObjects/TriMesh.h"
#include "math/GPVector.h"
#include "math/Matrix33.h"
#include "math/Vector2.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace QuonMath {
class SparseMatrixN;
class VectorN;
} // namespace QuonMath

// Tensors for the boundary vertices of the 3D field, one per surface vertex (by index), and
// whether each constrains the 3D design.
struct BoundaryTensors {
    std::vector<QuonMath::Matrix33> tensors;
    std::vector<int> constrained;
};

class BoundSurfTensorField {
public:
    // N of a line field.
    static constexpr int32_t lineSymmetry = 2;
    // Values and directions at most this long count as zero.
    static constexpr double zeroValue = 1e-13;

    explicit BoundSurfTensorField(TriMesh* boundarySurface);
    ~BoundSurfTensorField();
    BoundSurfTensorField(const BoundSurfTensorField&) = delete;
    BoundSurfTensorField& operator=(const BoundSurfTensorField&) = delete;

    // Clears the selection, the switches and every singularity, separatrix and point element;
    // values are kept.
    void reset();
    // The only writer of a value that keeps directions and corner data consistent.
    void setVertexValue(Vertex* v, double x, double y);
    // The value at localPoint of t, in t's frame.
    QuonMath::Vector2 evaluate(const Triangle* t, const QuonMath::Vector2& localPoint) const;
    // The field from the point elements, solved, then searched for singularities.
    void applyElements();
    // Harmonic interpolation with the constrained vertices fixed.
    void solve();
    // The linear system solve() runs, with the current values and means as start vector.
    void buildSolveSystem(QuonMath::SparseMatrixN& matrix, QuonMath::VectorN& rightSide,
                          QuonMath::VectorN& start) const;
    void smooth(double weight, int iterations);
    // Each surface vertex's value from the tensor T of its 3D vertex (tensors, one per surface
    // vertex), in its tangent frame (a, b): ((aᵀTa − bᵀTb)/2, aᵀTb); means 0. Tensors of another
    // count change nothing but a console error line.
    void setFromTensorField3D(const std::vector<QuonMath::Matrix33>& tensors);
    void setFromCurvature();
    void normalize();
    // Turns each listed vertex's value by angle (an N-th of it for the line direction).
    void rotateVertices(double angle, const QuonMath::GPVector<Vertex>& vertexList);
    void clearElements();

    // Singularities (BoundSurfTensorFieldSingularities.cpp).
    void findSingularities();
    void testTriangle(Triangle* t, QuonMath::GPVector<BoundSurfSingularity>& out) const;
    int countSingularities(const QuonMath::GPVector<Triangle>& triangleList) const;
    // Jacobian [[∂x/∂u, ∂x/∂v], [∂y/∂u, ∂y/∂v]] of the value at (u, v) of t, and the value at
    // the first sample point.
    struct Linearization {
        double jacobian[2][2] = {{0.0, 0.0}, {0.0, 0.0}};
        QuonMath::Vector2 value;
    };
    void linearize(const Triangle* t, Linearization& out, double u, double v) const;
    void computeSeparatrixDirections(BoundSurfSingularity* s) const;

    // The corner sub-triangle of c with its wedge-side midpoints m1 (on the wedge's first edge)
    // and m2 and their values: the rays from c's vertex to the midpoint segment.
    struct CornerSubTriangle {
        const BoundSurfTensorField* field;
        const Corner* c;
        QuonMath::Vector2 m1, m2, z1, z2;
        // Receives the console lines of the bisection.
        std::vector<std::string>* messages;

        // The point at parameter t of the segment m1 m2.
        QuonMath::Vector2 segmentPoint(double t) const { return m1 * (1.0 - t) + m2 * t; }
        // Zero where the vertex value seen along the ray to segmentPoint(t) and the segment
        // value there point in opposite directions.
        double cornerRayPhase(double t) const;
        // A root of cornerRayPhase in [a, b]; the last estimate when tolerance is not met.
        double bisectCornerRay(double a, double b, double tolerance) const;
    };
    // Winding number of the closed loop of four values.
    static int windingNumber4(const QuonMath::Vector2& q0, const QuonMath::Vector2& q1, const QuonMath::Vector2& q2,
                              const QuonMath::Vector2& q3);
    // The singularity of the linear interpolation over the loop p0 p1 p2 (counter-clockwise),
    // when the values' winding sum gives it an index.
    static void findCentralSingularity(Triangle* t, const std::array<QuonMath::Vector2, 3>& p,
                                       const std::array<QuonMath::Vector2, 3>& z,
                                       QuonMath::GPVector<BoundSurfSingularity>& out);
    // +1 or −1 when the winding sum is 2π or −2π to within 1e-15 (exactly that, not a
    // fraction of 2π), else 0.
    static int centralIndex(double windingSum);

    // Separatrices (BoundSurfTensorFieldSeparatrices.cpp).
    void traceSeparatrices();
    void setSeparatricesShown(bool shown);

    int32_t symmetryOrder = lineSymmetry;
    // Owned. A singularity's own `index` is its winding number, so this list does not track
    // indices; findSingularities numbers GPElement::index itself.
    QuonMath::GPVector<BoundSurfSingularity> singularities;
    QuonMath::GPVector<TensorLine2D> separatrixLines;
    QuonMath::GPVector<TensorElem2D> elements;
    QuonMath::GPAttribute<Vertex, double> vertexAngleSum;
    QuonMath::GPAttribute<Vertex, double> vertexAngleScale;
    QuonMath::GPAttribute<Corner, QuonMath::Vector2> cornerStartValue;
    QuonMath::GPAttribute<Corner, QuonMath::Vector2> cornerEndValue;
    QuonMath::GPAttribute<Corner, double> cornerStartAngle;
    QuonMath::GPAttribute<Corner, double> cornerEndAngle;
    QuonMath::GPAttribute<Corner, double> cornerNextEdgeAngle;
    QuonMath::GPAttribute<Corner, double> cornerPrevEdgeAngle;
    QuonMath::GPAttribute<Corner, double> cornerPolarStart;
    QuonMath::GPAttribute<Corner, double> cornerPolarEnd;
    QuonMath::GPAttribute<Corner, double> cornerScaledAngle;
    QuonMath::GPAttribute<Corner, double> cornerAngleExcess;
    QuonMath::GPAttribute<Corner, double> cornerStartOffset;
    QuonMath::GPAttribute<Corner, double> cornerEndOffset;
    QuonMath::GPAttribute<Vertex, QuonMath::Vector2> vertexValue;
    QuonMath::GPAttribute<Vertex, double> vertexMean;
    QuonMath::GPAttribute<Vertex, QuonMath::Vector2> vertexDirection;
    QuonMath::GPAttribute<Vertex, QuonMath::Vector2> vertexPerpDirection;
    QuonMath::GPAttribute<Vertex, QuonMath::Vector2> regionDirection;
    QuonMath::GPAttribute<Vertex, int32_t> vertexConstrained;
    TriMesh* mesh;
    std::unique_ptr<TensorLineTracer2D> tracer;
    std::unique_ptr<SurfaceFastMarching> fastMarching;
    int32_t editMode = 0;
    int32_t newElementType = TensorElem2D::wedge;
    bool showSingularities = false;
    bool showSeparatrices = false;
    bool showElements = true;
    double rotationAngle = 0.0;
    TensorElem2D* activeElement = nullptr;
    int32_t activeHandle = -1;
    BoundSurfSingularity* pickedSingularity = nullptr;

    // The value of c's vertex seen from c's triangle along the triangle-frame direction alpha.
    QuonMath::Vector2 vertexValueAlong(const Corner* c, double alpha) const;

    // Painted region elements (BoundSurfTensorFieldRegions.cpp).
    // Coverage and directions of e from the stroke; null does nothing. Returns 0.
    int updateRegionElem(BoundSurfTensorRegionElem* e);
    // The boundary tensors of every region element, for the 3D field's boundary vertices
    // (applyRegionElements writes them); every vertex no element covers gets a zero
    // tensor and no constraint. Returns 0.
    int applyRegionElems(BoundaryTensors& out) const;
    // Deletes gSelectedElement when it is one of regionElems (else nothing) and clears it.
    void deleteCurrentRegionElem();
    // Owned, index tracking on.
    QuonMath::GPVector<BoundSurfTensorRegionElem> regionElems;
    // The element that last covered each vertex, or null.
    QuonMath::GPAttribute<Vertex, BoundSurfTensorRegionElem*> vertexRegionElem;

    // Cancelling and moving singularities (BoundSurfTensorFieldTopology.cpp). Both end with
    // symmetryOrder 2 and a fresh singularity search, so the records passed in are gone.
    void cancelSingularities(BoundSurfSingularity* first, BoundSurfSingularity* second);
    void moveSingularity(BoundSurfSingularity* s, Triangle* target);
    // Grows the region across edges, lowest triangle key first, into triangles the last march
    // reached with a key up to limit, never into excluded ones.
    void growRegion(QuonMath::GPVector<Triangle>& region, std::vector<char>& regionFlags,
                    const std::vector<char>& excluded, double limit) const;
    // A smooth unit vector field over vertexList (all vertices when null), equal to seed's u axis
    // at its three vertices; neighbours outside regionFlags (when given) are left out.
    void computeReferenceField(Triangle* seed, std::vector<QuonMath::Vector2>& reference,
                               const QuonMath::GPVector<Vertex>* vertexList, const std::vector<char>* regionFlags);
    // Line field ↔ vector field relative to the reference (symmetryOrder 1 ↔ 2).
    void toVectorField(const std::vector<QuonMath::Vector2>& reference, const QuonMath::GPVector<Vertex>& vertexList);
    void toLineField(const std::vector<QuonMath::Vector2>& reference, const QuonMath::GPVector<Vertex>& vertexList);
    // Reflects each value about its reference direction (turns index −1 into +1 and back).
    void reflectAbout(const std::vector<QuonMath::Vector2>& reference, const QuonMath::GPVector<Vertex>& vertexList);
    // Harmonic solve for the unknown vertices; neighbours outside regionFlags and vertices in
    // fixedFlags (when given) keep their values.
    void solveRegion(const QuonMath::GPVector<Vertex>& unknowns, const std::vector<char>& regionFlags,
                     const std::vector<char>* fixedFlags);
    // Writes saved values and means back; copies of the wrong length change nothing and report
    // "field size mismatch.". True when written.
    bool restoreValues(const std::vector<QuonMath::Vector2>& values, const std::vector<double>& means);

private:
    void computeCornerFrames();
    // The stroke direction at a covered vertex, traced along the field toward the stroke's
    // sources (the field then holds the negated distance gradient, symmetryOrder 1).
    QuonMath::Vector2 traceRegionDirection(const Vertex* v) const;
    // Values and means from a solution vector of the solves' layout.
    void writeSolution(const QuonMath::VectorN& x);
    // Midpoint M_i of the edge opposite corner i and its value z_i, the mean of the two
    // end values carried along the edge.
    struct EdgeMidpoints {
        std::array<QuonMath::Vector2, 3> position;
        std::array<QuonMath::Vector2, 3> value;
    };
    EdgeMidpoints edgeMidpoints(const Triangle* t) const;
    // Rotation from c's vertex polar frame into c's triangle frame along direction alpha.
    double polarToTriangleRotation(const Corner* c, double alpha) const;
    // Appends the singularities found in the corner sub-triangle; returns its winding number.
    int findCornerSingularities(const CornerSubTriangle& sub, QuonMath::GPVector<BoundSurfSingularity>& out) const;
    // On a closed surface the singularities' indices sum to the Euler characteristic; when those
    // found do not (a coarse mesh hides some), one console line says so.
    void reportIndexSum() const;
    // testTriangle with its console lines collected instead of printed.
    void testTriangle(Triangle* t, QuonMath::GPVector<BoundSurfSingularity>& out,
                      std::vector<std::string>& messages) const;
};

// The region-growing queue's order on corners: by ascending key of the triangle across the
// corner's opposite edge; corners without an opposite corner come last.
int compareAcrossTriangleKey(const void* a, const void* b);

// The same as field->setVertexValue(v, x, y), with the vertex last.
void setBoundSurfVertexValue(BoundSurfTensorField* field, double x, double y, Vertex* v);
// Stores the direction and perpendicular directly (each zeroed when not longer than 1e-13);
// value and corner data are not touched.
void setBoundSurfVertexDirections(Vertex* v, const QuonMath::Vector2& direction, BoundSurfTensorField* field,
                                  const QuonMath::Vector2& perpendicular);
