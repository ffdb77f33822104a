#pragma once
// The loaded mode of the benchmarks: busy processes that keep the cores occupied while a
// benchmark runs, as a browser or a compiler would on a desktop. They are started by the
// benchmark itself and stopped (killed and reaped) when the scope ends; each also dies with the
// benchmark should it end early. Each is a shell loop of its own, started by exec right after
// vfork: a plain forked copy of the benchmark would share its pages copy-on-write, and every
// first write of the measured work to memory it held before the fork would then copy a page
// and interrupt every core the benchmark runs on, which no browser or compiler makes it do.

#include "support/ThreadCount.h"

#include <benchmark/benchmark.h>

#include <csignal>
#include <cstdlib>
#include <vector>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

class BackgroundLoad {
public:
    // Starts count spinning processes.
    explicit BackgroundLoad(int count)
    {
        for (int k = 0; k < count; ++k) {
            const pid_t pid = startSpinner();
            if (pid > 0)
                spinners_.push_back(pid);
        }
    }
    ~BackgroundLoad()
    {
        for (const pid_t pid : spinners_)
            kill(pid, SIGKILL);
        for (const pid_t pid : spinners_)
            waitpid(pid, nullptr, 0);
    }
    BackgroundLoad(const BackgroundLoad&) = delete;
    BackgroundLoad& operator=(const BackgroundLoad&) = delete;

private:
    // Its own function, so that no variable of the caller lives across vfork.
    static pid_t startSpinner()
    {
        const pid_t pid = vfork();
        if (pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            execl("/bin/sh", "sh", "-c", "while :; do :; done", static_cast<char*>(nullptr));
            _exit(127);
        }
        return pid;
    }

    std::vector<pid_t> spinners_;
};

namespace bench_load {

// A benchmark's thread count from its argument: 0 means all.
inline int threadsOf(int64_t argument)
{
    return argument > 0 ? static_cast<int>(argument) : availableThreads();
}

// One spinning process per core for a loaded run (argument 1), none for a quiet one (0); the
// run's counters say which, with the load average when it ends.
inline int spinnersOf(int64_t argument)
{
    return argument != 0 ? availableThreads() : 0;
}

inline void reportLoad(benchmark::State& state, int64_t argument)
{
    double average[1] = {0.0};
    getloadavg(average, 1);
    state.counters["loaded"] = argument != 0 ? 1.0 : 0.0;
    state.counters["load1"] = average[0];
}

// The thread limit (argument 0: threads, 0 for all) and the spinning processes (argument 1) of a
// run, held while it lasts: a run beside a reference holds them for both.
struct RunConditions {
    int threads;
    ThreadCount count;
    BackgroundLoad load;

    explicit RunConditions(const benchmark::State& state)
        : threads(threadsOf(state.range(0))), count(threads), load(spinnersOf(state.range(1)))
    {
    }
    void report(benchmark::State& state) const
    {
        reportLoad(state, state.range(1));
        state.counters["threads"] = threads;
    }
};

// One thread and all, each quiet and loaded.
inline void oneAndAllThreadsQuietAndLoaded(benchmark::internal::Benchmark* b)
{
    b->ArgsProduct({{1, 0}, {0, 1}})->ArgNames({"threads", "loaded"});
}

} // namespace bench_load
