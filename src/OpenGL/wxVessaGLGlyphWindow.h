#pragma once
// One basis-tensor glyph canvas of the "Linear Tensor Fields" pane (0 T0, 1 TX, 2 TY, 3 TZ): it
// owns its GlyphScene and a GL context, redraws while shown after a frame of the main view (the
// sign of a change) and after its own edits, and turns drags and the keys W, A, S, D into turns
// of its basis tensor, after which the panels, the analysis and the other views are brought up to
// date.

#include "OpenGL/GlyphScene.h"
#include "OpenGL/ViewGLCanvas.h"

#include <functional>
#include <memory>

class Scene;

class wxVessaGLGlyphWindow : public ViewGLCanvas {
public:
    static constexpr int windowId = 1241;

    wxVessaGLGlyphWindow(wxWindow* parent, Scene* mainScene, const wxSize& size, const wxPoint& position,
                         int basisIndex);
    ~wxVessaGLGlyphWindow() override;

    // Re-reads the model into the parent panel; the panel sets it.
    std::function<void()> refreshPanel = [] {};
    // Times the edit refresh asked the main scene for the linear field's curves.
    int linearFieldUpdates() const { return linearFieldUpdates_; }

    std::unique_ptr<GlyphScene> scene;
    Scene* mainScene;
    int basisIndex;

private:
    ViewCamera& camera() override;
    void renderScene() override;
    // The window size and the centred viewport's offsets; no GL call, the viewport keeps its size.
    void resizeScene(int width, int height) override;

    // A drag or key turn of the basis tensor (with Shift, of the view), then the edit refresh.
    void turnView(int x, int y, bool byKey) override;
    void panView(int dx, int dy) override;
    void zoomView(double delta) override;
    // The left release runs the analysis again (and, in the default scheme, redraws the main view).
    void leftReleased() override;
    // After an edit of the basis tensor: the panels, analysis and views; withPanelRepaint false
    // for the alternative scheme's drags.
    void editRefresh(bool withPanelRepaint);

    int linearFieldUpdates_ = 0;
};
