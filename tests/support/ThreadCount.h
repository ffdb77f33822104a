#pragma once
// Sets OpenMP's thread count for a scope and restores the previous count when the scope ends,
// also when an assertion leaves it early, so a test comparing one thread with many never leaves
// its count to the tests after it.

#include <omp.h>

class ThreadCount {
public:
    explicit ThreadCount(int threads) : previous_(omp_get_max_threads()) { omp_set_num_threads(threads); }
    ~ThreadCount() { omp_set_num_threads(previous_); }
    ThreadCount(const ThreadCount&) = delete;
    ThreadCount& operator=(const ThreadCount&) = delete;

private:
    int previous_;
};
