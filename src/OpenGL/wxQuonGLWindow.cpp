#include "OpenGL/wxQuonGLWindow.h"

#include "Fields/BoundSurfTensorField.h"
#include "Fields/DegenCurveTracer.h"
#include "Fields/SelectedElement.h"
#include "Fields/TensorCurveElem.h"
#include "Fields/TensorField3D.h"
#include "OpenGL/CurveOctantCheck.h"
#include "OpenGL/PickGeometry.h"
#include "OpenGL/ProgramState.h"
#include "OpenGL/Scene.h"
#include "OpenGL/wxVeroneseManifoldGLWindow.h"
#include "ShapeObjects/TetMesh.h"
#include "gui/console/ConsoleLog.h"

#include <wx/dcclient.h>

#include <algorithm>
#include <chrono>

// The main view repaints on demand: idle events are ignored.
wxBEGIN_EVENT_TABLE(wxQuonGLWindow, wxGLCanvas) EVT_PAINT(wxQuonGLWindow::onPaint) EVT_SIZE(wxQuonGLWindow::onSize)
    EVT_ERASE_BACKGROUND(ViewGLCanvas::onIgnoredEvent<wxEraseEvent>)
        EVT_MOUSE_CAPTURE_LOST(ViewGLCanvas::onIgnoredEvent<wxMouseCaptureLostEvent>)
            EVT_IDLE(ViewGLCanvas::onIgnoredEvent<wxIdleEvent>) EVT_MOUSE_EVENTS(wxQuonGLWindow::onMouse)
                EVT_MAGNIFY(wxQuonGLWindow::onMouse) EVT_KEY_DOWN(ViewGLCanvas::onKeyDown)
                    EVT_KEY_UP(ViewGLCanvas::onKeyUp) wxEND_EVENT_TABLE()

                        namespace
{

    constexpr double keyZoomStep = 0.2;
    constexpr int rendersTimed = 20;
    constexpr float identity4[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

} // namespace

wxQuonGLWindow::wxQuonGLWindow(wxWindow* parent, const wxSize& size, const wxPoint& position)
    : ViewGLCanvas(parent, windowId, size, position), frame(parent)
{
    int w = 0, h = 0;
    GetClientSize(&w, &h);
    const int side = std::min(w, h);
    scene = std::make_unique<Scene>(this, side, side, w, h);
    ready = true;
}

wxQuonGLWindow::~wxQuonGLWindow()
{
    scene.reset();
}

void wxQuonGLWindow::onPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    if (!makeContextCurrent())
        return;
    const bool hadPainter = scene->painter != nullptr;
    scene->render();
    showFrame();
    // After the first frame is shown, the start-up's remaining loads.
    if (framesShown() == 1)
        CallAfter([this] { scene->finishStartUp(); });
    // The panels' controls of painter switches could not show the painter before it existed.
    if (!hadPainter && scene->painter && refreshAllPanels)
        CallAfter([this] { refreshAllPanels(); });
}

void wxQuonGLWindow::onSize(wxSizeEvent& event)
{
    event.Skip();
    int w = 0, h = 0;
    GetClientSize(&w, &h);
    if (IsShown() && frame->IsShown() && makeContextCurrent())
        scene->resize(w, h);
}

double wxQuonGLWindow::timeRendering()
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rendersTimed; ++i) {
        scene->render();
        glFinish();
    }
    const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
    return elapsed.count() / rendersTimed;
}

void wxQuonGLWindow::markLayersDirty(std::initializer_list<int> layers)
{
    // The painter exists only after the first paint.
    if (!scene->painter)
        return;
    for (const int layer : layers)
        scene->painter->layerDirty[layer] = true;
}

void wxQuonGLWindow::onMouse(wxMouseEvent& event)
{
    if (!mouseEnabled)
        return;
    if (programUiMode == 0)
        onMouseDefault(event);
    else
        onMouseAlternate(event);
}

void wxQuonGLWindow::onMouseDefault(wxMouseEvent& event)
{
    SetFocus();
    if (!ready)
        return;
    const int x = event.GetX(), y = event.GetY();
    const bool movesIntersectionTet = scene->controlDown && scene->tetMesh->showIntersectionTet;
    if (event.LeftDown()) {
        leftDown = true;
        beginDrag(x, y, 0);
        scene->beginRotate(x, y);
        refreshNow();
    } else if (event.LeftUp()) {
        leftDown = false;
        editing = false;
        releaseMouse();
    } else if (event.MiddleDown()) {
        beginDrag(x, y, 1);
    } else if (event.MiddleUp()) {
        releaseMouse();
    } else if (event.RightDown()) {
        rightPressX = x;
        rightPressY = y;
    } else if (event.RightUp()) {
        if (x == rightPressX && y == rightPressY)
            scene->pickMidFromModeSurface(x, y);
        rightPressX = rightPressY = -1;
    } else if (event.IsButton()) {
        // The other buttons: only the panels are refreshed.
    } else if (event.Dragging()) {
        const int dx = x - lastMouseX, dy = y - lastMouseY;
        if (dragButton == 0) {
            // A drag the left button did not start turns nothing.
            if (!leftDown)
                return;
            if (movesIntersectionTet)
                scene->rotateIntersectionTet(x, y);
            scene->rotateView(x, y);
            if (scene->veroneseCanvas)
                scene->veroneseCanvas->followMainView();
        } else if (dragButton == 1) {
            if (movesIntersectionTet)
                scene->translateIntersectionTet(dx, dy);
            else if (!scene->controlDown)
                scene->pan(dx, dy);
        }
        lastMouseX = x;
        lastMouseY = y;
    } else if (event.GetWheelRotation() != 0) {
        const double notches = event.GetWheelRotation() / 120.0f;
        if (movesIntersectionTet)
            scene->scaleIntersectionTet(wheelZoomPerNotch * notches);
        scene->zoomView(wheelZoomPerNotch * notches);
    } else {
        return;
    }
    refreshAllPanels();
}

void wxQuonGLWindow::onMouseAlternate(wxMouseEvent& event)
{
    SetFocus();
    if (!ready)
        return;
    const int x = event.GetX(), y = event.GetY();
    if (event.LeftDown()) {
        leftDown = true;
        editing = scene->onMousePress(x, y, 1);
        beginDrag(x, y, 2);
        refreshNow();
    } else if (event.LeftUp()) {
        // The release acts where the press or the last drag was.
        scene->onMousePress(lastMouseX, lastMouseY, 0);
        leftDown = false;
        editing = false;
        releaseMouse();
    } else if (event.RightDown()) {
        // One press: a second call would place an element twice.
        editing = scene->onMousePress(x, y, 1);
        std::copy(std::begin(identity4), std::end(identity4), scene->elementTransform);
        // The plane through the picked degenerate point starts again untilted and unshifted.
        TensorField3D& field = *scene->field;
        field.planeOffset = 0.0;
        field.curvePlaneRotation = QuonMath::Matrix33::identity();
        field.updatePickedCurvePlane();
        beginDrag(x, y, 2);
        scene->redraw();
    } else if (event.RightUp()) {
        if (editing && scene->viewMode == 1) {
            scene->surfaceField->activeElement = nullptr;
            scene->surfaceField->applyElements();
            refreshNow();
        }
        lastMouseX = x;
        lastMouseY = y;
        editing = false;
        scene->onMousePress(x, y, 0);
        releaseMouse();
    } else if (event.MiddleDown()) {
        beginDrag(x, y, 1);
    } else if (event.MiddleUp()) {
        releaseMouse();
    } else if (event.IsButton()) {
        // Other buttons: only the panels are refreshed.
    } else if (event.Dragging()) {
        if (dragButton == 1) {
            scene->pan(x - lastMouseX, y - lastMouseY);
        } else if (dragButton == 2 && editing) {
            scene->onMouseDrag(x, y);
            scene->redraw();
        }
        lastMouseX = x;
        lastMouseY = y;
    } else if (event.GetWheelRotation() != 0) {
        scene->zoomView(wheelZoomPerNotch * event.GetWheelRotation() / 120.0f);
    } else {
        return;
    }
    refreshAllPanels();
}

void wxQuonGLWindow::keyStep(int dx, int dy)
{
    const int w2 = scene->windowWidth / 2, h2 = scene->windowHeight / 2;
    scene->beginRotate(w2, h2);
    scene->rotateView(w2 + dx, h2 + dy);
}

void wxQuonGLWindow::setModifier(int keyCode, bool down)
{
    switch (keyCode) {
    case WXK_SHIFT: scene->setModifier(Scene::ModifierKey::Shift, down); break;
    case WXK_ALT: scene->setModifier(Scene::ModifierKey::Alt, down); break;
    case WXK_CONTROL: scene->setModifier(Scene::ModifierKey::Control, down); break;
    default: break;
    }
}

void wxQuonGLWindow::panView(int dx, int dy)
{
    scene->pan(dx, dy);
}

bool wxQuonGLWindow::viewKey(int keyCode)
{
    TensorField3D& field = *scene->field;
    switch (keyCode) {
    case WXK_BACK:
    case WXK_DELETE: removeSelectedElement(); break;
    case WXK_TAB:
        scene->interactionMode = (scene->interactionMode + 1) % 3;
        markLayersDirty({1, 2});
        refreshAllPanels();
        scene->redraw();
        break;
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
        field.traceDegenerateCurves();
        markLayersDirty({1, 2, 3});
        scene->redraw();
        break;
    case '1':
    case '2':
        field.degenCurveTreeFinder->findAllCurves(keyCode == '2');
        scene->redraw();
        break;
    case '6':
        field.traceDegenerateCurves();
        scene->redraw();
        break;
    case '0':
        scene->surfaceField->setFromTensorField3D(field.boundaryVertexTensors());
        scene->redraw();
        break;
    case '7':
        field.traceDegenerateCurves();
        checkCurveOctants(field.degenCurveTracer->curves);
        markLayersDirty({3});
        scene->redraw();
        break;
    case '9':
    case 'P': scene->redraw(); break;
    case 'C':
        field.clearDesignElements();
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
    case 'E': scene->zoomView(-keyZoomStep); break;
    case 'Q': scene->zoomView(keyZoomStep); break;
    case 'T': consolePrintLine("%f ms", timeRendering()); break;
    default: return false;
    }
    return true;
}

void wxQuonGLWindow::afterKey()
{
    refreshAllPanels();
}

void wxQuonGLWindow::removeSelectedElement()
{
    TensorField3D& field = *scene->field;
    if (scene->interactionMode == 1 && gSelectedElement) {
        scene->surfaceField->deleteCurrentRegionElem();
        field.applyRegionElements(*scene->surfaceField);
        markLayersDirty({1, 2});
        scene->redraw();
        return;
    }
    if (scene->interactionMode != 0 || !field.currentCurveElem)
        return;
    field.removeCurveElement(field.currentCurveElem);
    field.updateDesign();
    markLayersDirty({1, 2});
    scene->redraw();
}
