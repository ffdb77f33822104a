// Dropping the neutral tracers, in the field's core: they go through their bound deleters, so the
// core does not link the extraction library.
#include "Fields/NeutralSurfaceState.h"

void NeutralSurfaceState::deleteNeutralSurfaceTracer()
{
    neutralTracer.reset();
}

void NeutralSurfaceState::invalidateNeutralParamSurface()
{
    neutral_surface_param_tracer.reset();
    neutralParamSurfaceMeshStale = true;
}
