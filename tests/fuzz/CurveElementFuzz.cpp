// The curve-element text reader on any text; the first byte chooses whether records carry type
// labels. A failed read leaves the element as it was and prints one error line; a successful one
// writes a text that reads back to the very same element.

#include "Fields/StreamTextForms.h"
#include "Fields/TensorCurveElem.h"
#include "FuzzSupport.h"

#include <sstream>
#include <string>

namespace {

std::string textOf(TensorCurveElem& element)
{
    std::ostringstream out;
    writeTensorCurveElem(out, element);
    return out.str();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    gStreamTextLabels = data[0] % 2 == 1;
    std::istringstream text(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
    FuzzConsole console;

    TensorCurveElem element(QuonMath::Vector3(0.5, 0.25, 0.0));
    element.curve->addPoint(QuonMath::Vector3(1, 2, 3));
    element.curve->updateArcLength();
    element.addOConst(element.curve->head);
    element.addOConst(element.curve->tail);
    element.interpolateOrientations();
    const std::string before = textOf(element);
    if (!readTensorCurveElem(text, element)) {
        FUZZ_CHECK(console.errorLines() == 1);
        FUZZ_CHECK(textOf(element) == before);
        return 0;
    }
    FUZZ_CHECK(element.oConstCount == element.oConstList().size());
    FUZZ_CHECK(element.pointOrientations.size() == static_cast<size_t>(element.curve->count));
    const std::string written = textOf(element);
    std::istringstream again(written);
    TensorCurveElem back;
    FUZZ_CHECK(static_cast<bool>(readTensorCurveElem(again, back)));
    FUZZ_CHECK(textOf(back) == written);
    return 0;
}
