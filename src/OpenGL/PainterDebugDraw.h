#pragma once
// The painter's own debug recorder, filled by the main scene's editing code and emptied by the
// degenerate-curve tracer's users; nothing draws it.

#include "math/DebugDrawRecorder.h"

DebugDrawRecorder& painterDebugRecorder();
// Appends the point with the current colour to the current mode's lists; any other mode
// records nothing and reports "Unknown debug draw mode!".
void painterDebugAddVertex(const QuonMath::Vector3& p);
void painterDebugClear();
