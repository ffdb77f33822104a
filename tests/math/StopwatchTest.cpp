#include "math/Stopwatch.h"

#include "support/ConsoleCapture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <regex>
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
    EXPECT_TRUE(std::regex_match(lines[0], std::regex(R"(00:00:\d+\.\d\d)"))) << lines[0];
}

} // namespace
