#pragma once
// The central model object: one symmetric traceless tensor field over one TetMesh, held two
// ways side by side — one tensor per mesh vertex (the discrete field, made by the design
// operations) and the linear field T0 + x·TX + y·TY + z·TZ given by twenty coefficients —
// together with the analysis objects, results, design elements and settings the other
// subsystems read and write. The scene that installs a mesh creates the field on it.
//
// The field is only the composition of plain parts, each in its own header, which code that
// needs only some of them takes instead of the whole field. It inherits the shared parts and
// holds the feature parts, reached through their accessors (degenerateCurves(), neutralSurface()),
// so that only the sources that use one include its header:
//   DiscreteField          the mesh, the vertex tensors, flags and what is derived from them per tet
//                          and cell
//   LinearFieldBasis       the twenty coefficients and the four basis tensors with their widgets
//   LinearFieldResults     what the spatial-gradient and linear-field analyses find
//   DesignState            design elements, design settings, curve coordinates
//   ReferenceTet           the reference tetrahedron, the view box and the cut-plane marker
//   ModeSurfaceState       mode-surface tracers, their records and products, the A-patch, the switches
//   FieldPicks             picked points and the cut planes laid through them
//   DisplaySwitches        what the views draw, where no feature part owns the switch
//   FieldAnalysers         the other owned tracers and finders, the iso-surfaces' levels
//   SceneHooks             what the scene installs: the panel texts, the boundary surface field
// and holds, each made with it and reached by an accessor (a source that uses one includes its header):
//   NeutralSurfaceState    the neutral-surface tracers and their products, the switches
//   DegenerateCurvesState  the degenerate curves traced in the vertex tensors, the switches
//   InvariantIsoSurfaces   the norm, determinant and mode iso-surfaces of the vertex tensors
//   SameFramePoints        the degenerate directions, the same-frame and γ_r = 0 points, the switches
// An operation of one part is a member of that part; every other one is a free function of the
// parts it reads and writes, in the header of its work: LinearFieldAnalysis.h,
// DegenerateTopology.h (with the input record of the degenerate curves' ensure),
// CurveCoordinates.h, ReferenceTetRecords.h, DesignOperations.h (the design pipeline, and
// writeTensors, the one write path of the vertex tensors), ModeSurfaceDrivers.h and
// NeutralSurfaceDrivers.h (the input records of the surface parts' ensures; CPU results only, the
// painter draws them), ModeProducts.h; the analysis of the linear field with its refreshes
// (LinearFieldPipeline.h) and the reference tetrahedron's moves (ReferenceTetMoves.h) read and
// rebuild every part and take the whole field. A caller holding the field passes it once per
// inherited part and a held part through its accessor.
//
// The field sits below the scenes and the painter: it keeps the reference tetrahedron's surface
// (tetSurface) and the slice disk as meshes; picking on them and drawing them is done by the
// scene and the painter that hold the field.

#include "Fields/DesignState.h"
#include "Fields/DiscreteField.h"
#include "Fields/DisplaySwitches.h"
#include "Fields/FieldAnalysers.h"
#include "Fields/FieldPicks.h"
#include "Fields/LinearFieldBasis.h"
#include "Fields/LinearFieldResults.h"
#include "Fields/ModeSurfaceState.h"
#include "Fields/ReferenceTet.h"
#include "Fields/SceneHooks.h"
#include "Fields/TetFieldView.h"
#include "ShapeObjects/TetMesh.h"
#include "math/Matrix33.h"
#include "math/Vector3.h"

#include <memory>

struct DegenerateCurvesState;
struct InvariantIsoSurfaces;
struct NeutralSurfaceState;
struct SameFramePoints;

class TensorField3D : public DiscreteField,
                      public LinearFieldBasis,
                      public LinearFieldResults,
                      public DesignState,
                      public ReferenceTet,
                      public ModeSurfaceState,
                      public FieldPicks,
                      public DisplaySwitches,
                      public FieldAnalysers,
                      public SceneHooks {
public:
    // True for a mesh a field can live on: read or tetrahedralised successfully and built, with
    // vertices, tetrahedra, faces and a boundary surface.
    static bool canHoldField(const TetMesh* mesh);
    // The field on mesh (the only way to make one), or null with one console error line when the
    // mesh cannot hold one; the caller then keeps its previous mesh and field.
    static std::unique_ptr<TensorField3D> create(TetMesh* mesh);

    // Releases everything the field owns, in a fixed order; waits for a running stream trace.
    ~TensorField3D();
    TensorField3D(const TensorField3D&) = delete;
    TensorField3D& operator=(const TensorField3D&) = delete;

    // The feature parts the field holds; a source that uses one includes its header.
    DegenerateCurvesState& degenerateCurves() { return *degenerateCurvesPart; }
    const DegenerateCurvesState& degenerateCurves() const { return *degenerateCurvesPart; }
    NeutralSurfaceState& neutralSurface() { return *neutralSurfacePart; }
    const NeutralSurfaceState& neutralSurface() const { return *neutralSurfacePart; }
    InvariantIsoSurfaces& isoSurfaces() { return *isoSurfacesPart; }
    const InvariantIsoSurfaces& isoSurfaces() const { return *isoSurfacesPart; }
    SameFramePoints& sameFramePoints() { return *sameFramePointsPart; }
    const SameFramePoints& sameFramePoints() const { return *sameFramePointsPart; }

private:
    // Builds the field on a mesh for which canHoldField holds; create checks it.
    explicit TensorField3D(TetMesh* mesh);

    std::unique_ptr<DegenerateCurvesState> degenerateCurvesPart;
    std::unique_ptr<NeutralSurfaceState> neutralSurfacePart;
    std::unique_ptr<InvariantIsoSurfaces> isoSurfacesPart;
    std::unique_ptr<SameFramePoints> sameFramePointsPart;
};
