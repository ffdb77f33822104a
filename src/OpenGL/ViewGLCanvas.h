#pragma once
// What the three OpenGL canvases share: a GL context of their own (not shared), the scene's view
// of the window (SceneCanvas), paint and size, both mouse schemes and the keys, the mouse capture,
// the count of frames shown and the redraw of the views that follow the model (the Veronese and
// glyph views) after a change. A canvas supplies its scene's camera and the hooks where the views
// differ: how a turn, a pan and a zoom reach its scene, the right button's picks (default scheme),
// the presses that edit (alternative scheme), its own keys.

#include "OpenGL/SceneCanvas.h"

// GLEW before the toolkit canvas, which includes GL/gl.h.
#include <GL/glew.h>
#include <wx/glcanvas.h>
#include <wx/timer.h>

#include <functional>
#include <memory>

class OGLShaderPainter;
class Scene;
class ViewCamera;

class ViewGLCanvas : public wxGLCanvas, public SceneCanvas {
public:
    // RGBA, double-buffered, with depth and stencil; window name "GLCanvas", full repaint on resize.
    ViewGLCanvas(wxWindow* parent, wxWindowID id, const wxSize& size, const wxPoint& position);

    bool makeContextCurrent() override;
    void getClientSize(int& width, int& height) const override;
    void refreshNow() override;
    void refreshFromAnyThread() override;
    void refreshLater() override;

    // Frames finished on screen so far; a frame counts once its buffers are swapped.
    int framesShown() const { return framesShown_; }
    // From a turn, pan or zoom of the view until settleDelayMs after the last one, and for the
    // first frame (only in a canvas that draws less detail meanwhile); then one frame is drawn at
    // full detail.
    bool viewMoving() const override { return viewMoving_; }
    static constexpr int settleDelayMs = 200;
    // A frame is on screen and the last one was drawn at full detail.
    bool fullDetailShown() const { return framesShown_ > 0 && !lastFrameCoarse_; }

    // While held (holds nest), every view keeps its last frame and its size: a long command
    // changes what the views draw on a worker thread, or renders into its own targets between
    // the updates of its progress dialog. A view that missed a paint or a resize catches up when
    // the last hold goes.
    static void holdPaints();
    static void releasePaints();
    static bool paintsHeld();

    // Re-reads the model into every panel; the frame (or the panel owning the view) sets it.
    std::function<void()> refreshAllPanels = [] {};
    // Both mouse schemes ignore every mouse event while this is false.
    bool mouseEnabled = true;

    // The event handlers of every canvas (one event table).
    // Erase-background and capture-lost events.
    template <class Event>
    void onIgnoredEvent(Event&)
    {
    }
    // Renders the scene and shows the frame when the context can be made current.
    void onPaint(wxPaintEvent& event);
    // The scene takes the new client size once the canvas and its parent are shown.
    void onSize(wxSizeEvent& event);
    // A view that follows a scene redraws once, while shown on screen, when that scene has rendered
    // since this view's last frame: every change of the model or of the main camera repaints the
    // main view, so a view with nothing new draws nothing (it used to redraw on every idle cycle,
    // a core busy for a view at rest).
    void onIdle(wxIdleEvent& event);
    // Both mouse schemes, chosen by programUiMode at every event: the default one turns with the
    // left button, picks with the right one (pressRight, releaseRight, pointerDrag); the
    // alternative one edits with both (editPress, editRelease, pointerDrag). In both the middle
    // button pans and the wheel zooms.
    void onMouse(wxMouseEvent& event);
    // The key handling of every view: first the view's own keys (viewKey), then Shift, Control
    // and Alt, the arrows (panView) and W, A, S, D (a turn from the window centre); a key nobody
    // takes goes on to the frame's menu accelerators. afterKey follows every key down.
    void onKeyDown(wxKeyEvent& event);
    void onKeyUp(wxKeyEvent& event);

protected:
    // The camera steps of the views: an arrow key pans by keyPanStep pixels, W A S D turn as a drag
    // of keyTurnStep pixels from the window centre, a wheel notch zooms by wheelZoomPerNotch.
    static constexpr int keyPanStep = 20;
    static constexpr int keyTurnStep = 20;
    static constexpr double wheelZoomPerNotch = 0.05;

    static bool alternativeScheme();

    // The sizes a canvas's scene starts with: the client size and, for a square viewport, its
    // shorter side.
    struct StartSize {
        int side, width, height;
    };
    StartSize startSize() const;

    // Swaps the buffers of a finished frame and counts it.
    void showFrame();
    // Before a move reaches the scene: the view is moving, and stops settleDelayMs after the last move.
    void noteViewMove();

    // Capture is taken once and released only while held.
    void captureMouse();
    void releaseMouse();
    // A press starts a drag: the pointer is remembered and the mouse captured.
    void beginDrag(int x, int y, int button);

    // The camera of the view's scene.
    virtual ViewCamera& camera() = 0;
    // One frame of the scene into the back buffer, no swap.
    virtual void renderScene() = 0;
    // The scene takes the client size.
    virtual void resizeScene(int width, int height) = 0;
    // The painter whose switches the panels show (null for none, or before the first paint): once
    // a paint has made it, the panels are refreshed.
    virtual const OGLShaderPainter* panelPainter() const { return nullptr; }
    // After the first frame on screen.
    virtual void firstFrameShown() {}

    // A turn by the drag from the scene's lastPointerNdc to (x, y): a left drag, or a key
    // (byKey) from the window centre.
    virtual void turnView(int x, int y, bool byKey) = 0;
    // The arrow keys and the alternative scheme's middle drags.
    virtual void panView(int dx, int dy) = 0;
    // A relative zoom step.
    virtual void zoomView(double delta) = 0;
    // Whether a left drag turns in the current scheme.
    virtual bool turnsByDrag() const { return true; }
    // The default scheme's middle drags and wheel.
    virtual void dragPan(int dx, int dy) { panView(dx, dy); }
    virtual void wheelZoom(double delta) { zoomView(delta); }
    // The default scheme's right button.
    virtual void pressRight(int /*x*/, int /*y*/) {}
    virtual void releaseRight(int /*x*/, int /*y*/) {}
    // Drags of the button that picks or edits (dragButton 2).
    virtual void pointerDrag(int /*x*/, int /*y*/) {}
    // The alternative scheme's presses and releases of the left or right button; a press returns
    // true when the following drags edit. A release acts at lastMouseX, lastMouseY.
    virtual bool editPress(int /*x*/, int /*y*/, bool /*right*/) { return false; }
    virtual void editRelease(bool /*right*/) {}
    // After the left button went up in either scheme.
    virtual void leftReleased() {}

    // True when the view took the key.
    virtual bool viewKey(int /*keyCode*/) { return false; }
    virtual void afterKey() {}

    bool ready = false;
    // A size event came while paints were held.
    bool sizeMissed = false;
    // The pointer at the last press or drag, and the button the drag belongs to: 0 the turn, 1 the
    // pan, 2 a pick or an edit.
    int lastMouseX = 0;
    int lastMouseY = 0;
    int dragButton = 0;
    bool leftDown = false;
    // The scene's press handler took the press (alternative scheme).
    bool editing = false;
    // The modifier keys as the key handlers saw them; the scene's camera gets the same.
    bool shiftDown = false;
    bool controlDown = false;
    bool altDown = false;
    // The default scheme's left press captures the mouse; every mouse event refreshes the panels
    // (else only in the alternative scheme).
    bool captureTurns = true;
    bool panelsFollowEveryMouseEvent = false;
    // The view's frames are drawn at less detail while it moves (viewMoving).
    bool coarserWhileMoving = false;

    // Made by the first makeContextCurrent.
    std::unique_ptr<wxGLContext> context;
    // The scene whose renders this view follows on idle; null for none.
    const Scene* followedScene = nullptr;

private:
    void setModifier(int keyCode, bool down);
    // The key turn: a drag from the window centre by (dx, dy) pixels.
    void keyStep(int dx, int dy);
    void keyPan(int dx, int dy);
    // The view stops moving; a frame drawn while it moved is drawn again at full detail.
    void settle();

    int framesShown_ = 0;
    bool viewMoving_ = false;
    // The last frame was drawn while moving: the stop redraws it.
    bool lastFrameCoarse_ = false;
    wxTimer settleTimer_;
    // The followed scene's render count when this view last drew.
    int followedRenders_ = -1;

    wxDECLARE_EVENT_TABLE();
};
