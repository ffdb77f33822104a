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

TEST(Stopwatch, PrintsOneLineOfTheTimeSinceStart)
{
    QuonMath::Stopwatch watch;
    watch.start();
    constexpr auto pause = std::chrono::milliseconds(20);
    std::this_thread::sleep_for(pause);
    EXPECT_GE(watch.elapsedSeconds(), 0.02);

    ConsoleCapture capture;
    watch.printElapsed();
    const auto lines = capture.lines();
    ASSERT_EQ(lines.size(), 1u);
    // A short run prints zero hours and minutes and the seconds with two decimals.
    int hours = -1, minutes = -1, consumed = 0;
    double seconds = -1;
    ASSERT_EQ(std::sscanf(lines[0].c_str(), "%2d:%2d:%lf%n", &hours, &minutes, &seconds, &consumed), 3) << lines[0];
    EXPECT_EQ(lines[0].substr(0, 6), "00:00:");
    EXPECT_EQ(consumed, static_cast<int>(lines[0].size()));
    EXPECT_EQ(lines[0][lines[0].size() - 3], '.');
    EXPECT_GE(seconds, 0.02);
}

} // namespace
