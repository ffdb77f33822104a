#pragma once
// Ours and a reference doing the same job, timed in turn in every iteration, so that whatever
// else the machine does slows both alike. The iteration's time is ours (the benchmark uses manual
// time); the counters give the reference's mean time and our ratio to it.
//
// Both sides are warm when timed: before the first iteration each runs until its time settles,
// and the iterations alternate which side goes first, so neither always runs in the caches the
// other just left. A side shorter than a timing's floor runs several times per timing (the mean
// is its time): one run of a fraction of a millisecond is mostly the cost of coming back to it.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>

class SideBySide {
public:
    // The reference's name in the counters: "<name>_ms" and "ratio_to_<name>".
    explicit SideBySide(std::string name) : name_(std::move(name)) {}

    template <class Ours, class Reference>
    void run(benchmark::State& state, Ours ours, Reference reference)
    {
        const int oursRuns = settle(ours);
        const int referenceRuns = settle(reference);
        bool oursFirst = true;
        for (auto _ : state) {
            double seconds = 0.0;
            if (oursFirst) {
                seconds = timed(ours, oursRuns);
                reference_ += timed(reference, referenceRuns);
            } else {
                reference_ += timed(reference, referenceRuns);
                seconds = timed(ours, oursRuns);
            }
            oursFirst = !oursFirst;
            state.SetIterationTime(seconds);
            ours_ += seconds;
        }
        const double iterations = static_cast<double>(state.iterations());
        state.counters[name_ + "_ms"] = 1000.0 * reference_ / iterations;
        state.counters["ratio_to_" + name_] = ours_ / reference_;
        state.counters[name_ + "_runs_per_timing"] = referenceRuns;
    }

    // Ours where no reference does the same job.
    template <class Ours>
    static void timeAlone(benchmark::State& state, Ours ours)
    {
        for (auto _ : state)
            state.SetIterationTime(timed(ours, 1));
    }

private:
    // Settled: two runs in a row within this fraction of each other.
    static constexpr double settledSpread = 0.05;
    static constexpr int mostSettlingRuns = 12;
    // Warming stops after this long whether settled or not (a side of seconds settles in two runs).
    static constexpr double mostSettlingSeconds = 6.0;
    // A timing lasts at least this long.
    static constexpr double timingFloorSeconds = 0.01;

    // Runs the job until its time settles; returns how many runs make one timing.
    template <class Job>
    static int settle(Job& job)
    {
        double previous = timed(job, 1);
        double spent = previous;
        for (int k = 1; k < mostSettlingRuns && spent < mostSettlingSeconds; ++k) {
            const double seconds = timed(job, 1);
            spent += seconds;
            const bool settled = std::abs(seconds - previous) <= settledSpread * std::max(seconds, previous);
            previous = seconds;
            if (settled)
                break;
        }
        return previous >= timingFloorSeconds
                   ? 1
                   : std::min(1000, static_cast<int>(std::ceil(timingFloorSeconds / std::max(previous, 1e-7))));
    }

    // The mean time of runs runs of the job.
    template <class Job>
    static double timed(Job& job, int runs)
    {
        const auto start = std::chrono::steady_clock::now();
        for (int k = 0; k < runs; ++k)
            job();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / runs;
    }

    std::string name_;
    double ours_ = 0.0;
    double reference_ = 0.0;
};
