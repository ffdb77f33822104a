// The owned analysers' wait for the stream tracer.
#include "Fields/FieldAnalysers.h"

void FieldAnalysers::waitForStreamTrace()
{
    streamTracer->waitForRun();
}
