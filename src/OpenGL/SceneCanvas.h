#pragma once
// What a Scene needs of the window that shows it: its own GL context, its client size and an
// immediate repaint. The main view canvas implements it; tests implement it over a test context.

class SceneCanvas {
public:
    virtual ~SceneCanvas() = default;
    // Makes the canvas's own GL context current; false while it has none.
    virtual bool makeContextCurrent() = 0;
    virtual void getClientSize(int& width, int& height) const = 0;
    // Refresh with background erase, then update: the paint runs before this returns.
    virtual void refreshNow() = 0;
    // Asks for a repaint from any thread; the paint runs later on the GUI thread. Nothing for a
    // canvas without a window.
    virtual void refreshFromAnyThread() {}
    // GUI thread: a repaint when the event loop is next idle; requests until then make one frame.
    virtual void refreshLater() {}
    // True while the user turns, pans or zooms the view and shortly after: frames may then be drawn
    // at less detail.
    virtual bool viewMoving() const { return false; }
};
