#pragma once
// What a long job on a worker thread shares with the thread that shows its progress: the stage it
// is in and the request to stop (the progress dialog's Cancel). The job checks for the request
// between its stages and gives up there; whatever it made by then is discarded by its caller.

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace QuonMath {

class WorkStatus {
public:
    // Worker: the stage now starting, a text with static storage ("connecting"); false when a stop
    // was requested, so the job returns instead of starting the stage. Where every stage is to be
    // shown, it waits until it was (or a stop was requested).
    bool enter(const char* stage)
    {
        current.store(stage, std::memory_order_relaxed);
        const int number = entered.fetch_add(1) + 1;
        if (everyStage) {
            std::unique_lock<std::mutex> lock(mutex);
            shownChanged.wait(lock, [&] { return shown >= number || stopRequested(); });
        }
        return !stopRequested();
    }
    // The stage last entered, empty before the first.
    const char* stage() const { return current.load(std::memory_order_relaxed); }

    // Before the work starts: every stage it enters waits until the thread showing its progress
    // has shown it (a test answers the progress dialog at each stage, whatever the work's speed).
    void showEveryStage() { everyStage = true; }
    bool everyStageShown() const { return everyStage; }
    // The stages entered so far; the stage() read after this is the last of them or a later one.
    int stagesEntered() const { return entered.load(); }
    // The thread showing the progress has shown the first count stages: their work goes on.
    void stagesShown(int count)
    {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            shown = count;
        }
        shownChanged.notify_all();
    }

    // Worker: steps done of the total the caller announced (a smoothing's iterations); false when
    // a stop was requested.
    bool step(int done)
    {
        steps.store(done, std::memory_order_relaxed);
        return !stopRequested();
    }
    int stepsDone() const { return steps.load(std::memory_order_relaxed); }

    void requestStop()
    {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            stop.store(true, std::memory_order_relaxed);
        }
        shownChanged.notify_all();
    }
    bool stopRequested() const { return stop.load(std::memory_order_relaxed); }

private:
    std::atomic<const char*> current{""};
    std::atomic<int> steps{0};
    std::atomic<bool> stop{false};
    std::atomic<int> entered{0};
    bool everyStage = false;
    // The stages shown, and the wait of a stage to be.
    std::mutex mutex;
    std::condition_variable shownChanged;
    int shown = 0;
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
