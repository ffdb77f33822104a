#pragma once
// What the neutral-surface extractors are built from: the linear field over the reference
// tetrahedron, sampled at the neutral panel's sphere level, with the neutral part's own settings.
// The tracers hold CPU results only; the painter draws them.

#include "Fields/NeutralSurfaceState.h"

class PanelTextValues;
struct LinearFieldBasis;
struct ReferenceTet;

// The one input record of both builds of surfaces.
NeutralSurfaceInput neutralSurfaceInput(const NeutralSurfaceState& surfaces, const LinearFieldBasis& basis,
                                        const ReferenceTet& tet, const PanelTextValues& panelText);
