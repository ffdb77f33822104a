#pragma once
// Which editing operation a press, release or drag in the main view reaches: decided at every
// event from the field's design workflow (0 Design, 1 Editing, 2 Linear Field Design), the scene's
// edit target (2 the boundary-surface field, 3 the volume) and its sketch tool (0 "Volume Sketch",
// 1 "Surface Paint", 2 "Eraser").

enum class EditOperation { none, linearFieldDesign, surfaceElement, surfacePaint, volumeSketch, eraser };

EditOperation pressOperation(int designWorkflow, int editTarget, int sketchTool);
// As pressOperation, except that Linear Field Design takes no drags.
EditOperation dragOperation(int designWorkflow, int editTarget, int sketchTool);
