#pragma once
// What a long job on a worker thread shares with the thread that shows its progress: the stage it
// is in and the request to stop (the progress dialog's Cancel). The job checks for the request
// between its stages and gives up there; whatever it made by then is discarded by its caller.

#include <atomic>
#include <functional>

namespace QuonMath {

class WorkStatus {
public:
    // Worker: the stage now starting, a text with static storage ("connecting"); false when a stop
    // was requested, so the job returns instead of starting the stage.
    bool enter(const char* stage)
    {
        current.store(stage, std::memory_order_relaxed);
        return !stopRequested();
    }
    // The stage last entered, empty before the first.
    const char* stage() const { return current.load(std::memory_order_relaxed); }

    // Worker: steps done of the total the caller announced (a smoothing's iterations); false when
    // a stop was requested.
    bool step(int done)
    {
        steps.store(done, std::memory_order_relaxed);
        return !stopRequested();
    }
    int stepsDone() const { return steps.load(std::memory_order_relaxed); }

    void requestStop() { stop.store(true, std::memory_order_relaxed); }
    bool stopRequested() const { return stop.load(std::memory_order_relaxed); }

private:
    std::atomic<const char*> current{""};
    std::atomic<int> steps{0};
    std::atomic<bool> stop{false};
};

// For jobs that run with or without a status: true when there is none.
inline bool enterStage(WorkStatus* status, const char* stage)
{
    return !status || status->enter(stage);
}

// Runs a long job that touches no GL for the model: the program installs one that runs it on a
// worker thread under its progress dialog titled title (a bar of steps when steps > 0, Cancel when
// cancellable) and returns false after a Cancel.
using LongWork =
    std::function<bool(const char* title, const std::function<void(WorkStatus&)>& work, int steps, bool cancellable)>;

// The job through longWork, or on this thread when none is installed (a model without a program).
inline bool runLongWork(const LongWork& longWork, const char* title, const std::function<void(WorkStatus&)>& work,
                        int steps = 0, bool cancellable = false)
{
    if (longWork)
        return longWork(title, work, steps, cancellable);
    WorkStatus status;
    work(status);
    return true;
}

} // namespace QuonMath
