#pragma once
// What the three OpenGL canvases share: a GL context of their own (not shared), the scene's view
// of the window (SceneCanvas), the mouse capture, the events they ignore and the idle redraw of
// the views that follow the model (the Veronese and glyph views).

#include "OpenGL/SceneCanvas.h"

// GLEW before the toolkit canvas, which includes GL/gl.h.
#include <GL/glew.h>
#include <wx/glcanvas.h>

#include <memory>

class ViewGLCanvas : public wxGLCanvas, public SceneCanvas {
public:
    // RGBA, double-buffered, with depth and stencil; window name "GLCanvas", full repaint on resize.
    ViewGLCanvas(wxWindow* parent, wxWindowID id, const wxSize& size, const wxPoint& position);

    bool makeContextCurrent() override;
    void getClientSize(int& width, int& height) const override;
    void refreshNow() override;

    // Redraws the idle handler has made so far.
    int idleRedraws() const { return idleRedraws_; }

    // Event handlers the canvases' tables bind.
    // Erase-background and capture-lost events (and the main view's idle events).
    template <class Event>
    void onIgnoredEvent(Event&) {}
    // Redraw and ask for more idle events, but only while the canvas is shown on screen: a hidden
    // view would otherwise keep a core busy for ever.
    void onIdle(wxIdleEvent& event);

protected:
    // Capture is taken once and released only while held.
    void captureMouse();
    void releaseMouse();

    std::unique_ptr<wxGLContext> context;

private:
    int idleRedraws_ = 0;
};
