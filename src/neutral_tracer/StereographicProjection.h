#pragma once
// The stereographic projection between the sphere of directions and the plane that both surface
// extractions triangulate in: from the pole (0, 0, 1) onto z = 0, the second coordinate negated.

#include "math/Vector2.h"
#include "math/Vector3.h"

// (x, y, z) ↦ (x/(1 − z), −y/(1 − z)); the pole itself gives non-finite coordinates.
QuonMath::Vector2 stereographic_project(const QuonMath::Vector3& p);

// The inverse: (u, v) ↦ (2u, −2v, u² + v² − 1)/(u² + v² + 1), a unit vector.
QuonMath::Vector3 inverse_stereographic(double u, double v);
