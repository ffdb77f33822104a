#pragma once
// The degenerate-curve tracer of a field: seeds on the mesh faces, sections traced through each
// tetrahedron, joined into open curves and loops, then classified point by point. The field
// owns one for its mesh. The per-face and per-tetrahedron passes run on all threads with the
// same result as on one.

#include "Fields/BernsteinTriEvaluator.h"
#include "Fields/DegenTetWork.h"
#include "Fields/DegeneratePoint.h"
#include "Fields/HyperstreamlineTracer.h"
#include "Fields/RKNewtonRhap.h"
#include "Fields/TetFieldView.h"
#include "ShapeObjects/TetOctSubdivision.h"
#include "math/BernsteinBasis.h"
#include "math/GPVector.h"
#include "math/Matrix33.h"

#include <array>
#include <memory>
#include <vector>

class Tet;
class TetFace;
class TetMesh;

// The degree of the Bernstein bases both degenerate-curve finders search with.
constexpr int bernsteinDegree = 3;

class DegenCurveTracer {
public:
    // Bound to the field's mesh; its per-face and per-tetrahedron lists are made by a run.
    explicit DegenCurveTracer(const TetFieldView& field);
    // Deletes every point, curve and hyperstreamline it holds and everything it created.
    ~DegenCurveTracer();
    DegenCurveTracer(const DegenCurveTracer&) = delete;
    DegenCurveTracer& operator=(const DegenCurveTracer&) = delete;

    // Replaces curves by the degenerate curves of the current field, logging each phase.
    void traceAllCurves();

    // --- Phases and their steps (public for the tests) ---
    // Empties the face lists and fills them and points with the seeds of the current field.
    void findFacePoints();
    bool isFaceSearchable(const TetFace* face) const;
    // Traces the sections that start at the seeds on the tetrahedron's faces into its list.
    void traceTet(Tet* tet, DegenTetWork& work);
    // The final curve through a section end p, or null.
    DegenerateCurve* connectCurve(DegeneratePoint* p);
    // The sections chained face by face from start into tet.
    DegenerateCurve* walkSections(DegeneratePoint* start, Tet* tet);
    // Type, unique eigenvector, separatrices, wedge sign and tensor record of every curve point.
    void classifyPoints();
    // Classifies the points of one curve; false when its head lies on an inner face without a
    // successor (the curve is then left unclassified). Error lines go to work.
    bool classifyCurve(DegenerateCurve* curve, DegenTetWork& work) const;
    void computeSeparatrices(DegeneratePoint* q) const;

    // --- Tangents ---
    // The field's tensors at the tetrahedron's vertices divided by its scale.
    void loadTetTensors(const Tet* tet, std::array<QuonMath::Matrix33, 4>& M) const;
    // The unit tangent of the degenerate curve at X from the tetrahedron's interpolation, or zero.
    QuonMath::Vector3 curveTangent(const Tet* tet, const QuonMath::Vector3& X) const;
    // The tangent at a seed seen from a tetrahedron beside its face, pointing into it.
    QuonMath::Vector3 seedTangent(const DegeneratePoint* seed, const Tet* tet) const;

    // --- The tracer's own working state (single-threaded calls) ---
    void setupTet(Tet* tet) { work.setupTet(tet); }
    int correctInPlane(const Tet* tet, QuonMath::Vector3& Q, const QuonMath::Vector3& P, const QuonMath::Vector3& u,
                       const QuonMath::Vector3& v, double tolerance, double maxStep) const
    {
        return work.correctInPlane(tet, Q, P, u, v, tolerance, maxStep);
    }

    // Per face, the points on it (sized by findFacePoints); per tetrahedron, the sections traced
    // in it (sized by the tracing); both released at the end of a run.
    QuonMath::GPAttribute<TetFace, std::vector<DegeneratePoint*>> faceLists;
    QuonMath::GPAttribute<Tet, std::vector<DegenerateCurve*>> tetLists;
    // Seeds and section ends of a run (index tracking on), owned only while on no curve.
    QuonMath::GPVector<DegeneratePoint> points;
    // The final curves, owned.
    QuonMath::GPVector<DegenerateCurve> curves;
    // Owned, index tracking on; the tracer itself does not fill it.
    QuonMath::GPVector<Hyperstreamline> streamlines;
    TetMesh* mesh;
    TetFieldView field;
    // Made with the tracer and never started by it.
    std::unique_ptr<HyperstreamlineTracer> streamlineTracer;
    // Made with the tracer; the tracing does not step it.
    std::unique_ptr<RKNewtonRhap> stepper;
    // Cubic Bernstein bases over an edge and a triangle.
    std::unique_ptr<QuonMath::BernsteinBasis> edgeBasis;
    std::unique_ptr<QuonMath::BernsteinBasis> triangleBasis;
    // Shared by every finder of the process and built at its first use (see
    // sharedDegenSubdivision): a new field does not wait for it.
    const TetOctSubdivision& subdivision() const;
    // The root face spanned by (0,0,0), (0,1,0), (1,0,0): where the face search starts.
    SubFace* rootTriangle() const;
    // The local field, current tetrahedron and sign-test evaluator of the tracer's own calls.
    DegenTetWork work;

private:
    void deleteRunLists();
    // Gives every seed the tangent of each tetrahedron beside its face, before the sections.
    void orientSeedTangents();
    void traceSections();
    void flagDuplicateSections();
    // Appends the curves through the qualifying starts to curves, those no longer than the
    // end-point tolerance to dropped; returns how many it appended to curves.
    int connectFrom(const std::vector<DegeneratePoint*>& starts,
                    std::vector<std::unique_ptr<DegenerateCurve>>& dropped);
    void finishCurves();
};

// Two points closer than this are one end point.
constexpr double endPointTolerance = 0.005;

// The reference tetrahedron refined to this level serves both degenerate-curve finders.
constexpr int degenSubdivisionLevels = 5;

// The reference tetrahedron refined degenSubdivisionLevels times, built on the first call and
// shared from then on: its refinement costs more than the rest of a field, and a new mesh
// brings a new field. Its users only read it.
std::shared_ptr<TetOctSubdivision> sharedDegenSubdivision();

// End-point identity: within 0.005.
bool pointsCoincide(const DegeneratePoint* p, const DegeneratePoint* q);
bool curvesCoincide(const DegenerateCurve* a, const DegenerateCurve* b);
// The first curve of the list with its head (end 1) or else its tail (end 2) at the point.
bool findCurveEndAt(const DegeneratePoint* p, const std::vector<DegenerateCurve*>& list, int& position, int& end);

// The tetrahedron's face that the segment from A to B leaves through first, and where.
bool findExitFace(const Tet* tet, const QuonMath::Vector3& A, const QuonMath::Vector3& B, TetFace*& face,
                  QuonMath::Vector3& X);
// World gradients Gx, Gy, Gz of the six components of the interpolation of M0..M3 in tet.
void componentGradients(const Tet* tet, const std::array<QuonMath::Matrix33, 4>& M,
                        std::array<std::array<double, 6>, 3>& G);

// 1 when the two smaller eigenvalues are the closer pair (linear type), else 0.
int isLinearTypeTensor(const QuonMath::Matrix33& T);
// Appends the separatrix directions cos φ·u + sin φ·v of the linear 2D field with derivatives
// (a, b, c, d), in ascending φ.
void separatrixDirections(const QuonMath::Vector3& u, const QuonMath::Vector3& v, std::vector<QuonMath::Vector3>& out,
                          double a, double b, double c, double d);
