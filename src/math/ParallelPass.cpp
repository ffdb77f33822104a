/*
 * Thread limits for the passes, and parallel first touch of fresh storage, so that a large
 * allocation's page faults spread over all threads.
 */
#include "math/ParallelPass.h"

#include <tbb/global_control.h>
#include <tbb/task_arena.h>

#include <algorithm>

namespace QuonMath {

void runPassesOnOneThread()
{
    // Held for the rest of the program.
    static tbb::global_control oneThread(tbb::global_control::max_allowed_parallelism, 1);
}

int passThreads()
{
#ifdef QUON_THREAD_SANITIZER
    return 1;
#else
    const size_t limit = tbb::global_control::active_value(tbb::global_control::max_allowed_parallelism);
    return static_cast<int>(std::min(limit, static_cast<size_t>(tbb::this_task_arena::max_concurrency())));
#endif
}

void firstTouchInParallel(void* storage, size_t bytes)
{
    constexpr size_t page = 4096;
    auto* first = static_cast<unsigned char*>(storage);
    // One write per 4096-byte page, rounded up: 5000 bytes touch offsets 0 and 4096.
    parallelFor((bytes + page - 1) / page, [first](int p) { first[static_cast<size_t>(p) * page] = 0; });
}

} // namespace QuonMath
