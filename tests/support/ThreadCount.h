#pragma once
// Limits the threads of every parallel pass for a scope (a tbb::global_control held for it); the
// previous limit comes back when the scope ends, also when an assertion leaves it early, so a test
// comparing one thread with many never leaves its count to the tests after it. Where limits
// overlap, the lowest holds.

#include <tbb/global_control.h>
#include <tbb/info.h>

class ThreadCount {
public:
    explicit ThreadCount(int threads)
        : control_(tbb::global_control::max_allowed_parallelism, static_cast<size_t>(threads))
    {
    }
    ThreadCount(const ThreadCount&) = delete;
    ThreadCount& operator=(const ThreadCount&) = delete;

private:
    tbb::global_control control_;
};

// The threads a pass runs on when nothing limits them.
inline int availableThreads()
{
    return tbb::info::default_concurrency();
}
