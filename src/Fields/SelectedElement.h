#pragma once
// The design element selected in the main view. Only painted region elements are ever selected,
// so the selection is typed: no other kind of element can be taken for one.

#include "math/Vector3.h"

class BoundSurfTensorRegionElem;

// Null when nothing is selected; the surface field clears it on reset.
extern BoundSurfTensorRegionElem* gSelectedElement;
// World point of the last sample added to a painted stroke.
extern QuonMath::Vector3 lastStrokePoint;
