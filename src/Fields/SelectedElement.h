#pragma once
// The design element selected in the main view and the orientation constraint grabbed there.
// Only painted region elements are ever selected, so the selection is typed: no other kind of
// element can be taken for one. Whoever deletes a target clears what points to it.

#include "math/Vector3.h"

class BoundSurfTensorRegionElem;
class OConst;

// Null when nothing is selected; the surface field clears it on reset.
extern BoundSurfTensorRegionElem* gSelectedElement;
// The orientation constraint grabbed in the main view, or null; one of the field's curve elements' own.
extern OConst* gActiveOConst;
// The handle of the grabbed orientation constraint: 0, 1, 2 the ring about its first, second,
// third axis, 3 its point, −1 none. The constraint pick writes it; the painter highlights it.
extern int gGrabbedHandle;
// World point of the last sample added to a painted stroke.
extern QuonMath::Vector3 lastStrokePoint;
