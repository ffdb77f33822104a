#pragma once
// The degenerate-curve tracer of a field: seeds on the mesh faces, sections traced through each
// tetrahedron, joined into open curves and loops. This holds its lists, helper objects and
// lifetime; the field owns one for its mesh.

#include "Fields/DegeneratePoint.h"
#include "Fields/HyperstreamlineTracer.h"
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
class TensorField3D;

class DegenCurveTracer {
public:
    // Bound to the field's mesh as it is now: lists sized to its faces and tetrahedra.
    explicit DegenCurveTracer(TensorField3D* field);
    // Deletes every point, curve and hyperstreamline it holds and everything it created.
    ~DegenCurveTracer();
    DegenCurveTracer(const DegenCurveTracer&) = delete;
    DegenCurveTracer& operator=(const DegenCurveTracer&) = delete;

    // Per face, the points on it; per tetrahedron, the sections traced in it (during a run).
    QuonMath::GPAttribute<TetFace, std::vector<DegeneratePoint*>> faceLists;
    QuonMath::GPAttribute<Tet, std::vector<DegenerateCurve*>> tetLists;
    // Seeds and section ends of a run (index tracking on), owned only while on no curve.
    QuonMath::GPVector<DegeneratePoint> points;
    // The final curves, owned.
    QuonMath::GPVector<DegenerateCurve> curves;
    // Owned, index tracking on; the tracer itself does not fill it.
    QuonMath::GPVector<Hyperstreamline> streamlines;
    TetMesh* mesh;
    TensorField3D* field;
    // Made with the tracer and never started by it.
    std::unique_ptr<HyperstreamlineTracer> streamlineTracer;
    // The current tetrahedron's normalised linear field in its local frame.
    std::array<QuonMath::Matrix33, 4> localField;
    Tet* currentTet = nullptr;
    // Cubic Bernstein bases over an edge and a triangle.
    std::unique_ptr<QuonMath::BernsteinBasis> edgeBasis;
    std::unique_ptr<QuonMath::BernsteinBasis> triangleBasis;
    // Shared by every finder of the process (see sharedDegenSubdivision).
    std::shared_ptr<TetOctSubdivision> subdivision;
    // The root face spanned by (0,0,0), (0,1,0), (1,0,0): where the face search starts.
    SubFace* rootTriangle = nullptr;
};

// The reference tetrahedron refined to this level serves both degenerate-curve finders.
constexpr int degenSubdivisionLevels = 5;

// The reference tetrahedron refined degenSubdivisionLevels times, built on the first call and
// shared from then on: its refinement costs more than the rest of a field, and a new mesh
// brings a new field. Its users only read it, apart from scratch slots they set and use within
// one run on the GUI thread.
std::shared_ptr<TetOctSubdivision> sharedDegenSubdivision();
