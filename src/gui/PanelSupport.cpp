#include "gui/PanelSupport.h"
#include "Fields/DegenerateCurvesState.h"
#include "Fields/DegenerateTopology.h"

#include "Fields/TensorField3D.h"
#include "gui/WorkProgress.h"

void detectFieldTopology(wxWindow* parent, TensorField3D& field)
{
    runInBackground(parent, "Detect Field Topology",
                    [&field](QuonMath::WorkStatus& status) {
                        status.enter("Tracing the degenerate curves");
                        traceDegenerateCurves(field.degenerateCurves(), field, field, field);
                    },
                    {0, false});
}
