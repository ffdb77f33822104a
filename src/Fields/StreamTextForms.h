#pragma once
// Shared pieces of the polyline text forms that the element files embed.

#include <istream>

// Program-wide: when true, the polyline and curve-element writers put a type label before each
// record and the readers expect one. Off by default; the application turns it on at start-up.
extern bool gStreamTextLabels;

// Skips one label without comparing it: a whitespace-delimited word of at most width − 1
// characters, so a label written directly before a value is split from it by its width.
void skipTextLabel(std::istream& in, int width);
