#include "Fields/SelectedElement.h"

BoundSurfTensorRegionElem* gSelectedElement = nullptr;
