/*
 * Storage for the selection globals; each starts empty, the handle at −1.
 */
#include "Fields/SelectedElement.h"

BoundSurfTensorRegionElem* gSelectedElement = nullptr;
QuonMath::Vector3 lastStrokePoint;
OConst* gActiveOConst = nullptr;
int gGrabbedHandle = -1;
