#pragma once
// The drivers of the mode-surface tracers: the linear field over the reference tetrahedron handed
// to them as records, with the scene's context made current for their GL objects (without one the
// surfaces are built all the same, and not drawn).

struct DisplaySwitches;
struct LinearFieldBasis;
struct ModeSurfaceState;
struct ReferenceTet;
struct SceneHooks;

// Creates the missing mode tracers (for modeValue and, with a two-surface switch, its negation);
// with mesh, rebuilds modeSurfaceMesh from the first one. A tracer whose construction fails stays
// null, with the reason on the console, so the next caller tries again.
void buildModeSurface(ModeSurfaceState& surfaces, const LinearFieldBasis& basis, const ReferenceTet& tet,
                      const DisplaySwitches& switches, const SceneHooks& scene, bool mesh);
// Deletes both mode tracers, with the scene's context current when one exists.
void releaseModeSurfaceTracers(ModeSurfaceState& surfaces, const SceneHooks& scene);
