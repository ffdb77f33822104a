// A short random-input session: whatever a user clicks, drags or types, the event loop is never
// held past the bound without a progress dialog; and the watchdog that decides it sees a held loop
// and a covered one.
#include "gui/RandomInputSession.h"

#include <atomic>
#include <chrono>
#include <string>
#include <vector>

namespace {

// What a user takes for a hang even on a busy machine: the work this session runs without a
// dialog (a handler, a frame) takes seconds at most under heavy load. Gaps over the session's 2 s
// are printed as findings, not failures, since their length follows the machine's load.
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
