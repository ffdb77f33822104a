#pragma once
// The mode surface of the linear field at modeValue: the tracers over the reference
// tetrahedron and the records they read, their products (complex boundary, direction-grid quads,
// level-set curves, same-frame and γ_r = 0 points), the surface sampled at the mesh vertices,
// the A-patch of the discrete field's mode surface, and the colours the views shade them in.

#include "Miscellaneous/APatchRecords.h"
#include "ShapeObjects/TriMesh.h"
#include "math/BoundDelete.h"
#include "math/GPVector.h"
#include "math/Vector3.h"
#include "neutral_tracer/ModeSurfaceTracer.h"
#include "neutral_tracer/TracerMeshInput.h"

#include <array>
#include <memory>
#include <vector>

class APatchTet;
struct DiscreteField;
class TetVert;

struct ModeSurfaceState {
    // The mode value of the mode surface, in [−1, 1].
    double modeValue = 0.0;
    // The linear field over the reference tetrahedron as the three record arrays the mode tracers
    // read; they persist between builds and outlive the tracers.
    std::vector<MeshVertexRecord> tracerVertexRecords;
    std::vector<MeshFaceRecord> tracerFaceRecords;
    std::vector<MeshTetRecord> tracerTetRecords;
    // The tracers of modeValue and of its negation; modeSurfaceMesh is the first one's surface.
    QuonMath::BoundPtr<ModeSurfaceTracer> mode_surface_tracer;
    QuonMath::BoundPtr<ModeSurfaceTracer> modeTracer2;
    std::unique_ptr<TriMesh> modeSurfaceMesh;
    // The mode tracers' interior samples: the direction grid, else the level sets, else none.
    bool useQuadMesh = true;
    bool useLevelsetsQuadMesh = false;
    // Runs the mode tracers' passes on one thread (their stereographic debug output).
    bool outputStereographicVerts = false;

    // The first tracer's complex boundary, direction-grid quads and level-set curves at
    // levelSetValue.
    std::vector<ModeSurfaceVertex> complexBoundaryVerts;
    std::vector<TetQuad> modeTetQuads;
    std::vector<ModeSurfaceVertex> modeLevelSetVerts;
    double levelSetValue = 0.5;
    // The unit directions in which the linear field is degenerate with that direction as its
    // distinct eigenvector, and the mode-surface points in those directions.
    std::vector<QuonMath::Vector3> sameFrameDirections;
    std::vector<SameFramePoint> sameFrameVerts;
    struct GammaRZeroPoint {
        QuonMath::Vector3 direction;
        QuonMath::Vector3 point;
        int success = 0;
    };
    // For each degenerate direction d, then −d: its mode-surface point in the reference tetrahedron.
    std::vector<GammaRZeroPoint> gammaRZeroPoints;

    // The surface sampled at the mesh vertices; owned, null until built.
    std::unique_ptr<TriMesh> tetMeshModeSurface;
    // Per vertex: 1 when its direction has a real surface point, else 0; then the indices of its
    // two surface vertices in tetMeshModeSurface (−1 for none).
    QuonMath::GPAttribute<TetVert, std::array<int, 3>> tetMeshModeSurfaceMarks;
    // The far vertices of the mode surface's triangulation mapped back into space, reversed.
    std::vector<ModeSurfaceVertex> infiniteDualVerts;

    // The A-patch of the discrete field's mode surface: made by the first setupAPatch, then
    // rebuilt by each.
    QuonMath::BoundPtr<APatchTet> aPatch;
    // Rebuilds aPatch for the zero set of √54·det T − modeValue·|T|³ of field's vertex tensors and
    // logs its degree and control-point counts.
    void setupAPatch(const DiscreteField& field);
    // Set, the A-patch's tetrahedra stop handing their curve edges across interior mesh faces, and
    // neighbours refined to different levels leave cracks; clear, the patch is one surface.
    bool aPatchHandOverStop = false;
    // Copies of the patch's display lists and unresolved tetrahedra, made by the refresh.
    std::vector<APatchControlPoint> aPatchControlPoints;
    std::vector<APatchPolygon> aPatchPolygons;
    std::vector<int> aPatchUnresolvedTets;

    // The six stored colours of the mode-surface views and the four in use: 0 and 1 shade the surface
    // of the mode and of its negation in uniform colour mode, 2 and 3 the same in the depth-peel pass.
    std::array<QuonMath::Vector3, 6> modeColorSets = {
        {{0.0, 0.5, 0.5}, {0.5, 0.5, 0.0}, {0.8, 0.5, 0.0}, {0.5, 1.0, 1.0}, {0.8, 0.8, 0.0}, {1.0, 0.5, 0.5}}};
    std::array<QuonMath::Vector3, 4> modeColors;
    // modeColors from modeColorSets by the sign of modeValue.
    void applyModeSignSettings();
};
