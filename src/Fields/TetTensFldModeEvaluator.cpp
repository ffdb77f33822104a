/*
 * evaluate needs setTet first: it blends the four copied corner tensors at barycentric weights w
 * and returns √54·det(T) − mode·|T|³ for that tetrahedron.
 */
#include "Fields/TetTensFldModeEvaluator.h"

#include "Fields/DiscreteField.h"
#include "math/GeometryHelpers.h"

#include <cmath>

void TetTensFldModeEvaluator::setTet(const Tet* tet)
{
    for (int k = 0; k < 4; ++k)
        tensors[k] = field.vertexTensors[tet->vertices[k]];
}

double TetTensFldModeEvaluator::evaluate(const QuonMath::Vector3& w)
{
    const QuonMath::Matrix33 T = QuonMath::baryBlendMatrix33(w, tensors[0], tensors[1], tensors[2], tensors[3]);
    const double d = T.determinant();
    // A singular blend gives exactly 0.
    if (d == 0.0)
        return 0.0;
    const double norm = T.frobeniusNorm();
    return std::sqrt(54.0) * d - mode * norm * norm * norm;
}
