#include "OpenGL/wxVessaGLGlyphWindow.h"

#include "Fields/TensorField3D.h"
#include "OpenGL/PickGeometry.h"
#include "OpenGL/ProgramState.h"
#include "OpenGL/Scene.h"
#include "OpenGL/wxVeroneseManifoldGLWindow.h"

#include <wx/dcclient.h>

#include <algorithm>

wxBEGIN_EVENT_TABLE(wxVessaGLGlyphWindow, wxGLCanvas)
    EVT_PAINT(wxVessaGLGlyphWindow::onPaint)
    EVT_SIZE(wxVessaGLGlyphWindow::onSize)
    EVT_ERASE_BACKGROUND(ViewGLCanvas::onIgnoredEvent<wxEraseEvent>)
    EVT_MOUSE_EVENTS(wxVessaGLGlyphWindow::onMouse)
    EVT_MAGNIFY(wxVessaGLGlyphWindow::onMouse)
    EVT_KEY_DOWN(ViewGLCanvas::onKeyDown)
    EVT_KEY_UP(ViewGLCanvas::onKeyUp)
    EVT_MOUSE_CAPTURE_LOST(ViewGLCanvas::onIgnoredEvent<wxMouseCaptureLostEvent>)
    EVT_IDLE(ViewGLCanvas::onIdle)
wxEND_EVENT_TABLE()

wxVessaGLGlyphWindow::wxVessaGLGlyphWindow(wxWindow* parent, Scene* mainScene, const wxSize& size,
                                           const wxPoint& position, int basisIndex)
    : ViewGLCanvas(parent, windowId, size, position), mainScene(mainScene), basisIndex(basisIndex)
{
    int w = 0, h = 0;
    GetClientSize(&w, &h);
    const int side = std::min(w, h);
    scene = std::make_unique<GlyphScene>(this, mainScene, side, side, w, h);
    scene->basisIndex = basisIndex;
    followedScene = mainScene;
    ready = true;
}

wxVessaGLGlyphWindow::~wxVessaGLGlyphWindow()
{
    scene.reset();
}

void wxVessaGLGlyphWindow::onPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    if (!makeContextCurrent())
        return;
    scene->render(basisIndex);
    showFrame();
}

void wxVessaGLGlyphWindow::onSize(wxSizeEvent& event)
{
    event.Skip();
    int w = 0, h = 0;
    GetClientSize(&w, &h);
    if (w <= 0 || h <= 0 || !IsShown() || !GetParent()->IsShown() || !makeContextCurrent())
        return;
    scene->windowWidth = w;
    scene->windowHeight = h;
    scene->viewportOffsetX = (w - scene->viewportWidth) / 2;
    scene->viewportOffsetY = (h - scene->viewportHeight) / 2;
}

void wxVessaGLGlyphWindow::editRefresh(bool withPanelRepaint)
{
    TensorField3D& field = *mainScene->field;
    refreshPanel();
    if (field.showWedgeTrisectorMap)
        mainScene->colorSphereVertices();
    for (bool on : {field.showNewDegenerateCurves, field.showNewDegenerateCurvesWT})
        if (on) {
            mainScene->updateLinearField();
            ++linearFieldUpdates_;
        }
    if (wxVeroneseManifoldGLWindow* veronese = mainScene->veroneseCanvas) {
        veronese->Update();
        veronese->Refresh(true);
    }
    field.analyzeLinearField();
    if (mainScene->painter)
        for (int layer : {1, 2, 3})
            mainScene->painter->layerDirty[layer] = true;
    mainScene->redraw();
    scene->redraw();
    if (withPanelRepaint) {
        GetParent()->Refresh(true);
        GetParent()->Update();
    }
    refreshNow();
}

void wxVessaGLGlyphWindow::onMouse(wxMouseEvent& event)
{
    if (programUiMode == 0)
        onMouseDefault(event);
    else
        onMouseAlternate(event);
}

void wxVessaGLGlyphWindow::onMouseDefault(wxMouseEvent& event)
{
    SetFocus();
    if (!ready)
        return;
    const int x = event.GetX(), y = event.GetY();
    if (event.LeftDown()) {
        leftDown = true;
        beginDrag(x, y, 0);
        pointerToNdc(x, y, scene->windowWidth, scene->windowHeight, scene->lastPointerNdc);
        refreshNow();
    } else if (event.LeftUp()) {
        leftDown = false;
        releaseMouse();
        refreshNow();
        mainScene->field->analyzeLinearField();
        mainScene->redraw();
    } else if (event.MiddleDown()) {
        beginDrag(x, y, 1);
    } else if (event.MiddleUp()) {
        releaseMouse();
    } else if (event.IsButton()) {
        // The right button, double clicks and the extra buttons do nothing.
    } else if (event.Dragging()) {
        if (dragButton == 0) {
            if (!leftDown)
                return;
            scene->dragRotate(x, y);
            editRefresh(true);
        } else if (dragButton == 1) {
            scene->pan(x - lastMouseX, y - lastMouseY);
        }
        lastMouseX = x;
        lastMouseY = y;
    } else if (event.GetWheelRotation() != 0) {
        scene->zoomBy(wheelZoomPerNotch * (event.GetWheelRotation() / 120.0f));
    }
}

void wxVessaGLGlyphWindow::onMouseAlternate(wxMouseEvent& event)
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
        refreshNow();
        mainScene->field->analyzeLinearField();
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
            scene->dragRotate(x, y);
            editRefresh(false);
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

void wxVessaGLGlyphWindow::keyStep(int dx, int dy)
{
    const int w2 = scene->windowWidth / 2, h2 = scene->windowHeight / 2;
    pointerToNdc(w2, h2, scene->windowWidth, scene->windowHeight, scene->lastPointerNdc);
    scene->dragRotate(w2 + dx, h2 + dy);
    editRefresh(true);
}

void wxVessaGLGlyphWindow::setModifier(int keyCode, bool down)
{
    switch (keyCode) {
    case WXK_SHIFT: shiftDown = scene->shiftDown = down; break;
    case WXK_ALT: altDown = scene->altDown = down; break;
    case WXK_CONTROL: controlDown = scene->controlDown = down; break;
    default: break;
    }
}

void wxVessaGLGlyphWindow::panView(int dx, int dy)
{
    scene->pan(dx, dy);
}
