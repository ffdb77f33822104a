/*
 * Chooses the operation anew at each mouse event. Workflow 2 sends every press to linear field
 * design and ignores every drag; otherwise the sketch tool decides, and target 2 changes or drops
 * the sketch and eraser operations.
 */
#include "OpenGL/MouseDispatch.h"

EditOperation pressOperation(int designWorkflow, int editTarget, int sketchTool)
{
    if (designWorkflow == 2)
        return EditOperation::linearFieldDesign;
    switch (sketchTool) {
    case 0: return editTarget == 2 ? EditOperation::surfaceElement : EditOperation::volumeSketch;
    case 1: return EditOperation::surfacePaint;
    case 2: return editTarget == 2 ? EditOperation::none : EditOperation::eraser;
    default: return EditOperation::none;
    }
}

EditOperation dragOperation(int designWorkflow, int editTarget, int sketchTool)
{
    return designWorkflow == 2 ? EditOperation::none : pressOperation(designWorkflow, editTarget, sketchTool);
}
