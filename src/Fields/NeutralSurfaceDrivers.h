#pragma once
// The drivers of the neutral-surface extractors: the linear field over the reference tetrahedron
// handed to the tracers as one tetrahedron, sampled at the neutral panel's sphere level. The
// tracers hold CPU results only; the painter draws them.

class PanelTextValues;
struct DisplaySwitches;
struct LinearFieldBasis;
struct ModeSurfaceState;
struct NeutralSurfaceState;
struct ReferenceTet;

// The neutral surface of the linear field over the reference tetrahedron, rebuilt now.
void buildNeutralSurface(NeutralSurfaceState& surfaces, const LinearFieldBasis& basis, const ReferenceTet& tet,
                         const DisplaySwitches& switches, const PanelTextValues& panelText);
void deleteNeutralSurfaceTracer(NeutralSurfaceState& surfaces);
// The parameterised neutral surface over the reference tetrahedron, built only when missing, from
// the records it fills in records; with mesh, also as neutralParamSurfaceMesh.
void buildNeutralParamSurface(NeutralSurfaceState& surfaces, ModeSurfaceState& records, const LinearFieldBasis& basis,
                              const ReferenceTet& tet, const PanelTextValues& panelText, bool mesh);
// Deletes the parameterised tracer.
void releaseNeutralParamSurfaceTracer(NeutralSurfaceState& surfaces);
