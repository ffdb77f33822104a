#include "Fields/PanelTextValues.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

double PanelTextValues::parseDouble(const std::string& text)
{
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || !std::isfinite(value))
        return 0.0;
    while (std::isspace(static_cast<unsigned char>(*end)))
        ++end;
    return *end == '\0' ? value : 0.0;
}
