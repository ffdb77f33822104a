#pragma once
// The OpenGL canvas of the "XYZ Space" pane: it owns the main Scene and a GL context of its own,
// repaints on demand and turns mouse and keys into camera moves, edits and analysis commands.

#include "OpenGL/ViewGLCanvas.h"

#include <functional>
#include <memory>

class Scene;

class wxQuonGLWindow : public ViewGLCanvas {
public:
    static constexpr int windowId = 1001;

    // Builds the scene on the default data (no GL call yet).
    wxQuonGLWindow(wxWindow* parent, const wxSize& size, const wxPoint& position);
    // The scene goes first, while its context can still be made current.
    ~wxQuonGLWindow() override;

    // Re-reads the model into every panel; the frame that owns the canvas sets it.
    std::function<void()> refreshAllPanels;

    // Mean milliseconds of one render (with glFinish, without swapping) over 20 renders.
    double timeRendering();
    // Frames finished on screen so far; a frame counts once its buffers are swapped.
    int framesShown() const { return framesShown_; }

    std::unique_ptr<Scene> scene;
    // Both mouse schemes ignore every mouse event while this is false.
    bool mouseEnabled = true;

private:
    void onPaint(wxPaintEvent& event);
    void onSize(wxSizeEvent& event);
    void onMouse(wxMouseEvent& event);
    void onMouseDefault(wxMouseEvent& event);
    void onMouseAlternate(wxMouseEvent& event);
    void onKeyDown(wxKeyEvent& event);
    void onKeyUp(wxKeyEvent& event);
    // A view turn as if the pointer were dragged from the window centre by (dx, dy) pixels.
    void keyStep(int dx, int dy);
    // Backspace and Delete: the selected region element (Surface Paint) or the current curve
    // element (Volume Sketch) goes.
    void removeSelectedElement();
    void markLayersDirty(std::initializer_list<int> layers);
    // A press starts a drag: the pointer is remembered and the mouse captured.
    void beginDrag(int x, int y, int button);
    void setModifier(int keyCode, bool down);

    bool ready = false;
    wxWindow* frame;
    int lastMouseX = 0;
    int lastMouseY = 0;
    int dragButton = 0;
    bool leftDown = false;
    // Where the right button went down in the default scheme: a release there (no drag) picks the
    // mid point on the mode surface.
    int rightPressX = -1;
    int rightPressY = -1;
    bool editing = false;
    int framesShown_ = 0;

    wxDECLARE_EVENT_TABLE();
};
