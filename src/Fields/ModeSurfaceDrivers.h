#pragma once
// The drivers of the mode-surface tracers: the linear field over the reference tetrahedron handed
// to them as records, sampled at the neutral panel's sphere level. The tracers hold CPU results
// only; the painter draws them.

class PanelTextValues;
struct DisplaySwitches;
struct LinearFieldBasis;
struct ModeSurfaceState;
struct ReferenceTet;

// Creates the missing mode tracers (for modeValue and, with a two-surface switch, its negation);
// with mesh, rebuilds modeSurfaceMesh from the first one. A tracer whose construction fails stays
// null, with the reason on the console, so the next caller tries again.
void buildModeSurface(ModeSurfaceState& surfaces, const LinearFieldBasis& basis, const ReferenceTet& tet,
                      const DisplaySwitches& switches, const PanelTextValues& panelText, bool mesh);
// Deletes both mode tracers.
void releaseModeSurfaceTracers(ModeSurfaceState& surfaces);
