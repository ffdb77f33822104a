#pragma once
// A thread's own time: the steady clock less the time the thread waited for a core (the kernel's
// run delay, /proc/self/task/<tid>/schedstat). A thread held by its own work or waits sees it
// advance as the steady clock does; one kept off the cores by other processes' load does not, so
// a gap measured on it has the same length on a quiet machine and a loaded one. Where the kernel
// keeps no such figure, it is the steady clock.

#include <chrono>
#include <fstream>
#include <string>
#include <sys/syscall.h>
#include <unistd.h>

class OwnTimeClock {
public:
    using Clock = std::chrono::steady_clock;

    // The calling thread's; readable from any thread.
    OwnTimeClock() : schedstat("/proc/self/task/" + std::to_string(::syscall(SYS_gettid)) + "/schedstat") {}

    Clock::time_point operator()() const
    {
        // The delay first: one that grows meanwhile only makes this reading a little late.
        const std::chrono::nanoseconds delay = runDelay();
        return Clock::now() - std::chrono::duration_cast<Clock::duration>(delay);
    }

    // The thread's time waiting for a core so far; zero where the kernel does not tell it.
    std::chrono::nanoseconds runDelay() const
    {
        std::ifstream in(schedstat);
        long long running = 0, waiting = 0;
        if (!(in >> running >> waiting))
            return std::chrono::nanoseconds(0);
        return std::chrono::nanoseconds(waiting);
    }

private:
    std::string schedstat;
};
