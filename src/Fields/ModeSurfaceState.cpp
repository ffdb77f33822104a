// The colours of the mode-surface views by the sign of the mode value, and dropping the tracers
// (through their bound deleters, so the field's core does not link the extraction library).
#include "Fields/ModeSurfaceState.h"

void ModeSurfaceState::applyModeSignSettings()
{
    const auto& S = modeColorSets;
    if (modeValue > 0.0)
        modeColors = {S[0], S[2], S[3], S[5]};
    else if (modeValue < 0.0)
        modeColors = {S[2], S[0], S[5], S[3]};
    else
        modeColors = {S[1], S[1], S[4], S[4]};
}

void ModeSurfaceState::markModeProductsStale()
{
    complexBoundaryStale = modeTetQuadsStale = modeLevelSetsStale = infiniteDualVertsStale = true;
}

void ModeSurfaceState::releaseModeSurfaceTracers()
{
    mode_surface_tracer.reset();
    modeTracer2.reset();
    modeSurfaceMeshStale = true;
}
