#include "Fields/ReferenceTetRecords.h"

#include "Fields/LinearFieldBasis.h"
#include "Fields/LinearFieldMath.h"
#include "Fields/ModeSurfaceState.h"
#include "Fields/ReferenceTet.h"

using QuonMath::Vector3;

NeutralTetInput referenceNeutralTet(const LinearFieldBasis& basis, const ReferenceTet& tet)
{
    const Eigen::Matrix<double, 5, 4> values =
        evalLinearFieldAtTetVertices(basis.getCoefficientMatrix(), tet.tetCornerPoints);
    NeutralTetInput input;
    for (int c = 0; c < 4; ++c) {
        input.points[c] = Vector3(tet.tetCornerPoints(0, c), tet.tetCornerPoints(1, c), tet.tetCornerPoints(2, c));
        input.coeffs[c] = values.col(c);
    }
    return input;
}

void fillReferenceTetRecords(ModeSurfaceState& surfaces, const LinearFieldBasis& basis, const ReferenceTet& tet)
{
    const NeutralTetInput input = referenceNeutralTet(basis, tet);
    surfaces.tracerVertexRecords.clear();
    surfaces.tracerFaceRecords.clear();
    surfaces.tracerTetRecords.clear();
    for (int c = 0; c < 4; ++c)
        surfaces.tracerVertexRecords.push_back({input.points[c], input.coeffs[c]});
    // Face i leaves out corner i.
    surfaces.tracerFaceRecords = {{{1, 2, 3}}, {{0, 2, 3}}, {{0, 1, 3}}, {{0, 1, 2}}};
    surfaces.tracerTetRecords.push_back({0, {0, 1, 2, 3}, {0, 1, 2, 3}});
}
