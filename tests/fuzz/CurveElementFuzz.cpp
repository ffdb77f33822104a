// The curve-element text reader on any text; the first byte chooses whether records carry type
// labels. A failed read leaves the element as it was and prints one error line only; a successful one
// holds its constraints in curve order, each bound to a nearest curve point by parameter (one per
// point) or, outside the curve, unbound and named on the console, and writes a text that reads
// back to the very same element with the same bindings.

#include "Fields/StreamTextForms.h"
#include "Fields/TensorCurveElem.h"
#include "FuzzSupport.h"

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Parameter and bound point's sequence number (−1 for none) of each constraint, in list order.
std::vector<std::pair<double, int>> bindings(const TensorCurveElem& element)
{
    std::vector<std::pair<double, int>> out;
    for (const OConst* c : element.oConstList()) {
        int at = -1;
        int k = 0;
        for (const StreamPoint* p = element.curve->head; p; p = p->next, ++k) {
            if (p == c->boundPoint)
                at = k;
        }
        FUZZ_CHECK(!c->boundPoint || at >= 0);
        out.emplace_back(c->t, at);
    }
    return out;
}

void checkBindings(const TensorCurveElem& element, const FuzzConsole& console)
{
    std::vector<double> pointT;
    bool finite = true;
    for (const StreamPoint* p = element.curve->head; p; p = p->next) {
        pointT.push_back(p->t);
        finite = finite && std::isfinite(p->t);
    }
    const std::vector<std::pair<double, int>> bound = bindings(element);
    for (size_t i = 0; i < bound.size(); ++i) {
        const double t = bound[i].first;
        const int at = bound[i].second;
        if (i > 0)
            FUZZ_CHECK(bound[i - 1].first <= t);
        if (at < 0) {
            FUZZ_CHECK(console.contains("constraint at t = "));
            continue;
        }
        if (i > 0)
            FUZZ_CHECK(bound[i - 1].second != at);
        for (const double other : pointT)
            FUZZ_CHECK(!finite || std::abs(pointT[at] - t) <= std::abs(other - t) + 1e-12);
    }
    // Inside the curve's parameters every constraint is bound.
    if (finite && !pointT.empty()) {
        for (const auto& b : bound) {
            if (b.first >= pointT.front() + 1e-9 && b.first <= pointT.back() - 1e-9)
                FUZZ_CHECK(b.second >= 0);
        }
    }
}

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
        FUZZ_CHECK(console.lineCount() == 1 && console.errorLines() == 1);
        FUZZ_CHECK(textOf(element) == before);
        return 0;
    }
    FUZZ_CHECK(element.oConstCount == element.oConstList().size());
    checkBindings(element, console);
    FUZZ_CHECK(element.pointOrientations.size() == static_cast<size_t>(element.curve->count));
    const std::string written = textOf(element);
    std::istringstream again(written);
    TensorCurveElem back;
    FUZZ_CHECK(static_cast<bool>(readTensorCurveElem(again, back)));
    FUZZ_CHECK(textOf(back) == written);
    FUZZ_CHECK(bindings(back) == bindings(element));
    return 0;
}
