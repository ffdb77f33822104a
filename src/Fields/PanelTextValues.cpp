/*
 * Turns the panels' text fields into numbers, and the sphere field's value into a clamped level
 * and that level's sampling count.
 */
#include "Fields/PanelTextValues.h"

#include "gui/console/ConsoleLog.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

double PanelTextValues::parseDouble(const std::string& text)
{
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // No digits read, or an infinite or NaN result such as "inf" or an overflowing exponent, gives
    // 0.
    if (end == text.c_str() || !std::isfinite(value))
        return 0.0;
    while (std::isspace(static_cast<unsigned char>(*end)))
        ++end;
    // Only trailing blanks may follow the number, so "2x" reads as 0.
    return *end == '\0' ? value : 0.0;
}

int PanelTextValues::sphereLevel(double value)
{
    const int level = static_cast<int>(std::clamp(value, 0.0, double(maxSphereLevel)));
    // The line is printed only when the clamp changes the integer part: 7.9 gives 7 silently,
    // while 8 prints and gives 7.
    if (value <= -1.0 || value >= maxSphereLevel + 1.0)
        consolePrintLine("Sphere level %g is outside 0..%d; %d is used", value, maxSphereLevel, level);
    return level;
}

int PanelTextValues::samplingCount(int level)
{
    // Level 4 gives 9 << 2 = 36, level 1 gives 9 >> 1 = 4, and level 0 gives 2.
    return level >= 2 ? 9 << (level - 2) : 9 >> (2 - level);
}
