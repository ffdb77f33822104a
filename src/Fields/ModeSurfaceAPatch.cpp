// The A-patch of the discrete field's mode surface.

#include "Fields/DiscreteField.h"
#include "Fields/ModeSurfaceState.h"
#include "Fields/TetTensFldModeEvaluator.h"
#include "Miscellaneous/APatchTet.h"
#include "gui/console/ConsoleLog.h"

namespace {
// Cubic patches on cells refined down to 1/32 of the tetrahedron's edge.
constexpr int aPatchDegree = 3;
constexpr int aPatchLevels = 5;
} // namespace

void ModeSurfaceState::setupAPatch(const DiscreteField& field)
{
    if (!aPatch)
        aPatch = std::make_unique<APatchTet>(field.mesh, aPatchDegree, aPatchLevels);
    TetTensFldModeEvaluator evaluator(field, modeValue);
    aPatch->handOverStop = aPatchHandOverStop;
    aPatch->evaluator = &evaluator;
    aPatch->rebuild();
    consolePrintLine("Apatch degree: %d", aPatch->degree);
    for (int i = 0; i < 4; ++i)
        consolePrintLine("number of control points ApatchTet[%d]: %d", i, aPatch->tests[i].count);
    // The evaluator lives only for the rebuild.
    aPatch->evaluator = nullptr;
}
