#pragma once
// The marching-tetrahedra surfaces of invariants of the vertex tensors: the squared norm (the
// magnitude surface) and, sharing one surface, the determinant (the matching-tets neutral surface)
// or the mode less the mode value. Each is cut from one InvariantIsoSurfacesInput by its extract
// when a view shows it, and again only after what it is cut from changed or invalidateIsoSurfaces.
// Bodies in InvariantIsoSurfaces.cpp.

#include "Fields/TetFieldView.h"
#include "ShapeObjects/IsoSurface.h"
#include "math/LinearCoefficients.h"

#include <cstdint>

struct DiscreteField;
struct FieldAnalysers;
struct LinearFieldBasis;
struct ModeSurfaceState;

// What the surfaces are cut from: the mesh with its vertex tensors and the count of tensor writes
// they are the result of, the linear field that colours them, the mode value and the two levels.
struct InvariantIsoSurfacesInput {
    TetFieldView field;
    std::uint64_t tensorRevision = 0;
    QuonMath::LinearCoefficients coefficients{};
    double modeValue = 0.0;
    double invariantIsoLevel = 0.0;
    double normIsoLevel = 0.1;
};

// The input of the field's parts: its tensors, coefficients, mode value and the analysers' levels.
InvariantIsoSurfacesInput invariantIsoSurfacesInput(const DiscreteField& field, const LinearFieldBasis& basis,
                                                    const ModeSurfaceState& modeSurface,
                                                    const FieldAnalysers& analysers);

struct InvariantIsoSurfaces {
    enum class Invariant { squaredNorm, determinant, mode };
    // Each cuts its surface from input unless it is already the cut of input: normIsoSurface, and
    // isoSurface of the determinant or of the mode (the one cut last holds it).
    void extractNormIsoSurface(const InvariantIsoSurfacesInput& input);
    void extractDetIsoSurface(const InvariantIsoSurfacesInput& input);
    void extractModeIsoSurface(const InvariantIsoSurfacesInput& input);
    // The next extract cuts its surface again, whatever its input.
    void invalidateIsoSurfaces();
    // Whether the extract of the invariant (the squared norm's: normIsoSurface) would cut anew.
    bool needsCut(const InvariantIsoSurfacesInput& input, Invariant invariant) const;

    // det T, or mode − mode value, at invariantIsoLevel, coloured by the linear field.
    IsoSurface isoSurface;
    // |T|² at normIsoLevel, coloured by det of the linear field.
    IsoSurface normIsoSurface;

private:
    // What a surface was last cut from (the mode value only for the mode's); none while stale.
    struct Cut {
        bool current = false;
        Invariant invariant = Invariant::squaredNorm;
        std::uint64_t tensorRevision = 0;
        QuonMath::LinearCoefficients coefficients{};
        double level = 0.0;
        double modeValue = 0.0;
        bool operator==(const Cut& other) const;
    };
    static Cut cutOf(const InvariantIsoSurfacesInput& input, Invariant invariant);
    // Cuts surface from input's tensors unless cut already records input.
    static void ensureCut(IsoSurface& surface, Cut& cut, const InvariantIsoSurfacesInput& input, Invariant invariant);
    Cut isoCut;
    Cut normCut;
};

// The colour range of the squared-norm surface at level L: 0.9·(√L)³/(3√6), where the
// determinant reaches its extreme (mode ±1), in single precision.
float normIsoColorRange(double level);
