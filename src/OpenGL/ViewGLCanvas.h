#pragma once
// What the three OpenGL canvases share: a GL context of their own (not shared), the scene's view
// of the window (SceneCanvas), the mouse capture, the events they ignore, the count of frames shown
// and the redraw of the views that follow the model (the Veronese and glyph views) after a change.

#include "OpenGL/SceneCanvas.h"

// GLEW before the toolkit canvas, which includes GL/gl.h.
#include <GL/glew.h>
#include <wx/glcanvas.h>

#include <memory>

class Scene;

class ViewGLCanvas : public wxGLCanvas, public SceneCanvas {
public:
    // RGBA, double-buffered, with depth and stencil; window name "GLCanvas", full repaint on resize.
    ViewGLCanvas(wxWindow* parent, wxWindowID id, const wxSize& size, const wxPoint& position);

    bool makeContextCurrent() override;
    void getClientSize(int& width, int& height) const override;
    void refreshNow() override;
    void refreshFromAnyThread() override;

    // Frames finished on screen so far; a frame counts once its buffers are swapped.
    int framesShown() const { return framesShown_; }

    // Event handlers the canvases' tables bind.
    // Erase-background and capture-lost events (and the main view's idle events).
    template <class Event>
    void onIgnoredEvent(Event&)
    {
    }
    // A view that follows a scene redraws once, while shown on screen, when that scene has rendered
    // since this view's last frame: every change of the model or of the main camera repaints the
    // main view, so a view with nothing new draws nothing (it used to redraw on every idle cycle,
    // a core busy for a view at rest).
    void onIdle(wxIdleEvent& event);
    // The key handling of every view: first the view's own keys (viewKey), then Shift, Control
    // and Alt (setModifier), the arrows (panView) and W, A, S, D (keyStep); a key nobody takes goes
    // on to the frame's menu accelerators. afterKey follows every key down.
    void onKeyDown(wxKeyEvent& event);
    void onKeyUp(wxKeyEvent& event);

protected:
    // The camera steps of the views: an arrow key pans by keyPanStep pixels, W A S D turn as a drag
    // of keyTurnStep pixels from the window centre, a wheel notch zooms by wheelZoomPerNotch.
    static constexpr int keyPanStep = 20;
    static constexpr int keyTurnStep = 20;
    static constexpr double wheelZoomPerNotch = 0.05;

    // Swaps the buffers of a finished frame and counts it.
    void showFrame();

    // Capture is taken once and released only while held.
    void captureMouse();
    void releaseMouse();
    // A press starts a drag: the pointer is remembered and the mouse captured.
    void beginDrag(int x, int y, int button);

    // True when the view took the key.
    virtual bool viewKey(int /*keyCode*/) { return false; }
    virtual void afterKey() {}
    virtual void setModifier(int keyCode, bool down) = 0;
    virtual void panView(int dx, int dy) = 0;
    // A view turn as if the pointer were dragged from the window centre by (dx, dy) pixels.
    virtual void keyStep(int dx, int dy) = 0;

    // The pointer at the last press or drag, and the button the drag belongs to.
    int lastMouseX = 0;
    int lastMouseY = 0;
    int dragButton = 0;
    bool leftDown = false;

    std::unique_ptr<wxGLContext> context;
    // The scene whose renders this view follows on idle; null for none.
    const Scene* followedScene = nullptr;

private:
    int framesShown_ = 0;
    // The followed scene's render count when this view last drew.
    int followedRenders_ = -1;
};
