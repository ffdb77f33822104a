/*
 * Turns the reference tetrahedron and the linear field's coefficients into tracer input. The input
 * holds each corner's position with the field's five values there, four faces, and a single
 * tetrahedron.
 */
#include "Fields/ReferenceTetRecords.h"

#include "Fields/LinearFieldBasis.h"
#include "Fields/LinearFieldMath.h"
#include "Fields/ReferenceTet.h"

using QuonMath::Vector3;

NeutralTetInput referenceNeutralTet(const LinearFieldBasis& basis, const ReferenceTet& tet)
{
    // Column c holds the five field values at corner c, in the same order as the columns of
    // tetCornerPoints.
    const Eigen::Matrix<double, 5, 4> values =
        evalLinearFieldAtTetVertices(basis.getCoefficientMatrix(), tet.tetCornerPoints);
    NeutralTetInput input;
    for (int c = 0; c < 4; ++c) {
        input.points[c] = Vector3(tet.tetCornerPoints(0, c), tet.tetCornerPoints(1, c), tet.tetCornerPoints(2, c));
        input.coeffs[c] = values.col(c);
    }
    return input;
}

void fillReferenceTetRecords(std::vector<MeshVertexRecord>& vertices, std::vector<MeshFaceRecord>& faces,
                             std::vector<MeshTetRecord>& tets, const NeutralTetInput& input)
{
    // faces is assigned whole below, so only vertices and tets need clearing before the pushes.
    vertices.clear();
    tets.clear();
    for (int c = 0; c < 4; ++c)
        vertices.push_back({input.points[c], input.coeffs[c]});
    // Face i leaves out corner i.
    faces = {{{1, 2, 3}}, {{0, 2, 3}}, {{0, 1, 3}}, {{0, 1, 2}}};
    tets.push_back({0, {0, 1, 2, 3}, {0, 1, 2, 3}});
}
