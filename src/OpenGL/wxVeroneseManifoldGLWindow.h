#pragma once
// The OpenGL canvas of the "Veronese Sphere" pane: it owns the Veronese scene, redraws while shown
// after each frame of the main view (the sign of a change), turns mouse and keys into camera moves
// and picks the analysis's mid point on the unit sphere with the right button.

#include "OpenGL/VeroneseManifoldScene.h"
#include "OpenGL/ViewGLCanvas.h"

#include <functional>
#include <memory>

class Scene;

class wxVeroneseManifoldGLWindow : public ViewGLCanvas {
public:
    static constexpr int windowId = 1242;

    // Builds the scene (no GL call) and tells the main scene about this view.
    wxVeroneseManifoldGLWindow(wxWindow* parent, Scene* mainScene, const wxSize& size,
                               const wxPoint& position = wxDefaultPosition);
    // The scene goes first, in the context its objects live in.
    ~wxVeroneseManifoldGLWindow() override;

    // Renders and shows the view at once after the main view turned (the camera stays); a view
    // not shown on screen has nothing to show and draws nothing.
    void followMainView();
    // The right button's pick at a window position: the field's mid point and its opposite, both
    // logged.
    void reportPick(int x, int y);

    // Re-reads the model into every panel; the frame sets it.
    std::function<void()> refreshAllPanels = [] {};

    std::unique_ptr<VeroneseManifoldScene> scene;
    Scene* mainScene;

private:
    void onPaint(wxPaintEvent& event);
    void onSize(wxSizeEvent& event);
    void onMouse(wxMouseEvent& event);
    void onMouseDefault(wxMouseEvent& event);
    void onMouseAlternate(wxMouseEvent& event);
    // A view turn as if the pointer were dragged from the window centre by (dx, dy) pixels.
    void keyStep(int dx, int dy) override;
    void setModifier(int keyCode, bool down) override;
    void panView(int dx, int dy) override;

    bool ready = false;
    bool shiftDown = false;
    bool controlDown = false;
    bool altDown = false;

    wxDECLARE_EVENT_TABLE();
};
