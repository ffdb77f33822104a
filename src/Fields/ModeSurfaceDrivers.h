#pragma once
// What the mode-surface tracers are built from: the linear field over the reference tetrahedron,
// sampled at the neutral panel's sphere level, with the mode part's own settings. The tracers hold
// CPU results only; the painter draws them.

#include "Fields/ModeSurfaceState.h"

class PanelTextValues;
struct LinearFieldBasis;
struct ReferenceTet;

// The one input record of surfaces.buildModeSurface.
ModeSurfaceInput modeSurfaceInput(const ModeSurfaceState& surfaces, const LinearFieldBasis& basis,
                                  const ReferenceTet& tet, const PanelTextValues& panelText);
