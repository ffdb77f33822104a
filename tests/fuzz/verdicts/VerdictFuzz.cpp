// A target whose verdict is known, for the check that scripts/fuzz judges a target by its exit status
// (scripts/check-fuzz-verdicts). On every input it prints the kind of line a reader prints on bad
// bytes, which libFuzzer's log may quote, then commits the fault FUZZ_VERDICT_FAULT names, if any.

#include "FuzzSupport.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Kept out of the optimiser's reach: a fault whose result nobody reads could be dropped.
volatile int sinkValue;
void* volatile sinkBlock;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t*, size_t size)
{
    std::fprintf(stderr, "ERROR: can't read \"input\": a reader's line, as libFuzzer's dictionary quotes it "
                         "(==ERROR, runtime error, broken promise)\n");
    const std::string fault = FUZZ_VERDICT_FAULT;
    if (fault == "broken_promise") {
        fuzzFailure("a promise this target always breaks", __FILE__, __LINE__);
    } else if (fault == "heap_overflow") {
        unsigned char* bytes = new unsigned char[size + 1];
        sinkValue = bytes[size + 1];
        delete[] bytes;
    } else if (fault == "leak") {
        sinkBlock = new int(0);
        sinkBlock = nullptr;
    } else if (fault == "undefined") {
        sinkValue = INT_MAX;
        sinkValue = sinkValue + 1;
    } else if (fault == "out_of_memory") {
        // Over the run's 2 GB limit in one block.
        sinkBlock = std::malloc(size_t(3) << 30);
        std::free(sinkBlock);
    }
    return 0;
}
