#pragma once
// What is derived from the mode surface: the mode tracer's result lists and the mode surface
// sampled at the mesh vertices.
// The finders ensure the mode tracer (ModeSurfaceDrivers.h), so they take what its input reads;
// without a tracer their lists stay empty.

#include "math/WorkStatus.h"

class PanelTextValues;
struct DiscreteField;
struct FieldAnalysers;
struct LinearFieldBasis;
struct LinearFieldResults;
struct ModeSurfaceState;
struct ReferenceTet;

// The mode tracer's complex boundary, direction-grid quads (flag: all of them, else those with no
// complex direction) and level-set curves at levelSetValue; each is then current.
void updateModeSurfaceLines(ModeSurfaceState& surfaces, const LinearFieldBasis& basis, const ReferenceTet& tet,
                            const PanelTextValues& panelText);
void updateModeTetPatches(ModeSurfaceState& surfaces, const LinearFieldBasis& basis, const ReferenceTet& tet,
                          const PanelTextValues& panelText, int flag);
void updateModeLevelSetCurves(ModeSurfaceState& surfaces, const LinearFieldBasis& basis, const ReferenceTet& tet,
                              const PanelTextValues& panelText);
// The far vertices of the mode tracer's triangulation, reversed, back in space where they have a
// real point; without a tracer the list stays as it is.
void updateInfiniteDualVerts(ModeSurfaceState& surfaces, const LinearFieldBasis& basis, const ReferenceTet& tet,
                             const PanelTextValues& panelText);
// Which of the mode tracer's products a view shows.
struct ModeProductsShown {
    bool complexBoundary = false;
    bool quads = false;
    bool levelSets = false;
    bool dualVerts = false;
};
// Each shown product the analysis of the linear field left stale
// (ModeSurfaceState::markModeProductsStale), built by its update above (all the quads); a current
// one stays as it is.
void ensureModeProducts(ModeSurfaceState& surfaces, const LinearFieldBasis& basis, const ReferenceTet& tet,
                        const PanelTextValues& panelText, const ModeProductsShown& shown);
// Whether ensureModeProducts of these would build anything.
bool modeProductsStale(const ModeSurfaceState& surfaces, const ModeProductsShown& shown);
// The mode surface sampled at the mesh vertices: each vertex's oriented middle eigenvector and its
// opposite mapped onto the surface, joined tetrahedron by tetrahedron. The vertex tensors are
// written first, as the analysis of the linear field writes them.
void buildTetMeshModeSurface(ModeSurfaceState& surfaces, DiscreteField& field, FieldAnalysers& analysers,
                             const LinearFieldBasis& basis);
// The same as long work (seconds over 10^5 tetrahedra): under the program's progress dialog,
// without Cancel, since the vertex tensors are rewritten first.
void buildTetMeshModeSurface(ModeSurfaceState& surfaces, DiscreteField& field, FieldAnalysers& analysers,
                             const LinearFieldBasis& basis, const QuonMath::LongWork& longWork);
