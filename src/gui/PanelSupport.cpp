/*
 * Helpers that the control panels share. A render runs with the scene's after-layer hook swapped
 * for a progress pulse. Topology detection reports in the status line how many curves have a head.
 * Coefficient bindings get a pointer into the linear field's coefficients.
 */
#include "gui/PanelSupport.h"
#include "Fields/DegenerateCurvesState.h"
#include "Fields/DegenerateTopology.h"

#include "Fields/TensorField3D.h"
#include "gui/WorkProgress.h"
#include "gui/console/ConsoleLog.h"

#include <algorithm>

void renderUnderProgress(Scene& scene, SteppedProgress& progress, const std::function<void()>& render)
{
    // The hook before is back however render ends.
    struct Pulses {
        Scene& scene;
        std::function<void()> before;
        // std::exchange installs the pulse and moves the old hook out. The pulse holds progress by
        // reference, so progress must outlive the render.
        Pulses(Scene& scene, SteppedProgress& progress)
            : scene(scene), before(std::exchange(scene.afterLayer, [&progress] { progress.pulse(); }))
        {
        }
        ~Pulses() { scene.afterLayer = std::move(before); }
    } pulses(scene, progress);
    render();
}

void detectFieldTopologyCommand(TensorField3D& field)
{
    detectFieldTopology(field.degenerateCurves(), field, field, field, field.longWork);
    consoleStatus("%s", degenerateCurvesFound(field).c_str());
}

std::string degenerateCurvesFound(const TensorField3D& field)
{
    // A curve joined into another is left without points.
    const auto& curves = field.degenerateCurves().degenCurveTracer->curves;
    // Only curves with a head count: of three traced curves, one joined into another, the text is
    // "2 degenerate curves found".
    const auto found = std::count_if(curves.begin(), curves.end(), [](const DegenerateCurve* c) { return c->head; });
    return std::to_string(found) + (found == 1 ? " degenerate curve found" : " degenerate curves found");
}

double* linearCoefficient(const PaneModel& model, int n)
{
    // n must index linCoeffs and the scene must already hold a field.
    return &model.scene.field->linCoeffs[n];
}
