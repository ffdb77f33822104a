#pragma once
// The linear field over the reference tetrahedron as the surface extractors' input: it is
// linear, so its values at the corners reproduce it over the tetrahedron.

#include "neutral_tracer/NeutralSurfaceRecords.h"

struct LinearFieldBasis;
struct ModeSurfaceState;
struct ReferenceTet;

// The neutral tracer's one record.
NeutralTetInput referenceNeutralTet(const LinearFieldBasis& basis, const ReferenceTet& tet);
// The three record arrays the mode tracers read, into surfaces' records, which persist between
// builds and outlive the tracers.
void fillReferenceTetRecords(ModeSurfaceState& surfaces, const LinearFieldBasis& basis, const ReferenceTet& tet);
