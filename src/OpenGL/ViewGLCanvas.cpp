#include "OpenGL/ViewGLCanvas.h"

#include "OpenGL/Scene.h"

namespace {

// The toolkit's default visual may have no depth buffer at all: ask for depth and stencil.
wxGLAttributes canvasAttributes()
{
    wxGLAttributes attributes;
    attributes.PlatformDefaults().RGBA().DoubleBuffer().Depth(24).Stencil(8).EndList();
    return attributes;
}

} // namespace

ViewGLCanvas::ViewGLCanvas(wxWindow* parent, wxWindowID id, const wxSize& size, const wxPoint& position)
    : wxGLCanvas(parent, canvasAttributes(), id, position, size, wxFULL_REPAINT_ON_RESIZE, "GLCanvas"),
      context(std::make_unique<wxGLContext>(this))
{
}

bool ViewGLCanvas::makeContextCurrent()
{
    // The toolkit refuses (and complains) before the canvas has its own X window.
    return context->IsOK() && GetXWindow() != 0 && context->SetCurrent(*this);
}

void ViewGLCanvas::getClientSize(int& width, int& height) const
{
    GetClientSize(&width, &height);
}

void ViewGLCanvas::refreshNow()
{
    Refresh(true);
    Update();
}

void ViewGLCanvas::refreshFromAnyThread()
{
    // The queued call is dropped with the canvas should it go first.
    CallAfter([this] { Refresh(false); });
}

void ViewGLCanvas::showFrame()
{
    SwapBuffers();
    ++framesShown_;
    if (followedScene)
        followedRenders_ = followedScene->renderCount;
}

void ViewGLCanvas::onIdle(wxIdleEvent&)
{
    if (!followedScene || followedScene->renderCount == followedRenders_ || !IsShownOnScreen())
        return;
    // Noted before the paint: a paint that cannot draw is not tried again on every idle event.
    followedRenders_ = followedScene->renderCount;
    refreshNow();
}

void ViewGLCanvas::captureMouse()
{
    if (!HasCapture())
        CaptureMouse();
}

void ViewGLCanvas::releaseMouse()
{
    if (HasCapture())
        ReleaseMouse();
}

void ViewGLCanvas::beginDrag(int x, int y, int button)
{
    lastMouseX = x;
    lastMouseY = y;
    dragButton = button;
    captureMouse();
}

void ViewGLCanvas::onKeyDown(wxKeyEvent& event)
{
    const int code = event.GetKeyCode();
    if (!viewKey(code)) {
        switch (code) {
        case WXK_SHIFT:
        case WXK_ALT:
        case WXK_CONTROL: setModifier(code, true); break;
        case WXK_LEFT: panView(keyPanStep, 0); break;
        case WXK_UP: panView(0, keyPanStep); break;
        case WXK_RIGHT: panView(-keyPanStep, 0); break;
        case WXK_DOWN: panView(0, -keyPanStep); break;
        case 'A': keyStep(-keyTurnStep, 0); break;
        case 'D': keyStep(keyTurnStep, 0); break;
        case 'S': keyStep(0, keyTurnStep); break;
        case 'W': keyStep(0, -keyTurnStep); break;
        default: event.Skip(); break;
        }
    }
    afterKey();
}

void ViewGLCanvas::onKeyUp(wxKeyEvent& event)
{
    setModifier(event.GetKeyCode(), false);
}
