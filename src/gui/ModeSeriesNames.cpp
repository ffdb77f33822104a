/*
 * Formats the numeric pieces of series file names with printf formats into fixed buffers, and
 * replaces "." and "-" where the name calls for it.
 */
#include "gui/ModeSeriesNames.h"

#include "math/Constants.h"

#include <algorithm>
#include <cstdio>

namespace {

std::string formatted(const char* format, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// Names carry no "." or "-": they become "p" and "n".
std::string spelled(std::string text)
{
    std::replace(text.begin(), text.end(), '.', 'p');
    std::replace(text.begin(), text.end(), '-', 'n');
    return text;
}

} // namespace

std::string seriesStepText(int step)
{
    char text[32];
    std::snprintf(text, sizeof text, "%02d_", step);
    return text;
}

std::string seriesModeText(double mode)
{
    return "m" + spelled(formatted("%.4f", mode));
}

std::string seriesLevelText(double level)
{
    return "_cts" + formatted("%.3e", level);
}

std::string seriesAngleText(double theta)
{
    // spelled runs over the whole text, so a negative angle starts with "n": −π/4 gives
    // "n0p25PI_interpolated".
    return spelled(formatted("%g", theta / QuonMath::pi) + "PI_interpolated");
}
