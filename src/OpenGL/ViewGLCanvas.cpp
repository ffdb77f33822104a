#include "OpenGL/ViewGLCanvas.h"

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

void ViewGLCanvas::onIdle(wxIdleEvent& event)
{
    if (!IsShownOnScreen())
        return;
    ++idleRedraws_;
    refreshNow();
    event.RequestMore();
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
