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

    std::unique_ptr<Scene> scene;
    // Both mouse schemes ignore every mouse event while this is false.
    bool mouseEnabled = true;

private:
    void onPaint(wxPaintEvent& event);
    void onSize(wxSizeEvent& event);
    void onMouse(wxMouseEvent& event);
    void onMouseDefault(wxMouseEvent& event);
    void onMouseAlternate(wxMouseEvent& event);
    // The analysis commands, the element removal, the key zoom and the render timing; Control+D.
    bool viewKey(int keyCode) override;
    // Every key refreshes the panels.
    void afterKey() override;
    void keyStep(int dx, int dy) override;
    void panView(int dx, int dy) override;
    // Backspace and Delete: the selected region element (Surface Paint) or the current curve
    // element (Volume Sketch) goes.
    void removeSelectedElement();
    void markLayersDirty(std::initializer_list<int> layers);
    void setModifier(int keyCode, bool down) override;

    bool ready = false;
    wxWindow* frame;
    // Where the right button went down in the default scheme: a release there (no drag) picks the
    // mid point on the mode surface.
    int rightPressX = -1;
    int rightPressY = -1;
    bool editing = false;

    wxDECLARE_EVENT_TABLE();
};
