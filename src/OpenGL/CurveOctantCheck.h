#pragma once
// The main view's check (key 7) that the degenerate curves reach all eight octants around the
// origin.

#include "math/GPVector.h"

class DegenerateCurve;

// Counts every curve point but each curve's first one by octant (a zero coordinate counts as not
// positive) and prints "octant %d %d %d empty!!" for each empty octant, or
// "All octants occupied :)" when none is.
void checkCurveOctants(const QuonMath::GPVector<DegenerateCurve>& curves);
