// Separatrices of the boundary-surface field: tensor lines traced from every singularity along
// its separatrix directions.

#include "Fields/BoundSurfTensorField.h"

namespace {

constexpr int32_t separatrixStepLimit = 3000;
constexpr double separatrixLengthLimit = 2.0;
constexpr double separatrixStepSize = 0.01;

} // namespace

// Discards the old lines, then sets the shared tracer's limits and traces one line per stored
// separatrix direction from the singularity's point. separatrixLines owns each line, and the
// singularity's lines list refers to it too.
void BoundSurfTensorField::traceSeparatrices()
{
    deleteTensorLineList(separatrixLines);
    tracer->stepLimit = separatrixStepLimit;
    tracer->lengthLimit = separatrixLengthLimit;
    tracer->stepSize = separatrixStepSize;
    for (BoundSurfSingularity* s : singularities) {
        s->lines.clear();
        for (const QuonMath::Vector2& direction : s->directions2D) {
            tracer->directionFlag = 1;
            TensorLine2D* line = tracer->trace(s->triangle, s->u, s->v, direction);
            separatrixLines.add(line);
            s->lines.add(line);
        }
    }
}

// Hiding also clears each singularity's line list, so no entry points at a deleted line.
void BoundSurfTensorField::setSeparatricesShown(bool shown)
{
    showSeparatrices = shown;
    if (shown) {
        traceSeparatrices();
        return;
    }
    deleteTensorLineList(separatrixLines);
    for (BoundSurfSingularity* s : singularities)
        s->lines.clear();
}
