// The degenerate directions of the linear field and the same-frame and γ_r = 0 points of the mode
// surface in them, found again only after what they are found from changed.
#include "Fields/SameFramePoints.h"

#include "Fields/LinearFieldAnalysis.h"
#include "Fields/LinearFieldBasis.h"
#include "Fields/LinearFieldResults.h"
#include "Fields/ModeSurfaceDrivers.h"
#include "Fields/PanelTextValues.h"
#include "gui/console/ConsoleLog.h"
#include "math/ParallelPass.h"
#include "neutral_tracer/ModeSurfaceTracer.h"

#include <algorithm>

using QuonMath::Vector3;

namespace {

// The mode value the same-frame and gamma-r searches hand the tracer: mode 0 has no sheets of its
// own, so a value just beside it stands in.
double searchModeValue(double mode)
{
    // For example, 0 gives 1e-5, 1.5 gives 0.99999 and −1 gives −0.99999; values already inside
    // pass unchanged.
    return mode == 0.0 ? 1e-5 : std::clamp(mode, -0.99999, 0.99999);
}

// The mode tracer of input's mode surface, built if missing; null when it cannot be built.
const ModeSurfaceTracer* modeTracer(const SameFramePointsInput& input)
{
    input.modeSurface->buildModeSurface(input.modeSurfaceInput, false);
    return input.modeSurface->mode_surface_tracer.get();
}

} // namespace

SameFramePointsInput sameFramePointsInput(const SameFramePoints& points, ModeSurfaceState& modeSurface,
                                          const LinearFieldBasis& basis, const ReferenceTet& tet,
                                          const PanelTextValues& panelText)
{
    // Truncated toward zero; text beyond the int range (or "nan") is held inside it.
    const auto index = [](double v) {
        // v != v holds only for NaN. For example, 3.9 gives 3, −2.7 gives −2 and 1e12 gives
        // 2147483647.
        return v != v ? 0 : static_cast<int>(std::clamp(v, -2147483648.0, 2147483647.0));
    };
    SameFramePointsInput input;
    input.coefficients = basis.linCoeffs;
    input.modeSurface = &modeSurface;
    input.modeSurfaceInput = modeSurfaceInput(modeSurface, basis, tet, panelText);
    input.first = index(panelText.sameFrameFirst());
    input.last = index(panelText.sameFrameSecond());
    input.all = points.sameFrameAll;
    input.onModeSurface = points.showSameFrameLinesOnModeSurface;
    return input;
}

void SameFramePoints::ensureSameFramePoints(const SameFramePointsInput& input, const SameFramePointsShown& shown,
                                            LinearFieldResults& results)
{
    // Each search runs only when its result is shown and stale, so a hidden result stays stale
    // until it is shown.
    if (shown.sameFrameVerts && sameFrameVertsStale)
        findSameFrameVertices(input, results);
    if (shown.gammaRZeroPoints && gammaRZeroPointsStale)
        findGammaRZeroPoints(input, results);
}

bool SameFramePoints::needsFinding(const SameFramePointsShown& shown) const
{
    // Mirrors the two conditions of ensureSameFramePoints, so true means that call will search.
    return (shown.sameFrameVerts && sameFrameVertsStale) || (shown.gammaRZeroPoints && gammaRZeroPointsStale);
}

void SameFramePoints::invalidateSameFramePoints()
{
    sameFrameVertsStale = true;
    gammaRZeroPointsStale = true;
}

void SameFramePoints::collectDirections(const SameFramePointsInput& input, LinearFieldResults& results)
{
    const QuonMath::LinearCoefficients& c = input.coefficients;
    collectDegenerateDirections(sameFrameDirections, results, c.T0(), c.TX(), c.TY(), c.TZ());
}

void SameFramePoints::findSameFrameVertices(const SameFramePointsInput& input, LinearFieldResults& results)
{
    // The flag is cleared first, so a run that finds no directions or no tracer counts as done
    // until invalidateSameFramePoints.
    sameFrameVertsStale = false;
    collectDirections(input, results);
    const int n = static_cast<int>(sameFrameDirections.size());
    // With no directions, the previous sameFrameVerts stay, since they are cleared only below.
    if (n == 0)
        return;
    // Both ends are clamped into the list, and last is raised to first when below it. With n = 3,
    // first 5 and last 1 both become 2.
    int first = std::clamp(input.first, 0, n - 1);
    int last = std::max(std::clamp(input.last, 0, n - 1), first);
    if (input.all) {
        first = 0;
        last = n - 1;
    }

    sameFrameVerts.clear();
    // The tracer is fetched after the clear, so a missing tracer leaves sameFrameVerts empty.
    const ModeSurfaceTracer* tracer = modeTracer(input);
    if (!tracer)
        return;
    std::vector<double> modes;
    // On the mode surface, a single mode is searched. Otherwise 200 values run from −1 by 0.01 to
    // about 0.99, and exactly 1.0 is added as the 201st.
    if (input.onModeSurface) {
        modes.push_back(searchModeValue(input.modeSurface->modeValue));
    } else {
        double m = -1.0;
        for (int i = 0; i < 200; ++i, m += 0.01)
            modes.push_back(m);
        modes.push_back(1.0);
    }
    // One solve per (direction, mode), in the order of a loop over directions, then modes.
    struct Solved {
        SameFramePoint point;
        bool failed = false;
    };
    const size_t perDirection = modes.size();
    const std::vector<Solved> solved = QuonMath::parallelCollect<Solved>(
        static_cast<size_t>(last - first + 1) * perDirection, [&](int i, std::vector<Solved>& out) {
            // Index i splits into direction first + i / perDirection and mode i % perDirection.
            // With 201 modes, i = 405 is direction first + 2 at mode 3.
            const Vector3& d = sameFrameDirections[first + i / perDirection];
            std::vector<SameFramePoint> found;
            // A failed solve adds a single failure marker, and any points it did find are still
            // kept.
            if (!solve_same_frame_points(found, d, *tracer, modes[i % perDirection])) {
                Solved failure;
                failure.failed = true;
                out.push_back(failure);
            }
            for (const SameFramePoint& p : found)
                out.push_back({p, false});
        });
    int failures = 0;
    for (const Solved& s : solved) {
        if (s.failed)
            ++failures;
        else
            sameFrameVerts.push_back(s.point);
    }
    // The number of failed solves is printed on every search, including zero.
    consolePrintLine("invalid same frame verts: %d", failures);
}

void SameFramePoints::findGammaRZeroPoints(const SameFramePointsInput& input, LinearFieldResults& results)
{
    // As with the same-frame search, the flag is cleared before the early returns.
    gammaRZeroPointsStale = false;
    collectDirections(input, results);
    // With no directions, the previous gammaRZeroPoints stay in place.
    if (sameFrameDirections.empty())
        return;
    const ModeSurfaceTracer* tracer = modeTracer(input);
    const double m = searchModeValue(input.modeSurface->modeValue);
    gammaRZeroPoints.clear();
    if (!tracer)
        return;
    // Each direction is tried both ways, d then −d, giving two records per direction; success is 1
    // only when eval_param_point succeeds.
    for (const Vector3& d : sameFrameDirections)
        for (const Vector3& direction : {d, d * -1.0}) {
            GammaRZeroPoint record;
            record.direction = direction;
            record.success = tracer->eval_param_point(0, direction, m, record.point) ? 1 : 0;
            gammaRZeroPoints.push_back(record);
        }
}
