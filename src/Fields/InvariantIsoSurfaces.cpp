// Marching-tetrahedra surfaces of the squared norm, the determinant and the mode of the vertex
// tensors.
#include "Fields/FieldAnalysers.h"
#include "Fields/LinearFieldBasis.h"

#include "Fields/LinearFieldMath.h"
#include "math/ColorHelpers.h"
#include "math/ParallelPass.h"

#include <cmath>

using QuonMath::GPAttribute;
using QuonMath::Matrix33;
using QuonMath::Vector3;

namespace {

// One value per vertex from its tensor, on all threads.
template <class Invariant>
GPAttribute<TetVert, double> vertexValues(const GPAttribute<TetVert, Matrix33>& tensors, Invariant invariant)
{
    GPAttribute<TetVert, double> values;
    values.init(static_cast<int>(tensors.values.size()), 0.0);
    QuonMath::parallelFor(values.size(), [&](int i) { values.values[i] = invariant(tensors.values[i]); });
    return values;
}

} // namespace

float normIsoColorRange(double level)
{
    const double r = std::sqrt(level);
    return static_cast<float>(r * r * r / (3.0 * std::sqrt(6.0)) * 0.9);
}

void FieldAnalysers::buildNormIsoSurface(const GPAttribute<TetVert, Matrix33>& tensors,
                                         const QuonMath::LinearCoefficients& field)
{
    const auto values = vertexValues(tensors, [](const Matrix33& T) {
        const double n = T.frobeniusNorm();
        return n * n;
    });
    normIsoSurface->extract(normIsoLevel, values, nullptr);
    const float range = normIsoColorRange(normIsoLevel);
    for (IsoTriangle& triangle : normIsoSurface->triangles)
        for (int k = 0; k < 3; ++k) {
            const float d = static_cast<float>(field.at(triangle.points[k]).determinant());
            triangle.colors[k] = QuonMath::signedValueColor(d, range);
        }
}

void FieldAnalysers::extractDetIsoSurface(const GPAttribute<TetVert, Matrix33>& tensors,
                                          const QuonMath::LinearCoefficients& field)
{
    const auto values = vertexValues(tensors, [](const Matrix33& T) { return T.determinant(); });
    isoSurface->extract(invariantIsoLevel, values, &field);
}

void FieldAnalysers::extractModeIsoSurface(const GPAttribute<TetVert, Matrix33>& tensors,
                                           const QuonMath::LinearCoefficients& field, double mode)
{
    const double m = mode;
    // A zero tensor has no mode; it counts as mode 0, as the basis tensors do.
    const auto values =
        vertexValues(tensors, [m](const Matrix33& T) { return tensorMode(T.determinant(), T.frobeniusNorm()) - m; });
    isoSurface->extract(invariantIsoLevel, values, &field);
}
