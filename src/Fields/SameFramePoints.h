#pragma once
// The degenerate directions of the linear field (those in which it is degenerate with the
// direction as its distinct eigenvector), the mode-surface points in those directions (the
// same-frame points) and the γ_r = 0 points, with the switches of their displays. The points are
// found from one SameFramePointsInput by ensureSameFramePoints when a view shows them, and again
// only after invalidateSameFramePoints (what they are found from changed). Bodies in
// SameFramePoints.cpp.

#include "Fields/ModeSurfaceState.h"
#include "math/LinearCoefficients.h"
#include "math/Vector3.h"

#include <vector>

class PanelTextValues;
struct LinearFieldBasis;
struct LinearFieldResults;
struct ReferenceTet;

// What the points are found from: the linear field, the mode surface whose tracer at its mode
// value they lie on (ensured from modeSurfaceInput only when points are found), the range
// first … last of the directions (all of them with all), and whether the same-frame points are
// taken at the mode value (onModeSurface) or across the mode sweep.
struct SameFramePointsInput {
    QuonMath::LinearCoefficients coefficients{};
    ModeSurfaceState* modeSurface = nullptr;
    ModeSurfaceInput modeSurfaceInput;
    int first = 0;
    int last = 0;
    bool all = false;
    bool onModeSurface = false;
};

// Which of the point lists a view shows.
struct SameFramePointsShown {
    bool sameFrameVerts = false;
    bool gammaRZeroPoints = false;
};

struct SameFramePoints {
    // Finds each shown list that is stale from input; a current one stays as it is (also one
    // made by hand).
    void ensureSameFramePoints(const SameFramePointsInput& input, const SameFramePointsShown& shown,
                               LinearFieldResults& results);
    // A shown list is stale: only then is the input made (it reads the panel's range fields).
    bool needsFinding(const SameFramePointsShown& shown) const;
    // What the points are found from changed: the next ensure finds each shown list again.
    void invalidateSameFramePoints();
    // The mode-surface points whose direction is ± one of the degenerate directions in input's
    // range; one console line counts the directions without a point. The directions are collected
    // first (T0's components outside the span of TX, TY, TZ into results).
    void findSameFrameVertices(const SameFramePointsInput& input, LinearFieldResults& results);
    // For each degenerate direction d, then −d: its mode-surface point at the mode value.
    void findGammaRZeroPoints(const SameFramePointsInput& input, LinearFieldResults& results);

    // The unit directions in which the linear field is degenerate with that direction as its
    // distinct eigenvector, and the mode-surface points in those directions.
    std::vector<QuonMath::Vector3> sameFrameDirections;
    std::vector<SameFramePoint> sameFrameVerts;
    struct GammaRZeroPoint {
        QuonMath::Vector3 direction;
        QuonMath::Vector3 point;
        int success = 0;
    };
    std::vector<GammaRZeroPoint> gammaRZeroPoints;
    // sameFrameVerts and gammaRZeroPoints are not found for the current input.
    bool sameFrameVertsStale = true;
    bool gammaRZeroPointsStale = true;

    bool showSameFrameVerts = false;
    // The whole range of directions, whatever the range fields say.
    bool sameFrameAll = false;
    // The same-frame points at the mode value only, not across the mode sweep.
    bool showSameFrameLinesOnModeSurface = false;
    bool showGammaRZeroPoints = false;

private:
    // The degenerate directions of input's linear field, into sameFrameDirections.
    void collectDirections(const SameFramePointsInput& input, LinearFieldResults& results);
};

// The input of the field's parts: the linear field, the mode surface, the range fields of the
// panel (truncated toward zero) and points's own switches.
SameFramePointsInput sameFramePointsInput(const SameFramePoints& points, ModeSurfaceState& modeSurface,
                                          const LinearFieldBasis& basis, const ReferenceTet& tet,
                                          const PanelTextValues& panelText);
