#pragma once
// The drivers of the neutral-surface extractors: the linear field over the reference tetrahedron
// handed to the tracers as one tetrahedron, with the scene's context made current for their GL
// objects (without one the surfaces are built all the same, and not drawn).

struct DisplaySwitches;
struct LinearFieldBasis;
struct ModeSurfaceState;
struct NeutralSurfaceState;
struct ReferenceTet;
struct SceneHooks;

// The neutral surface of the linear field over the reference tetrahedron, rebuilt now, sampled at
// the neutral panel's sphere level.
void buildNeutralSurface(NeutralSurfaceState& surfaces, const LinearFieldBasis& basis, const ReferenceTet& tet,
                         const DisplaySwitches& switches, const SceneHooks& scene);
void deleteNeutralSurfaceTracer(NeutralSurfaceState& surfaces, const SceneHooks& scene);
// The parameterised neutral surface over the reference tetrahedron, built only when missing, from
// the records it fills in records; with mesh, also as neutralParamSurfaceMesh.
void buildNeutralParamSurface(NeutralSurfaceState& surfaces, ModeSurfaceState& records, const LinearFieldBasis& basis,
                              const ReferenceTet& tet, const SceneHooks& scene, bool mesh);
// Releases and deletes the parameterised tracer, with the scene's context current when it holds
// GL objects.
void releaseNeutralParamSurfaceTracer(NeutralSurfaceState& surfaces, const SceneHooks& scene);
