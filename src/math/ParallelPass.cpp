#include "math/ParallelPass.h"

#include <tbb/global_control.h>

namespace QuonMath {

void runPassesOnOneThread()
{
    // Held for the rest of the program.
    static tbb::global_control oneThread(tbb::global_control::max_allowed_parallelism, 1);
}

} // namespace QuonMath
