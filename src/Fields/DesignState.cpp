// The design's own edits: its element lists, the grabbed constraint and the curve coordinates.
#include "Fields/DesignState.h"
#include "Fields/SelectedElement.h"

#include <algorithm>

// Null marks no grabbed constraint and −1 no grabbed handle.
void DesignState::forgetDesignSelection()
{
    gActiveOConst = nullptr;
    gGrabbedHandle = -1;
}

// A pointer not in the list is left alone, yet still stops being current; the comparison below
// uses only its address.
void DesignState::removeCurveElement(TensorCurveElem* e)
{
    const auto& items = curveElements.items;
    const auto found = std::find(items.begin(), items.end(), e);
    if (found != items.end())
        curveElements.deleteAt(static_cast<int>(found - items.begin()));
    if (currentCurveElem == e)
        currentCurveElem = nullptr;
}

// The copy is a new heap element handed to curveElements, which owns it.
void DesignState::copyCurrentCurveElem()
{
    if (currentCurveElem)
        curveElements.add(new TensorCurveElem(*currentCurveElem));
}

void DesignState::releaseCurveCoordinates()
{
    curveDistance.values = {};
    curveAngle.values = {};
    curveParam.values = {};
    curveFrameX.values = {};
    curveFrameY.values = {};
    curveFrameZ.values = {};
}
