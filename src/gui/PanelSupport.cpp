#include "gui/PanelSupport.h"
#include "Fields/DegenerateCurvesState.h"
#include "Fields/DegenerateTopology.h"

#include "Fields/TensorField3D.h"
#include "gui/console/ConsoleLog.h"

#include <algorithm>

void detectFieldTopologyCommand(TensorField3D& field)
{
    detectFieldTopology(field.degenerateCurves(), field, field, field, field.longWork);
    consoleStatus("%s", degenerateCurvesFound(field).c_str());
}

std::string degenerateCurvesFound(const TensorField3D& field)
{
    // A curve joined into another is left without points.
    const auto& curves = field.degenerateCurves().degenCurveTracer->curves;
    const auto found = std::count_if(curves.begin(), curves.end(), [](const DegenerateCurve* c) { return c->head; });
    return std::to_string(found) + (found == 1 ? " degenerate curve found" : " degenerate curves found");
}

double* linearCoefficient(const PaneModel& model, int n)
{
    return &model.scene.field->linCoeffs[n];
}
