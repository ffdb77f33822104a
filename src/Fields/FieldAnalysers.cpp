// The owned analysers' waits and checks.
#include "Fields/FieldAnalysers.h"

#include "QuonOGL/src/OGLOutput.h"

namespace {

// Where checkGLErrors says the error was found.
constexpr const char* glErrorSource = "Fields\\TensorField3D";
constexpr int glErrorLine = 1;

} // namespace

void FieldAnalysers::waitForStreamTrace()
{
    streamTracer->waitForRun();
}

int FieldAnalysers::checkGLErrors()
{
    return ::checkGLErrors(glErrorSource, glErrorLine);
}
