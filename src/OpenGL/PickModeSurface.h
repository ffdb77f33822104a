#pragma once
// The pick of a point on the mode surfaces along a ray: it reads the field's picks, mode surfaces
// and switches, so it runs on those parts without a scene or the whole field.

#include "Fields/DisplaySwitches.h"
#include "Fields/FieldPicks.h"
#include "Fields/ModeSurfaceState.h"
#include "math/Vector3.h"

// p mapped into the unit ball, as the main view's ball view draws space.
QuonMath::Vector3 ballMapped(const QuonMath::Vector3& p);

// The nearest point in front of origin along the unit direction on the first mode tracer's
// triangles (midPointState 1) or, with a two-surface switch, the second's (0), into pickedPoint,
// with a console line per nearer hit. midPointState is −1 when nothing is hit, picking from the
// mode surface is off or there is no tracer; pickedPoint then stays. ballView tests the triangles
// mapped into the unit ball.
void pickModeSurface(FieldPicks& picks, const ModeSurfaceState& surfaces, const DisplaySwitches& switches,
                     const QuonMath::Vector3& origin, const QuonMath::Vector3& direction, bool ballView);
