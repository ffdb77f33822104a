// Mouse editing in the main view: the dispatch of presses, releases and drags, and the press of
// Linear Field Design.
#include "OpenGL/Scene.h"

#include "Fields/DegenerateCurvesState.h"
#include "Fields/DegeneratePoint.h"
#include "Fields/TensorField3D.h"
#include "OpenGL/MouseDispatch.h"
#include "ShapeObjects/TetMesh.h"
#include "ShapeObjects/Triangle.h"
#include "gui/console/ConsoleLog.h"

#include <algorithm>

// Returns true when the started edit wants the drags that follow. Each operation's press handler
// also receives the release, with pressed zero, and the pointer position is stored only on a
// press.
bool Scene::onMousePress(int x, int y, int pressed)
{
    // Viewport coordinates with y flipped to grow upward: in a 600-pixel window with zero offsets,
    // a press at y = 100 gives vy = 500.
    const int vx = x - viewportOffsetX, vy = windowHeight - viewportOffsetY - y;
    bool wantsDrags = false;
    // The handler is chosen from the workflow, the design dimension and the interaction mode; any
    // other operation leaves wantsDrags false.
    switch (pressOperation(field->designWorkflow, designDimension, interactionMode)) {
    case EditOperation::linearFieldDesign: wantsDrags = pressLinearFieldDesign(vx, vy, pressed); break;
    case EditOperation::surfaceElement: wantsDrags = pressSurfaceElement(vx, vy, pressed); break;
    case EditOperation::surfacePaint: wantsDrags = pressSurfacePaint(vx, vy, pressed); break;
    case EditOperation::volumeSketch: wantsDrags = pressVolumeSketch(vx, vy, pressed); break;
    case EditOperation::eraser: wantsDrags = pressEraser(vx, vy, pressed); break;
    default: break;
    }
    if (pressed)
        setPointerPosition(x, y);
    return wantsDrags;
}

void Scene::onMouseDrag(int x, int y)
{
    const int vx = x - viewportOffsetX, vy = windowHeight - viewportOffsetY - y;
    // Linear Field Design has no case in this drag switch.
    switch (dragOperation(field->designWorkflow, designDimension, interactionMode)) {
    case EditOperation::surfaceElement: dragSurfaceElement(vx, vy); break;
    case EditOperation::surfacePaint: dragSurfacePaint(vx, vy); break;
    case EditOperation::volumeSketch: dragVolumeSketch(vx, vy); break;
    case EditOperation::eraser: dragEraser(vx, vy); break;
    default: break;
    }
    // Unlike a press, every drag stores the pointer position.
    setPointerPosition(x, y);
}

void Scene::resetElementTransform()
{
    // Identity 4×4: a stride of 5 walks the diagonal, indices 0, 5, 10 and 15.
    std::fill(elementTransform, elementTransform + 16, 0.0f);
    for (int i = 0; i < 4; ++i)
        elementTransform[5 * i] = 1.0f;
    field->planeOffset = 0.0;
    field->curvePlaneRotation = QuonMath::Matrix33::identity();
    // Recomputes the picked curve plane from the reset offset and rotation.
    field->updatePickedCurvePlane(field->linCoeffs);
}

bool Scene::pressLinearFieldDesign(int vx, int vy, int pressed)
{
    TensorField3D& f = *field;
    // The release ends a slider drag: it marks layer 3 stale, drops the selection and redraws, and
    // never asks for drags.
    if (!pressed) {
        if (f.selectedSlider) {
            if (painter)
                painter->layerDirty[3] = true;
            f.selectedSlider = nullptr;
            redraw();
        }
        return false;
    }
    // Brings the linear field up to date before anything is picked against it.
    updateLinearField();
    double t;
    const Triangle* face = intersectionPicker->pickTriangle(vx, vy, t);
    // An intersection face counts only while the intersection tetrahedron is shown, and then it
    // ends the press.
    if (tetMesh->showIntersectionTet && face) {
        f.pickedIntersectionFace = face->index;
        return false;
    }
    f.pickedIntersectionFace = -1;
    int part;
    // The knobs stand where the sliders of the current coefficients put them.
    f.ensureBasisAnalysis();
    // A hit on a slider knob starts a drag of that slider part, so the press returns true.
    if (ModeSlider* slider = rayPicker->pickModeSlider(vx, vy, f, part, t)) {
        f.selectedSlider = slider;
        f.selectedSliderPart = part;
        return true;
    }
    // Holds a point the picker may create; it is moved into the field together with the pick.
    std::unique_ptr<DegeneratePoint> made;
    if (DegeneratePoint* point =
            rayPicker->pickDegeneratePoint(vx, vy, *f.degenerateCurves().degenCurveTracer, f, t, zoom, made)) {
        f.setPickedDegeneratePoint(f.linCoeffs, point, std::move(made));
        f.updatePickedCurvePlane(f.linCoeffs);
        const QuonMath::Vector3& p = f.pickedDegeneratePoint->position;
        consoleStatus("Picked the degenerate point at (%.4f, %.4f, %.4f)", p.x, p.y, p.z);
    }
    // Picking a degenerate point, or nothing, does not ask for drags.
    return false;
}
