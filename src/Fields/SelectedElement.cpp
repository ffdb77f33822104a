#include "Fields/SelectedElement.h"

BoundSurfTensorRegionElem* gSelectedElement = nullptr;
QuonMath::Vector3 lastStrokePoint;
