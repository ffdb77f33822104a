/*
 * Renders a ValueSpan as "[low, high]" with %g, e.g. "[0, 0.5]".
 */
#include "Fields/DesignLimits.h"

#include <cstdio>

std::string ValueSpan::text() const
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "[%g, %g]", low, high);
    return buffer;
}
