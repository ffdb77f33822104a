#pragma once
// The mode surface of the linear field at modeValue: the tracers over the reference
// tetrahedron and the records they read, their products (complex boundary, direction-grid quads,
// level-set curves), the surface sampled at the mesh vertices,
// the A-patch of the discrete field's mode surface, the colours the views shade them in, and the
// switches of the mode-surface displays. The tracers and their mesh are built once from one
// ModeSurfaceInput by buildModeSurface and dropped by releaseModeSurfaceTracers. Bodies in
// ModeSurfaceState.cpp and, for what needs the extraction library, SurfaceDrivers.cpp and
// ModeSurfaceAPatch.cpp.

#include "Miscellaneous/APatchRecords.h"
#include "ShapeObjects/TriMesh.h"
#include "math/BoundDelete.h"
#include "math/GPVector.h"
#include "math/Vector3.h"
#include "neutral_tracer/ModeSurfaceTracer.h"
#include "neutral_tracer/NeutralSurfaceRecords.h"
#include "neutral_tracer/TracerMeshInput.h"

#include <array>
#include <memory>
#include <vector>

class APatchTet;
struct DiscreteField;
class TetVert;

// What the mode tracers are built from (made by modeSurfaceInput, ModeSurfaceDrivers.h): the
// linear field at the reference tetrahedron's corners, the sphere field's value (its level's
// sampling count is taken by the build, which reports a clamp), the interior variant
// (0 direction grid, 1 level sets, 3 none), the mode clamped inside (−1, 1), whether the tracers
// trace each tetrahedron, whether the negated mode's surface is wanted too, whether the passes
// run on one thread.
struct ModeSurfaceInput {
    NeutralTetInput tet;
    double sphereValue = 0.0;
    int variant = 0;
    double mode = 0.0;
    bool trace = false;
    bool secondSurface = false;
    bool stereographic = false;
};

struct ModeSurfaceState {
    // The mode value of the mode surface, in [−1, 1].
    double modeValue = 0.0;
    // Builds what is missing from input: the tracer of input.mode, that of its negation when
    // input.secondSurface, and with mesh modeSurfaceMesh from the first tracer. What exists
    // stays until releaseModeSurfaceTracers. A tracer whose construction fails stays null, with the
    // reason on the console, so the next call tries again.
    void buildModeSurface(const ModeSurfaceInput& input, bool mesh);
    // Whether buildModeSurface of these would build anything.
    bool modeSurfaceMissing(const ModeSurfaceInput& input, bool mesh) const
    {
        return !mode_surface_tracer || (!modeTracer2 && input.secondSurface) || (mesh && modeSurfaceMeshStale);
    }
    // The field the tracers show changed: they are dropped (nothing draws a stale surface) and the
    // next buildModeSurface rebuilds them and the mesh.
    void releaseModeSurfaceTracers();
    // modeSurfaceMesh is not made from the current first tracer.
    bool modeSurfaceMeshStale = true;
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
    // The surface sampled at the mesh vertices; owned, null until built.
    std::unique_ptr<TriMesh> tetMeshModeSurface;
    // Per vertex: 1 when its direction has a real surface point, else 0; then the indices of its
    // two surface vertices in tetMeshModeSurface (−1 for none).
    QuonMath::GPAttribute<TetVert, std::array<int, 3>> tetMeshModeSurfaceMarks;
    // The far vertices of the mode surface's triangulation mapped back into space, reversed.
    std::vector<ModeSurfaceVertex> infiniteDualVerts;
    // complexBoundaryVerts, modeTetQuads, modeLevelSetVerts and infiniteDualVerts are not made
    // for the current linear field: each analysis sets these (markModeProductsStale), the build
    // of each clears its own (the ensures and updates of ModeProducts.h). A draw that shows one
    // ensures it, so nothing hidden is built and nothing shown is stale.
    bool complexBoundaryStale = true;
    bool modeTetQuadsStale = true;
    bool modeLevelSetsStale = true;
    bool infiniteDualVertsStale = true;
    void markModeProductsStale();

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

    // The displays of the mode surface and what is derived from it.
    bool showModeSurfaceTetMesh = false;
    bool showAPatch = false;
    bool showQuadVertices = false;
    bool showMesQuadMesh = false;
    bool showGammaLevelsets = false;
    bool showComplexBoundaries = false;
    bool showColoredComplexBoundaries = false;
    bool showComplexYellow = false;
    bool showInfiniteDualVerts = false;
    // The mode surface inside the intersection tetrahedron and its render style (one of three).
    bool showModeSurfaceInTet = false;
    bool showTwoModeSurfacesInTet = false;
    bool showTwoModeSurfacesAll = false;
    bool showModeEdgeIntersections = false;
    bool showModeFaceIntersections = false;
    bool showModeSubFaceInfo = false;
    bool showModeComplexSection = false;
    bool showModeComplexFaceIntersections = false;
    bool showModeSurfaceLic = false;
    bool modeUseNormalColor = true;
    bool modeUseUniformColor = false;
    // A mode change re-applies the colour set of the new sign (applyModeSignSettings).
    bool modeUsePredefinedColor = true;
    bool showModeSurfaceTransparent = false;
    // "Show MS ALL (Para)" and "Show MS inside TET Wire".
    bool showModeSurface = false;
    bool showModeSurfaceInTetWire = false;
    // The tracers' far (clipped) triangles are drawn with the surface and take part in the picks.
    bool showInfiniteTriangles = true;
    // Draws the traced mode surfaces unshaded: only their translucent or wire forms.
    bool modeNoShading = false;

private:
    // The records from input, then the first and second tracers as asked.
    void buildModeTracers(const ModeSurfaceInput& input, bool first, bool second);
};
