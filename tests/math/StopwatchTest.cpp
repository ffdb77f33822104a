#include "math/Stopwatch.h"

#include "support/ConsoleCapture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <thread>

namespace {

struct ElapsedCase {
    double seconds;
    const char* text;
};

TEST(Stopwatch, ElapsedTimeText)
{
    const ElapsedCase cases[] = {
        {3725.5, "01:02:5.50"},
        {0.0, "00:00:0.00"},
        {45.5, "00:00:45.50"},
        {600.25, "00:10:0.25"},
        // Hours are not reduced modulo 24.
        {90061.25, "25:01:1.25"},
    };
    for (const ElapsedCase& c : cases)
        EXPECT_EQ(QuonMath::formatElapsed(c.seconds), c.text) << c.seconds;
}

// The line printed tells the time since the start: no less than a reading taken before it, no more
// than one taken after it (to its two decimals). Readings never go back, and a sleep counts at
// least its own length; a loaded machine only makes the times longer.
TEST(Stopwatch, PrintsOneLineOfTheTimeSinceStart)
{
    QuonMath::Stopwatch watch;
    watch.start();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const double before = watch.elapsedSeconds();
    EXPECT_GE(before, 0.02);

    ConsoleCapture capture;
    watch.printElapsed();
    const double after = watch.elapsedSeconds();
    EXPECT_GE(after, before);
    const auto lines = capture.lines();
    ASSERT_EQ(lines.size(), 1u);
    // Hours and minutes, then the seconds with two decimals.
    int hours = -1, minutes = -1, consumed = 0;
    double seconds = -1;
    ASSERT_EQ(std::sscanf(lines[0].c_str(), "%2d:%2d:%lf%n", &hours, &minutes, &seconds, &consumed), 3) << lines[0];
    EXPECT_EQ(consumed, static_cast<int>(lines[0].size()));
    EXPECT_EQ(lines[0][lines[0].size() - 3], '.');
    const double printed = 3600.0 * hours + 60.0 * minutes + seconds;
    EXPECT_GE(printed, before - 0.005) << lines[0];
    EXPECT_LE(printed, after + 0.005) << lines[0];
}

} // namespace
