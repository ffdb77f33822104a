/*
 * Builds a VeroneseManifoldScene tied to the main Scene and registers itself in
 * mainScene->veroneseCanvas, which the main canvas uses to call followMainView. Camera hooks go to
 * the Veronese scene's trackball, pan and zoom. In the default scheme right presses, and drags
 * while picking from the mode surface is on, go through reportPick. reportPick picks the field's
 * mid point and its opposite on the sphere, logs both and may map them back to space points. It
 * then reports the region and redraws the main scene.
 */
#include "OpenGL/wxVeroneseManifoldGLWindow.h"

#include "Fields/LinearFieldPipeline.h"
#include "Fields/TensorField3D.h"
#include "OpenGL/Scene.h"
#include "gui/console/ConsoleLog.h"

wxVeroneseManifoldGLWindow::wxVeroneseManifoldGLWindow(wxWindow* parent, Scene* mainScene, const wxSize& size,
                                                       const wxPoint& position)
    : ViewGLCanvas(parent, windowId, size, position), mainScene(mainScene)
{
    const StartSize s = startSize();
    scene = std::make_unique<VeroneseManifoldScene>(this, mainScene, s.side, s.side, s.width, s.height);
    mainScene->veroneseCanvas = this;
    followedScene = mainScene;
    // The view turns without capturing the mouse.
    captureTurns = false;
    ready = true;
}

wxVeroneseManifoldGLWindow::~wxVeroneseManifoldGLWindow()
{
    // The pointer is cleared only if it still names this window, so a canvas registered later
    // stays registered.
    if (mainScene->veroneseCanvas == this)
        mainScene->veroneseCanvas = nullptr;
    scene.reset();
}

ViewCamera& wxVeroneseManifoldGLWindow::camera()
{
    return *scene;
}

void wxVeroneseManifoldGLWindow::renderScene()
{
    scene->render();
}

void wxVeroneseManifoldGLWindow::resizeScene(int width, int height)
{
    scene->resize(width, height);
}

const OGLShaderPainter* wxVeroneseManifoldGLWindow::panelPainter() const
{
    return scene->painter.get();
}

void wxVeroneseManifoldGLWindow::followMainView()
{
    // A hidden view, or a context that cannot be made current, skips the frame.
    if (!IsShownOnScreen() || !makeContextCurrent())
        return;
    scene->render();
    // The frame is shown directly rather than through Refresh, so it appears while the main view
    // is still being dragged.
    showFrame();
}

void wxVeroneseManifoldGLWindow::reportPick(int x, int y)
{
    TensorField3D& field = *mainScene->field;
    scene->pickMidOnSphere(x, y);
    // The pick above set the mid points read here.
    consolePrintLine("mid(%.5f,%.5f,%.5f)", field.pickedMid.x, field.pickedMid.y, field.pickedMid.z);
    consolePrintLine("-mid(%.5f,%.5f,%.5f)", field.pickedMidOpposite.x, field.pickedMidOpposite.y,
                     field.pickedMidOpposite.z);
    if (field.showSelectEVs)
        analyzeLinearField(field);
    if (field.pickFromModeSurface) {
        // The directions as unit vectors; a zero one is passed as it is.
        const auto unit = [](const QuonMath::Vector3& v) {
            const double length = v.length();
            return length > 0.0 ? v * (1.0 / length) : v;
        };
        bool noRealPoint = false;
        // Only the first mapping reports whether a real point exists; the state becomes -1 if not,
        // else 1.
        field.mapSpherePointToSpace(field.modeValue, field.pickedPoint, nullptr, &noRealPoint, unit(field.pickedMid));
        field.mapSpherePointToSpace(field.modeValue, field.pickedOppositePoint, nullptr, nullptr,
                                    unit(field.pickedMidOpposite));
        field.midPointState = noRealPoint ? -1 : 1;
        mainScene->redraw();
    }
    // With mode-surface picking off, the state keeps whatever value it held before.
    if (field.midPointState != -1) {
        field.reportMidPointRegion(field, field.modeValue);
        mainScene->redraw();
        if (mainScene->showPickedPointsOnIbfvPlane)
            mainScene->repickMid();
    }
}

void wxVeroneseManifoldGLWindow::turnView(int x, int y, bool)
{
    scene->trackballRotate(x, y);
}

void wxVeroneseManifoldGLWindow::panView(int dx, int dy)
{
    scene->pan(dx, dy);
}

void wxVeroneseManifoldGLWindow::zoomView(double delta)
{
    scene->zoomBy(delta);
}

void wxVeroneseManifoldGLWindow::pressRight(int x, int y)
{
    reportPick(x, y);
    // Begins a drag with button 2, so later moves arrive at pointerDrag.
    beginDrag(x, y, 2);
    scene->redraw();
}

void wxVeroneseManifoldGLWindow::releaseRight(int x, int y)
{
    lastMouseX = x;
    lastMouseY = y;
    // The release records the final position and frees the mouse capture taken at the press.
    releaseMouse();
}

void wxVeroneseManifoldGLWindow::pointerDrag(int x, int y)
{
    if (!alternativeScheme() && mainScene->field->pickFromModeSurface)
        reportPick(x, y);
}

void wxVeroneseManifoldGLWindow::leftReleased()
{
    if (!alternativeScheme())
        refreshNow();
}
