// Marching-tetrahedra surfaces of the squared norm, the determinant and the mode of the vertex
// tensors, each cut again only when what it is cut from changed.
#include "Fields/InvariantIsoSurfaces.h"

#include "Fields/DiscreteField.h"
#include "Fields/FieldAnalysers.h"
#include "Fields/LinearFieldBasis.h"
#include "Fields/ModeSurfaceState.h"
#include "math/ColorHelpers.h"
#include "math/ParallelPass.h"

#include <cmath>

using QuonMath::GPAttribute;
using QuonMath::Matrix33;

namespace {

// One value per vertex from its tensor, on all threads.
template <class Invariant>
GPAttribute<TetVert, double> vertexValues(const GPAttribute<TetVert, Matrix33>& tensors, Invariant invariant)
{
    GPAttribute<TetVert, double> values;
    // The result is sized to the tensor count, and each parallel call writes only its own index i,
    // so the vertex order is kept.
    values.init(static_cast<int>(tensors.values.size()), 0.0);
    QuonMath::parallelFor(values.size(), [&](int i) { values.values[i] = invariant(tensors.values[i]); });
    return values;
}

double squaredNorm(const Matrix33& T)
{
    // This is the sum of the squares of the nine entries.
    const double n = T.frobeniusNorm();
    return n * n;
}

} // namespace

float normIsoColorRange(double level)
{
    // For example, level 6 gives r = √6 and r³ = 6√6; dividing by 3√6 gives 2, and 0.9·2 is a
    // range of 1.8.
    const double r = std::sqrt(level);
    return static_cast<float>(r * r * r / (3.0 * std::sqrt(6.0)) * 0.9);
}

InvariantIsoSurfacesInput invariantIsoSurfacesInput(const DiscreteField& field, const LinearFieldBasis& basis,
                                                    const ModeSurfaceState& modeSurface,
                                                    const FieldAnalysers& analysers)
{
    // Positional initialisation must follow the struct's member order: field, tensorRevision,
    // coefficients, modeValue, invariantIsoLevel, normIsoLevel. Reordering the three doubles there
    // would swap them here without an error.
    return {field.fieldView(),        field.tensorRevision(),        basis.linCoeffs,
            modeSurface.modeValue,    analysers.invariantIsoLevel,   analysers.normIsoLevel};
}

bool InvariantIsoSurfaces::Cut::operator==(const Cut& other) const
{
    // The tensors are compared only through tensorRevision. Because current is part of the
    // comparison, a Cut that was invalidated never matches a fresh cutOf, which always sets
    // current.
    return current == other.current && invariant == other.invariant && tensorRevision == other.tensorRevision &&
           coefficients == other.coefficients && level == other.level && modeValue == other.modeValue;
}

InvariantIsoSurfaces::Cut InvariantIsoSurfaces::cutOf(const InvariantIsoSurfacesInput& input, Invariant invariant)
{
    Cut cut;
    cut.current = true;
    cut.invariant = invariant;
    cut.tensorRevision = input.tensorRevision;
    cut.coefficients = input.coefficients;
    // The determinant and the mode share invariantIsoLevel. The recorded invariant still tells
    // them apart, so switching isoSurface between the two always cuts again.
    cut.level = invariant == Invariant::squaredNorm ? input.normIsoLevel : input.invariantIsoLevel;
    // Zeroing modeValue for the other invariants keeps a mode-value change from re-cutting the
    // norm or determinant surface.
    cut.modeValue = invariant == Invariant::mode ? input.modeValue : 0.0;
    return cut;
}

void InvariantIsoSurfaces::ensureCut(IsoSurface& surface, Cut& cut, const InvariantIsoSurfacesInput& input,
                                     Invariant invariant)
{
    const Cut wanted = cutOf(input, invariant);
    if (cut == wanted)
        return;
    const GPAttribute<TetVert, Matrix33>& tensors = input.field.vertexTensors;
    // The surface takes the field's mesh before extract runs on the vertex values.
    surface.mesh = input.field.mesh;
    switch (invariant) {
    case Invariant::squaredNorm: {
        // No coefficients are passed here; each corner is coloured below by the determinant of the
        // linear field at that point instead.
        surface.extract(wanted.level, vertexValues(tensors, squaredNorm), nullptr);
        const float range = normIsoColorRange(wanted.level);
        for (IsoTriangle& triangle : surface.triangles)
            for (int k = 0; k < 3; ++k) {
                const float d = static_cast<float>(input.coefficients.at(triangle.points[k]).determinant());
                triangle.colors[k] = QuonMath::signedValueColor(d, range);
            }
        break;
    }
    case Invariant::determinant:
        surface.extract(wanted.level, vertexValues(tensors, [](const Matrix33& T) { return T.determinant(); }),
                        &input.coefficients);
        break;
    case Invariant::mode: {
        const double m = wanted.modeValue;
        // A zero tensor has no mode; it counts as mode 0, as the basis tensors do.
        const auto modeLessValue = [m](const Matrix33& T) {
            // The surface at level L is where mode − m = L, so level 0 gives the surface where the
            // mode equals m.
            return tensorMode(T.determinant(), T.frobeniusNorm()) - m;
        };
        surface.extract(wanted.level, vertexValues(tensors, modeLessValue), &input.coefficients);
        break;
    }
    }
    // The cut is recorded only after the surface was rebuilt.
    cut = wanted;
}

void InvariantIsoSurfaces::extractNormIsoSurface(const InvariantIsoSurfacesInput& input)
{
    ensureCut(normIsoSurface, normCut, input, Invariant::squaredNorm);
}

void InvariantIsoSurfaces::extractDetIsoSurface(const InvariantIsoSurfacesInput& input)
{
    // The determinant and mode extracts share isoSurface and isoCut, so alternating between them
    // cuts again each time.
    ensureCut(isoSurface, isoCut, input, Invariant::determinant);
}

void InvariantIsoSurfaces::extractModeIsoSurface(const InvariantIsoSurfacesInput& input)
{
    ensureCut(isoSurface, isoCut, input, Invariant::mode);
}

bool InvariantIsoSurfaces::needsCut(const InvariantIsoSurfacesInput& input, Invariant invariant) const
{
    // This is the same comparison that ensureCut makes, but nothing is changed.
    return !((invariant == Invariant::squaredNorm ? normCut : isoCut) == cutOf(input, invariant));
}

void InvariantIsoSurfaces::invalidateIsoSurfaces()
{
    // Clearing current makes both Cuts unequal to any cutOf, while the surfaces keep their
    // geometry until the next extract.
    isoCut.current = false;
    normCut.current = false;
}
