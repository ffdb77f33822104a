#include "gui/PanelSupport.h"

#include "Fields/TensorField3D.h"

double* linearCoefficient(const PaneModel& model, int n)
{
    return &model.scene.field->linCoeffs[n];
}
