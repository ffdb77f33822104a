#include "OpenGL/wxQuonGLWindow.h"

#include <wx/dcclient.h>

#include <GL/gl.h>

wxBEGIN_EVENT_TABLE(wxQuonGLWindow, wxGLCanvas)
    EVT_PAINT(wxQuonGLWindow::onPaint)
    EVT_SIZE(wxQuonGLWindow::onSize)
    EVT_ERASE_BACKGROUND(wxQuonGLWindow::onIgnoredEvent<wxEraseEvent>)
    EVT_MOUSE_CAPTURE_LOST(wxQuonGLWindow::onIgnoredEvent<wxMouseCaptureLostEvent>)
    EVT_IDLE(wxQuonGLWindow::onIgnoredEvent<wxIdleEvent>)
wxEND_EVENT_TABLE()

wxQuonGLWindow::wxQuonGLWindow(wxWindow* parent, const wxSize& size, const wxPoint& position)
    : wxGLCanvas(parent, windowId, nullptr, position, size, wxFULL_REPAINT_ON_RESIZE, "GLCanvas"),
      frame(parent), context(std::make_unique<wxGLContext>(this))
{
    ready = true;
}

wxQuonGLWindow::~wxQuonGLWindow() = default;

bool wxQuonGLWindow::makeCurrent()
{
    return context->IsOK() && IsShownOnScreen() && context->SetCurrent(*this);
}

void wxQuonGLWindow::onPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    if (!makeCurrent())
        return;
    // The scene's background until the scene draws here.
    glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    SwapBuffers();
    ++framesShown_;
}

void wxQuonGLWindow::onSize(wxSizeEvent& event)
{
    event.Skip();
}
