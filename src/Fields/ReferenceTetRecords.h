#pragma once
// The linear field over the reference tetrahedron as the surface extractors' input: it is
// linear, so its values at the corners reproduce it over the tetrahedron.

#include "neutral_tracer/NeutralSurfaceRecords.h"
#include "neutral_tracer/TracerMeshInput.h"

#include <vector>

struct LinearFieldBasis;
struct ReferenceTet;

// The neutral tracer's one record.
NeutralTetInput referenceNeutralTet(const LinearFieldBasis& basis, const ReferenceTet& tet);
// The one tetrahedron as the three record arrays the mode and parameterised neutral tracers read.
void fillReferenceTetRecords(std::vector<MeshVertexRecord>& vertices, std::vector<MeshFaceRecord>& faces,
                             std::vector<MeshTetRecord>& tets, const NeutralTetInput& input);
