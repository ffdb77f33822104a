#include "OpenGL/wxVeroneseManifoldGLWindow.h"

#include "Fields/TensorField3D.h"
#include "OpenGL/PickGeometry.h"
#include "OpenGL/ProgramState.h"
#include "OpenGL/Scene.h"
#include "gui/console/ConsoleLog.h"

#include <wx/dcclient.h>

#include <algorithm>

wxBEGIN_EVENT_TABLE(wxVeroneseManifoldGLWindow, wxGLCanvas)
    EVT_PAINT(wxVeroneseManifoldGLWindow::onPaint)
    EVT_SIZE(wxVeroneseManifoldGLWindow::onSize)
    EVT_ERASE_BACKGROUND(ViewGLCanvas::onIgnoredEvent<wxEraseEvent>)
    EVT_MOUSE_EVENTS(wxVeroneseManifoldGLWindow::onMouse)
    EVT_MAGNIFY(wxVeroneseManifoldGLWindow::onMouse)
    EVT_KEY_DOWN(ViewGLCanvas::onKeyDown)
    EVT_KEY_UP(ViewGLCanvas::onKeyUp)
    EVT_MOUSE_CAPTURE_LOST(ViewGLCanvas::onIgnoredEvent<wxMouseCaptureLostEvent>)
    EVT_IDLE(ViewGLCanvas::onIdle)
wxEND_EVENT_TABLE()

wxVeroneseManifoldGLWindow::wxVeroneseManifoldGLWindow(wxWindow* parent, Scene* mainScene, const wxSize& size,
                                                       const wxPoint& position)
    : ViewGLCanvas(parent, windowId, size, position), mainScene(mainScene)
{
    int w = 0, h = 0;
    GetClientSize(&w, &h);
    const int side = std::min(w, h);
    scene = std::make_unique<VeroneseManifoldScene>(this, mainScene, side, side, w, h);
    mainScene->veroneseCanvas = this;
    followedScene = mainScene;
    ready = true;
}

wxVeroneseManifoldGLWindow::~wxVeroneseManifoldGLWindow()
{
    if (mainScene->veroneseCanvas == this)
        mainScene->veroneseCanvas = nullptr;
    scene.reset();
}

void wxVeroneseManifoldGLWindow::onPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    if (!makeContextCurrent())
        return;
    const bool hadPainter = scene->painter != nullptr;
    scene->render();
    showFrame();
    // The panels' controls of this view's painter switches could not show it before it existed.
    if (!hadPainter && scene->painter)
        CallAfter([this] { refreshAllPanels(); });
}

void wxVeroneseManifoldGLWindow::onSize(wxSizeEvent& event)
{
    event.Skip();
    int w = 0, h = 0;
    GetClientSize(&w, &h);
    if (IsShown() && GetParent()->IsShown() && makeContextCurrent())
        scene->resize(w, h);
}

void wxVeroneseManifoldGLWindow::followMainView()
{
    if (!IsShownOnScreen() || !makeContextCurrent())
        return;
    scene->render();
    showFrame();
}

void wxVeroneseManifoldGLWindow::reportPick(int x, int y)
{
    TensorField3D& field = *mainScene->field;
    scene->pickMidOnSphere(x, y);
    consolePrintLine("mid(%.5f,%.5f,%.5f)", field.pickedMid.x, field.pickedMid.y, field.pickedMid.z);
    consolePrintLine("-mid(%.5f,%.5f,%.5f)", field.pickedMidOpposite.x, field.pickedMidOpposite.y,
                     field.pickedMidOpposite.z);
    if (field.showSelectEVs)
        field.analyzeLinearField();
    if (field.pickFromModeSurface) {
        // The directions as unit vectors; a zero one is passed as it is.
        const auto unit = [](const QuonMath::Vector3& v) {
            const double length = v.length();
            return length > 0.0 ? v * (1.0 / length) : v;
        };
        bool noRealPoint = false;
        field.mapSpherePointToSpace(field.pickedPoint, nullptr, &noRealPoint, unit(field.pickedMid));
        field.mapSpherePointToSpace(field.pickedOppositePoint, nullptr, nullptr, unit(field.pickedMidOpposite));
        field.midPointState = noRealPoint ? -1 : 1;
        mainScene->redraw();
    }
    if (field.midPointState != -1) {
        field.reportMidPointRegion();
        mainScene->redraw();
        if (mainScene->showPickedPointsOnIbfvPlane)
            mainScene->repickMid();
    }
}

void wxVeroneseManifoldGLWindow::onMouse(wxMouseEvent& event)
{
    if (programUiMode == 0)
        onMouseDefault(event);
    else
        onMouseAlternate(event);
}

void wxVeroneseManifoldGLWindow::onMouseDefault(wxMouseEvent& event)
{
    SetFocus();
    if (!ready)
        return;
    const int x = event.GetX(), y = event.GetY();
    if (event.LeftDown()) {
        // The left button turns the view without capturing the mouse.
        leftDown = true;
        lastMouseX = x;
        lastMouseY = y;
        dragButton = 0;
        pointerToNdc(x, y, scene->windowWidth, scene->windowHeight, scene->lastPointerNdc);
        refreshNow();
    } else if (event.LeftUp()) {
        leftDown = false;
        releaseMouse();
        refreshNow();
    } else if (event.RightDown()) {
        lastMouseX = x;
        lastMouseY = y;
        reportPick(x, y);
        beginDrag(x, y, 2);
        scene->redraw();
    } else if (event.RightUp()) {
        lastMouseX = x;
        lastMouseY = y;
        releaseMouse();
    } else if (event.MiddleDown()) {
        beginDrag(x, y, 1);
    } else if (event.MiddleUp()) {
        releaseMouse();
    } else if (event.IsButton()) {
        // Double clicks and the extra buttons do nothing.
    } else if (event.Dragging()) {
        if (dragButton == 0) {
            // A drag the left button did not start turns nothing.
            if (!leftDown)
                return;
            scene->trackballRotate(x, y);
        } else if (dragButton == 1) {
            scene->pan(x - lastMouseX, y - lastMouseY);
        }
        lastMouseX = x;
        lastMouseY = y;
        if (dragButton == 2 && mainScene->field->pickFromModeSurface)
            reportPick(x, y);
    } else if (event.GetWheelRotation() != 0) {
        scene->zoomBy(wheelZoomPerNotch * (event.GetWheelRotation() / 120.0f));
    }
}

void wxVeroneseManifoldGLWindow::onMouseAlternate(wxMouseEvent& event)
{
    SetFocus();
    if (!ready)
        return;
    const int x = event.GetX(), y = event.GetY();
    if (event.LeftDown()) {
        leftDown = true;
        beginDrag(x, y, 2);
        refreshNow();
    } else if (event.LeftUp()) {
        leftDown = false;
        releaseMouse();
    } else if (event.RightDown()) {
        beginDrag(x, y, 2);
        scene->redraw();
    } else if (event.RightUp()) {
        lastMouseX = x;
        lastMouseY = y;
        releaseMouse();
    } else if (event.MiddleDown()) {
        beginDrag(x, y, 1);
    } else if (event.MiddleUp()) {
        releaseMouse();
    } else if (event.IsButton()) {
        // Other buttons only refresh the panels.
    } else if (event.Dragging()) {
        if (dragButton == 0) {
            if (!leftDown)
                return;
            scene->trackballRotate(x, y);
        } else if (dragButton == 1) {
            scene->pan(x - lastMouseX, y - lastMouseY);
        }
        lastMouseX = x;
        lastMouseY = y;
    } else if (event.GetWheelRotation() != 0) {
        scene->zoomBy(wheelZoomPerNotch * (event.GetWheelRotation() / 120.0f));
    } else {
        return;
    }
    refreshAllPanels();
}

void wxVeroneseManifoldGLWindow::keyStep(int dx, int dy)
{
    const int w2 = scene->windowWidth / 2, h2 = scene->windowHeight / 2;
    pointerToNdc(w2, h2, scene->windowWidth, scene->windowHeight, scene->lastPointerNdc);
    scene->trackballRotate(w2 + dx, h2 + dy);
}

void wxVeroneseManifoldGLWindow::setModifier(int keyCode, bool down)
{
    switch (keyCode) {
    case WXK_SHIFT: shiftDown = scene->shiftDown = down; break;
    case WXK_ALT: altDown = scene->altDown = down; break;
    case WXK_CONTROL: controlDown = scene->controlDown = down; break;
    default: break;
    }
}

void wxVeroneseManifoldGLWindow::panView(int dx, int dy)
{
    scene->pan(dx, dy);
}
