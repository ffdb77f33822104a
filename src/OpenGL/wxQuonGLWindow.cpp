/*
 * Builds and owns the main Scene and passes the base canvas's render, resize and camera hooks
 * straight to it, so Scene itself serves as the ViewCamera. Mouse input splits by scheme. In the
 * default scheme drags turn, pan and zoom, and with Control held they also move the intersection
 * tetrahedron while it is shown. In the alternative scheme presses, releases and drags go to the
 * scene's editing. viewKey maps keys to commands on the scene's TensorField3D, such as curve
 * tracing, the subdivision finder, element removal, key zoom and render timing. Each command then
 * marks painter layers dirty and redraws.
 */
#include "OpenGL/wxQuonGLWindow.h"
#include "Fields/DegenerateCurvesState.h"
#include "Fields/DegenerateTopology.h"
#include "Fields/DesignOperations.h"

#include "Fields/BoundSurfTensorField.h"
#include "Fields/DegenCurveTracer.h"
#include "Fields/DegenCurveTreeFinder.h"
#include "Fields/SelectedElement.h"
#include "Fields/TensorCurveElem.h"
#include "Fields/TensorField3D.h"
#include "OpenGL/CurveOctantCheck.h"
#include "OpenGL/Scene.h"
#include "OpenGL/wxVeroneseManifoldGLWindow.h"
#include "ShapeObjects/TetMesh.h"
#include "gui/console/ConsoleLog.h"
#include "math/WorkStatus.h"

#include <chrono>

namespace {

// The zoom delta of one key press: E zooms by -0.2 and Q by +0.2.
constexpr double keyZoomStep = 0.2;
// The number of renders whose mean time is returned.
constexpr int rendersTimed = 20;

} // namespace

wxQuonGLWindow::wxQuonGLWindow(wxWindow* parent, const wxSize& size, const wxPoint& position)
    : ViewGLCanvas(parent, windowId, size, position)
{
    const StartSize s = startSize();
    scene = std::make_unique<Scene>(this, s.side, s.side, s.width, s.height);
    panelsFollowEveryMouseEvent = true;
    coarserWhileMoving = true;
    ready = true;
}

wxQuonGLWindow::~wxQuonGLWindow()
{
    scene.reset();
}

ViewCamera& wxQuonGLWindow::camera()
{
    return *scene;
}

void wxQuonGLWindow::renderScene()
{
    scene->render();
}

void wxQuonGLWindow::resizeScene(int width, int height)
{
    scene->resize(width, height);
}

const OGLShaderPainter* wxQuonGLWindow::panelPainter() const
{
    return scene->painter.get();
}

void wxQuonGLWindow::firstFrameShown()
{
    // CallAfter queues finishStartUp on the event loop, so it runs after this hook returns rather
    // than inside the first frame's handling.
    CallAfter([this] { scene->finishStartUp(); });
}

double wxQuonGLWindow::timeRendering()
{
    const auto start = std::chrono::steady_clock::now();
    // glFinish blocks until the GPU has done each render, so the clock measures the drawing and
    // not only the command submission.
    for (int i = 0; i < rendersTimed; ++i) {
        scene->render();
        glFinish();
    }
    const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
    // Example: 20 renders taking 100 ms in all give 5 ms.
    return elapsed.count() / rendersTimed;
}

void wxQuonGLWindow::markLayersDirty(std::initializer_list<int> layers)
{
    // The painter exists only after the first paint.
    if (!scene->painter)
        return;
    // Each listed index is flagged, so the painter redraws those layers on the next paint.
    for (const int layer : layers)
        scene->painter->layerDirty[layer] = true;
}

bool wxQuonGLWindow::movesIntersectionTet() const
{
    // The drag, pan and wheel hooks use this to send input to the intersection tetrahedron.
    return scene->controlDown && scene->tetMesh->showIntersectionTet;
}

void wxQuonGLWindow::turnView(int x, int y, bool byKey)
{
    // Key turns skip the tetrahedron, the picked planes and the Veronese follow.
    if (byKey) {
        scene->rotateView(x, y);
        return;
    }
    // The tetrahedron turn does not replace the turn below: both the tetrahedron and the view or
    // planes move.
    if (movesIntersectionTet())
        scene->rotateIntersectionTet(x, y);
    if (pickedCurvePlaneShown(*scene->field))
        scene->turnPickedPlanes(x, y);
    else
        scene->rotateView(x, y);
    // Only mouse turns make the Veronese canvas render again at once.
    if (scene->veroneseCanvas)
        scene->veroneseCanvas->followMainView();
}

void wxQuonGLWindow::panView(int dx, int dy)
{
    scene->pan(dx, dy);
}

void wxQuonGLWindow::zoomView(double delta)
{
    scene->zoomView(delta);
}

bool wxQuonGLWindow::turnsByDrag() const
{
    return !alternativeScheme();
}

void wxQuonGLWindow::dragPan(int dx, int dy)
{
    if (movesIntersectionTet())
        scene->translateIntersectionTet(dx, dy);
    else if (!scene->controlDown)
        scene->pan(dx, dy);
}

void wxQuonGLWindow::wheelZoom(double delta)
{
    if (movesIntersectionTet())
        scene->scaleIntersectionTet(delta);
    // Unlike dragPan, the view zooms even while the tetrahedron is scaled.
    scene->zoomView(delta);
}

void wxQuonGLWindow::pressRight(int x, int y)
{
    rightPressX = x;
    rightPressY = y;
}

void wxQuonGLWindow::releaseRight(int x, int y)
{
    // Any movement between press and release, even one pixel, skips the pick.
    if (x == rightPressX && y == rightPressY)
        scene->pickMidFromModeSurface(x, y);
    // -1 marks that no right press is pending.
    rightPressX = rightPressY = -1;
}

bool wxQuonGLWindow::editPress(int x, int y, bool right)
{
    // One press: a second call would place an element twice.
    const bool taken = scene->onMousePress(x, y, 1);
    // The third argument is 1 for a press and 0 for a release, as editRelease passes. The result
    // tells whether the scene took the press.
    if (right)
        scene->resetElementTransform();
    return taken;
}

void wxQuonGLWindow::editRelease(bool right)
{
    // Only while editing in viewMode 1 is the active surface element dropped, and the elements
    // applied, before the release reaches the scene.
    if (right && editing && scene->viewMode == 1) {
        scene->surfaceField->activeElement = nullptr;
        scene->surfaceField->applyElements();
        refreshNow();
    }
    // The release acts where the press or the last drag was (the right button: where it went up).
    scene->onMousePress(lastMouseX, lastMouseY, 0);
}

void wxQuonGLWindow::pointerDrag(int x, int y)
{
    // Drags reach the scene's editing only in the alternative scheme while editing.
    if (!alternativeScheme() || !editing)
        return;
    scene->onMouseDrag(x, y);
    scene->redraw();
}

bool wxQuonGLWindow::viewKey(int keyCode)
{
    TensorField3D& field = *scene->field;
    // Unhandled keys return false so the base class can use them, including D without Control.
    switch (keyCode) {
    case WXK_BACK:
    case WXK_DELETE: removeSelectedElement(); break;
    case WXK_TAB:
        // Cycles the interaction mode 0, 1, 2, 0.
        scene->interactionMode = (scene->interactionMode + 1) % 3;
        markLayersDirty({1, 2});
        refreshAllPanels();
        scene->redraw();
        break;
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
        traceCurves();
        // Unlike key 6, Enter also marks layers 1 to 3 dirty after tracing.
        markLayersDirty({1, 2, 3});
        scene->redraw();
        break;
    case '1':
    case '2': findCurveCells(keyCode == '2'); break;
    case '6':
        traceCurves();
        scene->redraw();
        break;
    case '0':
        // The surface field is rebuilt from the volume field's boundary vertex tensors.
        scene->surfaceField->setFromTensorField3D(field.boundaryVertexTensors());
        scene->redraw();
        break;
    case '7':
        traceCurves();
        // The octant check runs on the curves just traced.
        checkCurveOctants(field.degenerateCurves().degenCurveTracer->curves);
        markLayersDirty({3});
        scene->redraw();
        break;
    case '9':
    case 'P': scene->redraw(); break;
    case 'C':
        // The one field fills each of the six roles the call takes.
        clearDesignElements(field, field, field, field.degenerateCurves(), field, field);
        scene->redraw();
        break;
    case 'D':
        // Control+D copies the current curve element; D alone turns the view.
        if (!scene->controlDown)
            return false;
        if (scene->designDimension == 3)
            field.copyCurrentCurveElem();
        scene->redraw();
        break;
    case 'E':
    case 'Q':
        // The move is noted before the zoom.
        noteViewMove();
        scene->zoomView(keyCode == 'E' ? -keyZoomStep : keyZoomStep);
        break;
    case 'T': consolePrintLine("%f ms", timeRendering()); break;
    default: return false;
    }
    return true;
}

void wxQuonGLWindow::traceCurves()
{
    TensorField3D& field = *scene->field;
    // Runs the same topology detection as the menu command, under the field's long-work status.
    detectFieldTopology(field.degenerateCurves(), field, field, field, field.longWork);
}

void wxQuonGLWindow::findCurveCells(bool tested)
{
    DegenCurveTreeFinder& finder = *scene->field->degenCurveTreeFinder;
    // Minutes on a field that is degenerate everywhere (the zero field), whose every cell is kept.
    const bool finished = QuonMath::runLongWork(
        scene->field->longWork, "Subdivision Finder",
        [&finder, tested](QuonMath::WorkStatus& status) {
            status.enter("Testing the tetrahedra");
            finder.findAllCurves(tested, &status);
        },
        static_cast<int>(finder.mesh->tets.size()), true);
    // finished is false when the work stopped early; the cells found so far stay.
    if (!finished)
        consoleStatus("Subdivision finder cancelled; the cells of its last run are kept");
    scene->redraw();
}

void wxQuonGLWindow::afterKey()
{
    refreshAllPanels();
}

void wxQuonGLWindow::removeSelectedElement()
{
    TensorField3D& field = *scene->field;
    // Mode 1 with a selection removes a region element and reapplies the region elements. Mode 0
    // with a current curve element removes that element. Any other case changes nothing.
    if (scene->interactionMode == 1 && gSelectedElement) {
        scene->surfaceField->deleteCurrentRegionElem();
        applyRegionElements(field, field, *scene->surfaceField);
        markLayersDirty({1, 2});
        scene->redraw();
        return;
    }
    if (scene->interactionMode != 0 || !field.currentCurveElem)
        return;
    field.removeCurveElement(field.currentCurveElem);
    // The design is updated after the removal, so the field reflects the remaining elements.
    updateDesign(field, field, field, field.boundSurfField);
    markLayersDirty({1, 2});
    scene->redraw();
}
