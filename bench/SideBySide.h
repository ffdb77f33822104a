#pragma once
// Ours and a reference doing the same job, timed in turn in every iteration, so that whatever
// else the machine does slows both alike. The iteration's time is ours (the benchmark uses manual
// time); the counters give the reference's mean time and our ratio to it.

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

class SideBySide {
public:
    // The reference's name in the counters: "<name>_ms" and "ratio_to_<name>".
    explicit SideBySide(std::string name) : name_(std::move(name)) {}

    template <class Ours, class Reference>
    void run(benchmark::State& state, Ours ours, Reference reference)
    {
        for (auto _ : state) {
            const double seconds = timed(ours);
            state.SetIterationTime(seconds);
            ours_ += seconds;
            reference_ += timed(reference);
        }
        const double iterations = static_cast<double>(state.iterations());
        state.counters[name_ + "_ms"] = 1000.0 * reference_ / iterations;
        state.counters["ratio_to_" + name_] = ours_ / reference_;
    }

    // Ours where no reference does the same job.
    template <class Ours>
    static void timeAlone(benchmark::State& state, Ours ours)
    {
        for (auto _ : state)
            state.SetIterationTime(timed(ours));
    }

private:
    template <class Job>
    static double timed(Job& job)
    {
        const auto start = std::chrono::steady_clock::now();
        job();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

    std::string name_;
    double ours_ = 0.0;
    double reference_ = 0.0;
};
