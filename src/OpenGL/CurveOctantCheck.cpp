/*
 * Tallies the points of every degenerate curve into eight octant bins and reports the empty bins
 * on the console.
 */
#include "OpenGL/CurveOctantCheck.h"

#include "Fields/DegeneratePoint.h"
#include "gui/console/ConsoleLog.h"

#include <array>

void checkCurveOctants(const QuonMath::GPVector<DegenerateCurve>& curves)
{
    std::array<int, 8> counts{};
    for (const DegenerateCurve* curve : curves) {
        // A loop links its tail back to its head: the count bounds the walk.
        const DegeneratePoint* p = curve->head ? curve->head->next : nullptr;
        for (int32_t step = 1; p && step < curve->count; ++step, p = p->next)
            ++counts[4 * (p->position.x > 0) + 2 * (p->position.y > 0) + (p->position.z > 0)];
    }
    bool allOccupied = true;
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            for (int k = 0; k < 2; ++k)
                if (counts[4 * i + 2 * j + k] == 0) {
                    consolePrintLine("octant %d %d %d empty!!", i, j, k);
                    allOccupied = false;
                }
    if (allOccupied)
        consolePrintLine("All octants occupied :)");
}
