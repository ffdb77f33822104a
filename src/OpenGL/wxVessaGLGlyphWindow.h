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

    // Re-reads the model into the parent panel, and into every panel; the panel sets them.
    std::function<void()> refreshPanel = [] {};
    std::function<void()> refreshAllPanels = [] {};
    // Times the edit refresh asked the main scene for the linear field's curves.
    int linearFieldUpdates() const { return linearFieldUpdates_; }

    std::unique_ptr<GlyphScene> scene;
    Scene* mainScene;
    int basisIndex;

private:
    void onPaint(wxPaintEvent& event);
    void onSize(wxSizeEvent& event);
    void onMouse(wxMouseEvent& event);
    void onMouseDefault(wxMouseEvent& event);
    void onMouseAlternate(wxMouseEvent& event);
    void setModifier(int keyCode, bool down) override;
    void panView(int dx, int dy) override;
    // A key turn: a drag from the window centre by (dx, dy) pixels, then the whole edit refresh.
    void keyStep(int dx, int dy) override;
    // After an edit of the basis tensor: the panels, analysis and views; withPanelRepaint false
    // in the alternative scheme.
    void editRefresh(bool withPanelRepaint);

    bool ready = false;
    bool shiftDown = false;
    bool controlDown = false;
    bool altDown = false;
    int linearFieldUpdates_ = 0;

    wxDECLARE_EVENT_TABLE();
};
