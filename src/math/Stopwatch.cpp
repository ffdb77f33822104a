/*
 * Reads the steady clock as raw counts and turns them into milliseconds using counts per second,
 * which start sets. Differences from the start reading are reported as seconds, and printElapsed
 * writes them to the console through formatElapsed.
 */
#include "math/Stopwatch.h"

#include "gui/console/ConsoleLog.h"

#include <chrono>
#include <cstdio>

namespace QuonMath {

namespace {
using Clock = std::chrono::steady_clock;

double clockCounts()
{
    return static_cast<double>(Clock::now().time_since_epoch().count());
}
} // namespace

void Stopwatch::start()
{
    // Counts per second are the inverse of the clock period: a period of 1/1e9 s gives 1e9, so
    // 1000/frequency turns counts into milliseconds.
    frequency = static_cast<double>(Clock::period::den) / static_cast<double>(Clock::period::num);
    startMs = clockCounts() * (1000.0 / frequency);
}

double Stopwatch::elapsedSeconds() const
{
    return (clockCounts() * (1000.0 / frequency) - startMs) * 0.001;
}

void Stopwatch::printElapsed() const
{
    consolePrintLine("%s", formatElapsed(elapsedSeconds()).c_str());
}

std::string formatElapsed(double seconds)
{
    const int wholeSeconds = static_cast<int>(seconds);
    const int minutes = wholeSeconds / 60;
    const int hours = minutes / 60;
    char text[64];
    std::snprintf(text, sizeof text, "%02d:%02d:%02.2f", hours, minutes - 60 * hours, seconds - 60.0 * minutes);
    return text;
}

} // namespace QuonMath
