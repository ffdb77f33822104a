#pragma once
// The linear field the program loads at start-up ("10.lintens3d"). The field's own initial
// coefficients vanish at the origin; these do not, and T0 lies outside the span of TX, TY, TZ
// (a cone case), so the mode and neutral surfaces cross the reference tetrahedron.

#include "math/LinearCoefficients.h"

inline constexpr QuonMath::LinearCoefficients defaultLinearCoefficients = {
    {2.0, -1.0, -1.0, 0.5, 0.0, 0.5, -1.0, 0.0, 1.0, 0.0, 0.0, 0.3, -1.0, 2.0, -1.0, 0.0, 0.5, 1.0, 0.0, 0.0}};
