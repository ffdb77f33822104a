#pragma once
// The OpenGL canvas of the "XYZ Space" pane, with a GL context of its own.

#include <wx/glcanvas.h>

#include <functional>
#include <memory>

class wxQuonGLWindow : public wxGLCanvas {
public:
    static constexpr int windowId = 1001;

    wxQuonGLWindow(wxWindow* parent, const wxSize& size, const wxPoint& position);
    ~wxQuonGLWindow() override;

    // Re-reads the model into every panel; the frame that owns the canvas sets it.
    std::function<void()> refreshAllPanels;

    // Frames finished on screen so far; a frame counts once its buffers are swapped.
    int framesShown() const { return framesShown_; }

private:
    void onPaint(wxPaintEvent& event);
    void onSize(wxSizeEvent& event);
    // Erase, capture-lost and idle events: the canvas repaints only on demand.
    template <class Event>
    void onIgnoredEvent(Event&) {}

    // Makes the context current on this canvas; false while the canvas cannot take it yet.
    bool makeCurrent();

    wxWindow* frame;
    std::unique_ptr<wxGLContext> context;
    bool ready = false;
    int framesShown_ = 0;

    wxDECLARE_EVENT_TABLE();
};
