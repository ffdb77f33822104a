// The owned analysers' wait for the stream tracer.
#include "Fields/FieldAnalysers.h"

void FieldAnalysers::waitForStreamTrace()
{
    if (streamTracer->busy && traceWaitWork)
        QuonMath::runLongWork(*traceWaitWork, "Trace Streamtubes", [this](QuonMath::WorkStatus& status) {
            status.enter("Waiting for the trace to end");
            streamTracer->waitForRun();
        });
    streamTracer->waitForRun();
}
