/*
 * Holds the label switch, off at start, and the label skipper.
 */
#include "Fields/StreamTextForms.h"

#include <iomanip>
#include <string>

bool gStreamTextLabels = false;

void skipTextLabel(std::istream& in, int width)
{
    std::string label;
    in >> std::setw(width - 1) >> label;
}
