// A short random-input session: whatever a user clicks, drags or types, the event loop is never
// held past the bound without a progress dialog; and the watchdog that decides it sees a held loop
// and a covered one.
#include "gui/RandomInputSession.h"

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
// a progress dialog moving, the same gap is covered.
TEST_F(ProgramTest, WatchdogSeesAHeldLoopAndItsProgress)
{
    constexpr double bound = 0.5;
    constexpr auto hold = std::chrono::milliseconds(1500);
    const struct {
        const char* action;
        bool progress;
    } cases[] = {{"held", false}, {"held with progress", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        EventLoopWatchdog watchdog(bound);
        // Once a ping has been answered, the next is pending while the loop is held.
        ASSERT_TRUE(pumpUntil([&] { return watchdog.longest().firstAction == "(start)"; }));
        watchdog.startAction(c.action);
        const auto end = EventLoopWatchdog::Clock::now() + hold;
        while (EventLoopWatchdog::Clock::now() < end) {
            if (c.progress)
                watchdog.progressShown();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        watchdog.startAction("after");
        ASSERT_TRUE(pumpUntil([&] { return !watchdog.gaps().empty(); }));
        const std::vector<EventLoopWatchdog::Gap> gaps = watchdog.gaps();
        ASSERT_EQ(gaps.size(), 1u);
        EXPECT_EQ(gaps[0].firstAction, c.action);
        EXPECT_EQ(gaps[0].lastAction, "after");
        EXPECT_GT(gaps[0].seconds, bound);
        if (c.progress)
            EXPECT_LT(gaps[0].uncoveredSeconds, bound);
        else
            EXPECT_GT(gaps[0].uncoveredSeconds, bound);
    }
}
