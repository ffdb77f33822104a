// A short random-input session: whatever a user clicks, drags or types, the event loop is never
// held past the bound without a progress dialog; and the watchdog that decides it sees a held loop
// and a covered one, on a clock that other processes' load does not move.
#include "gui/RandomInputSession.h"

#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// What a user takes for a hang: the work this session runs without a dialog (a handler, a frame)
// takes seconds at most of the GUI thread's own time, in a sanitized build too. Gaps over the
// session's 2 s are printed as findings, not failures: their length follows the build's speed.
constexpr double uncoveredBoundSeconds = 20.0;

} // namespace

TEST_F(RandomInputSession, NoHandlerHoldsTheLoopWithoutProgress)
{
    SessionSettings settings;
    settings.seed = 90;
    settings.actions = 200;
    settings.files = dataFiles(1 << 20);
    settings.gapBoundSeconds = 2.0;
    settings.snapshotSize = 64;
    const SessionReport report = runSession(settings);
    EXPECT_EQ(report.actions, settings.actions);
    for (const EventLoopWatchdog::Gap& gap : report.gaps)
        EXPECT_LE(gap.uncoveredSeconds, uncoveredBoundSeconds)
            << "the loop was held " << gap.seconds << " s without progress from \"" << gap.firstAction << "\" to \""
            << gap.lastAction << "\"";
    std::printf("%d actions in %.0f s; the longest gap %.2f s (%.2f s without progress) at \"%s\"\n", report.actions,
                report.seconds, report.longest.seconds, report.longest.uncoveredSeconds,
                report.longest.firstAction.c_str());
}

// A loop held well past the bound is one gap named by the action that held it; held as long with
// a progress dialog moving, the same gap is covered. The watchdog reads a clock that only the test
// moves, and the hold starts once a ping sent under the action waits for its answer: the gap and
// its action follow from that order, however the threads are scheduled.
TEST_F(ProgramTest, WatchdogSeesAHeldLoopAndItsProgress)
{
    constexpr double bound = 0.5;
    constexpr int holdSteps = 15;
    constexpr auto step = std::chrono::milliseconds(100);
    const struct {
        const char* action;
        bool progress;
    } cases[] = {{"held", false}, {"held with progress", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        std::atomic<EventLoopWatchdog::Clock::rep> ticks{std::chrono::nanoseconds(std::chrono::hours(1)).count()};
        const auto now = [&ticks] {
            return EventLoopWatchdog::Clock::time_point(EventLoopWatchdog::Clock::duration(ticks));
        };
        EventLoopWatchdog watchdog(bound, 0.0, nullptr, now);
        watchdog.startAction(c.action);
        // Pings noted before the action are answered here; the loop is held from the first that
        // noted it, before it is answered.
        ASSERT_TRUE(pumpUntil([&] { return watchdog.pendingPingAction() == std::string(c.action); }));
        for (int i = 0; i < holdSteps; ++i) {
            ticks += EventLoopWatchdog::Clock::duration(step).count();
            if (c.progress)
                watchdog.progressShown();
        }
        watchdog.startAction("after");
        ASSERT_TRUE(pumpUntil([&] { return !watchdog.gaps().empty(); }));
        const std::vector<EventLoopWatchdog::Gap> gaps = watchdog.gaps();
        ASSERT_EQ(gaps.size(), 1u);
        EXPECT_EQ(gaps[0].firstAction, c.action);
        EXPECT_EQ(gaps[0].lastAction, "after");
        const double held = std::chrono::duration<double>(holdSteps * step).count();
        EXPECT_DOUBLE_EQ(gaps[0].seconds, held);
        if (c.progress)
            EXPECT_LT(gaps[0].uncoveredSeconds, bound);
        else
            EXPECT_DOUBLE_EQ(gaps[0].uncoveredSeconds, held);
    }
}

// Two threads spinning on one core take turns: each waits for the core while the other runs. The
// time one of them waited is not in its own time, which therefore advances less than the steady
// clock over the same stretch, however busy the rest of the machine is.
TEST(OwnTimeClock, LeavesOutTheTimeAThreadWaitedForACore)
{
    if (!std::ifstream("/proc/thread-self/schedstat"))
        GTEST_SKIP() << "this kernel does not tell a thread's run delay";
    cpu_set_t ours;
    ASSERT_EQ(pthread_getaffinity_np(pthread_self(), sizeof ours, &ours), 0);
    int core = 0;
    while (!CPU_ISSET(core, &ours))
        ++core;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(core, &one);
    std::atomic<bool> measured{false};
    std::atomic<bool> rivalOnCore{false};
    int rivalPinned = -1;
    std::thread rival([&] {
        rivalPinned = pthread_setaffinity_np(pthread_self(), sizeof one, &one);
        rivalOnCore = true;
        while (!measured)
            ;
    });
    int spinnerPinned = -1;
    std::chrono::nanoseconds ownElapsed{}, steadyElapsed{}, waited{};
    std::thread spinner([&] {
        spinnerPinned = pthread_setaffinity_np(pthread_self(), sizeof one, &one);
        while (!rivalOnCore)
            ;
        const OwnTimeClock own;
        const std::chrono::nanoseconds delayBefore = own.runDelay();
        const auto ownStart = own();
        const auto steadyStart = OwnTimeClock::Clock::now();
        // Spins until it has waited for the core, as it must while the rival runs; the minute is
        // only there so a clock that never tells a wait fails below instead of hanging.
        while (own.runDelay() == delayBefore && OwnTimeClock::Clock::now() - steadyStart < std::chrono::minutes(1))
            ;
        // The steady stretch lies within the own one: without the wait left out, it is the shorter.
        steadyElapsed = OwnTimeClock::Clock::now() - steadyStart;
        ownElapsed = own() - ownStart;
        waited = own.runDelay() - delayBefore;
        measured = true;
    });
    spinner.join();
    rival.join();
    ASSERT_EQ(rivalPinned, 0);
    ASSERT_EQ(spinnerPinned, 0);
    EXPECT_GT(waited.count(), 0);
    EXPECT_LT(ownElapsed, steadyElapsed);
}
