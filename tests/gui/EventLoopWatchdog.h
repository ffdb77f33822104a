#pragma once
// Pings the toolkit's event loop from a thread of its own, as a window manager pings a window, and
// keeps every gap in the answers over a bound with the actions that ran meanwhile and the longest
// stretch of it in which no progress dialog moved either: a user waiting that long saw a frozen
// window. The GUI thread names each action before it runs it and reports every update of a
// progress dialog (the harness's progressFunction).

#include <wx/app.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class EventLoopWatchdog {
public:
    using Clock = std::chrono::steady_clock;

    struct Gap {
        // The action running when the loop stopped answering, and the one it answered after.
        std::string firstAction;
        std::string lastAction;
        double seconds = 0.0;
        // The longest stretch of the gap without a progress update.
        double uncoveredSeconds = 0.0;
    };

    // Gaps up to boundSeconds are not kept. A gap still open after stuckSeconds is reported once
    // through stuck (on the watchdog's thread, while the GUI thread is held: a backtrace can be
    // taken); 0 never. now tells the time of pings, answers and progress: a test's own clock
    // makes every length follow from the order of events, not from how the threads ran.
    EventLoopWatchdog(double boundSeconds, double stuckSeconds = 0.0, std::function<void(const Gap&)> stuck = nullptr,
                      std::function<Clock::time_point()> now = Clock::now)
        : state(std::make_shared<State>(boundSeconds, std::move(now))), stuckSeconds(stuckSeconds),
          stuck(std::move(stuck)), thread([this] { watch(); })
    {
    }

    ~EventLoopWatchdog()
    {
        {
            const std::lock_guard<std::mutex> lock(state->mutex);
            stopping = true;
        }
        wake.notify_all();
        thread.join();
    }

    EventLoopWatchdog(const EventLoopWatchdog&) = delete;
    EventLoopWatchdog& operator=(const EventLoopWatchdog&) = delete;

    // GUI thread: the action about to run.
    void startAction(std::string description)
    {
        const std::lock_guard<std::mutex> lock(state->mutex);
        state->action = std::move(description);
    }

    // GUI thread: a progress dialog was shown or updated.
    void progressShown()
    {
        const std::lock_guard<std::mutex> lock(state->mutex);
        state->lastProgress = state->now();
    }

    // The action noted by the ping the loop has not answered yet; none while no ping waits.
    std::optional<std::string> pendingPingAction() const
    {
        const std::lock_guard<std::mutex> lock(state->mutex);
        if (!state->pending)
            return std::nullopt;
        return state->actionAtPing;
    }

    // The gaps over the bound that have ended.
    std::vector<Gap> gaps() const
    {
        const std::lock_guard<std::mutex> lock(state->mutex);
        return state->gaps;
    }

    // The longest answer time seen, over the bound or not, with its actions.
    Gap longest() const
    {
        const std::lock_guard<std::mutex> lock(state->mutex);
        return state->longest;
    }

private:
    // Shared with the queued pings, which may be handled after the watchdog is gone.
    struct State {
        State(double bound, std::function<Clock::time_point()> now) : bound(bound), now(std::move(now)) {}

        const double bound;
        const std::function<Clock::time_point()> now;
        std::mutex mutex;
        std::string action = "(start)";
        bool pending = false;
        Clock::time_point pingSent;
        Clock::time_point lastProgress;
        std::string actionAtPing;
        double uncovered = 0.0;
        std::vector<Gap> gaps;
        Gap longest;

        // Under the mutex: the ping's gap so far without an answer or a progress update.
        double uncoveredUntil(Clock::time_point now) const { return seconds(now - std::max(pingSent, lastProgress)); }

        // GUI thread: the event loop handled the ping.
        void answer()
        {
            const std::lock_guard<std::mutex> lock(mutex);
            if (!pending)
                return;
            pending = false;
            const Clock::time_point answered = now();
            const Gap gap{actionAtPing, action, seconds(answered - pingSent),
                          std::max(uncovered, uncoveredUntil(answered))};
            if (gap.seconds > longest.seconds)
                longest = gap;
            if (gap.seconds > bound)
                gaps.push_back(gap);
        }
    };

    static double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

    void watch()
    {
        // Often enough that a gap's length is known to a twentieth of a second.
        constexpr std::chrono::milliseconds interval(50);
        bool stuckReported = false;
        std::unique_lock<std::mutex> lock(state->mutex);
        while (!stopping) {
            const Clock::time_point now = state->now();
            if (!state->pending) {
                state->pending = true;
                state->pingSent = now;
                state->actionAtPing = state->action;
                state->uncovered = 0.0;
                stuckReported = false;
                const std::shared_ptr<State> shared = state;
                wxTheApp->CallAfter([shared] { shared->answer(); });
            } else {
                state->uncovered = std::max(state->uncovered, state->uncoveredUntil(now));
                const double open = seconds(now - state->pingSent);
                if (stuck && stuckSeconds > 0.0 && open > stuckSeconds && !stuckReported) {
                    stuckReported = true;
                    const Gap gap{state->actionAtPing, state->action, open, state->uncovered};
                    lock.unlock();
                    stuck(gap);
                    lock.lock();
                }
            }
            wake.wait_for(lock, interval, [this] { return stopping; });
        }
    }

    std::shared_ptr<State> state;
    double stuckSeconds;
    std::function<void(const Gap&)> stuck;
    bool stopping = false;
    std::condition_variable wake;
    std::thread thread;
};
