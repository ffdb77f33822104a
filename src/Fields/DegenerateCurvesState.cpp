// The degenerate curves' trace and colouring.
#include "Fields/DegenerateCurvesState.h"

#include "Fields/DegeneratePoint.h"
#include "Fields/LinearFieldMath.h"

#include <algorithm>

namespace {

// Every point of every degenerate curve, at most the curve's count from its head; none without a
// tracer.
template <class Visit>
void forEachCurvePoint(const DegenCurveTracer* tracer, Visit visit)
{
    if (!tracer)
        return;
    // At most count points are visited per curve, even when the links run further.
    for (const DegenerateCurve* curve : tracer->curves) {
        DegeneratePoint* p = curve->head;
        for (int32_t k = 0; p && k < curve->count; ++k, p = p->next)
            visit(p);
    }
}

} // namespace

void DegenerateCurvesState::ensureDegenerateCurves(const DegenerateCurvesInput& input)
{
    // The tracer is made from the first input's field only; later calls reuse it whatever field
    // they pass.
    if (!degenCurveTracer)
        degenCurveTracer = std::make_unique<DegenCurveTracer>(input.field);
    // The trace is skipped only when the curves are not stale and were traced at this revision.
    if (!degenerateCurvesStale && tracedRevision == input.tensorRevision)
        return;
    degenCurveTracer->traceAllCurves();
    tracedRevision = input.tensorRevision;
    degenerateCurvesStale = false;
}

void DegenerateCurvesState::clearDegenerateCurves()
{
    if (degenCurveTracer) {
        // The tracer is kept, and the stale flag forces the next ensure to trace again even at the
        // same revision.
        degenCurveTracer->curves.deleteAll();
        degenCurveTracer->points.deleteAll();
    }
    degenerateCurvesStale = true;
}

double DegenerateCurvesState::maxDegeneratePointNorm() const
{
    double largest = 0.0;
    forEachCurvePoint(degenCurveTracer.get(), [&](const DegeneratePoint* p) {
        // Points without a tensor record are left out of the maximum.
        if (p->tensorInfo)
            largest = std::max(largest, p->tensorInfo->norm);
    });
    return largest;
}

void DegenerateCurvesState::colorDegenerateCurvesByValue()
{
    const float m = static_cast<float>(maxDegeneratePointNorm());
    forEachCurvePoint(degenCurveTracer.get(), [&](DegeneratePoint* p) {
        if (!p->tensorInfo)
            return;
        const float norm = static_cast<float>(p->tensorInfo->norm);
        // The norm scaled into 0..1 by the largest one, e.g. norm 2 with largest 4 gives 0.5; a
        // zero largest norm gives 0 everywhere. Alpha is kept.
        const QuonMath::Vector3 c = heatRampColor(m != 0.0f ? norm / m : 0.0f);
        p->setColor(c.x, c.y, c.z, p->color()[3]);
    });
}
