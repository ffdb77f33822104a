#pragma once
// The OpenGL canvas of the "Veronese Sphere" pane: it owns the Veronese scene, redraws while shown
// after each frame of the main view (the sign of a change), turns mouse and keys into camera moves
// and picks the analysis's mid point on the unit sphere with the right button.

#include "OpenGL/VeroneseManifoldScene.h"
#include "OpenGL/ViewGLCanvas.h"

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

    std::unique_ptr<VeroneseManifoldScene> scene;
    Scene* mainScene;

private:
    ViewCamera& camera() override;
    void renderScene() override;
    void resizeScene(int width, int height) override;
    const OGLShaderPainter* panelPainter() const override;

    void turnView(int x, int y, bool byKey) override;
    void panView(int dx, int dy) override;
    void zoomView(double delta) override;
    // The default scheme's right button picks at the press and, with "Enable pick from MS" on, at
    // every drag.
    void pressRight(int x, int y) override;
    void releaseRight(int x, int y) override;
    void pointerDrag(int x, int y) override;
    // The default scheme's left release shows the view again.
    void leftReleased() override;
};
