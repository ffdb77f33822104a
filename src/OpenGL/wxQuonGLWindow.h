#pragma once
// The OpenGL canvas of the "XYZ Space" pane: it owns the main Scene and a GL context of its own,
// repaints on demand and turns mouse and keys into camera moves, edits and analysis commands.

#include "OpenGL/ViewGLCanvas.h"

#include <memory>

class Scene;

class wxQuonGLWindow : public ViewGLCanvas {
public:
    static constexpr int windowId = 1001;

    // Builds the scene on the default data (no GL call yet).
    wxQuonGLWindow(wxWindow* parent, const wxSize& size, const wxPoint& position);
    // The scene goes first, while its context can still be made current.
    ~wxQuonGLWindow() override;

    // Mean milliseconds of one render (with glFinish, without swapping) over 20 renders.
    double timeRendering();

    std::unique_ptr<Scene> scene;

private:
    ViewCamera& camera() override;
    void renderScene() override;
    void resizeScene(int width, int height) override;
    const OGLShaderPainter* panelPainter() const override;
    // The start-up's remaining loads.
    void firstFrameShown() override;

    // The default scheme's left drag turns the view (with Control, and the intersection
    // tetrahedron shown, the tetrahedron too) and the Veronese view follows; while the picked
    // degenerate point's plane is shown it turns the cut planes instead of the view. A key turns
    // the view alone.
    void turnView(int x, int y, bool byKey) override;
    void panView(int dx, int dy) override;
    void zoomView(double delta) override;
    // The alternative scheme edits with the mouse and turns only by keys.
    bool turnsByDrag() const override;
    // With Control held, the default scheme's middle drag and wheel move and scale the
    // intersection tetrahedron while it is shown, and the middle drag pans nothing.
    void dragPan(int dx, int dy) override;
    void wheelZoom(double delta) override;
    // A right click without a drag picks the mid point on the mode surface.
    void pressRight(int x, int y) override;
    void releaseRight(int x, int y) override;
    // The scene's editing: presses and releases go to Scene::onMousePress, drags while the press
    // was taken to Scene::onMouseDrag.
    bool editPress(int x, int y, bool right) override;
    void editRelease(bool right) override;
    void pointerDrag(int x, int y) override;
    // The analysis commands, the element removal, the key zoom and the render timing; Control+D.
    bool viewKey(int keyCode) override;
    // Enter, 6 and 7: the degenerate curves traced on a worker, as Detect Field Topology does.
    void traceCurves();
    // 1 and 2: the subdivision finder (2 with its test) on a worker, a bar of the tetrahedra and Cancel.
    void findCurveCells(bool tested);
    // Every key refreshes the panels.
    void afterKey() override;
    // Backspace and Delete: the selected region element (Surface Paint) or the current curve
    // element (Volume Sketch) goes.
    void removeSelectedElement();
    void markLayersDirty(std::initializer_list<int> layers);
    bool movesIntersectionTet() const;

    // Where the right button went down in the default scheme: a release there (no drag) picks the
    // mid point on the mode surface.
    int rightPressX = -1;
    int rightPressY = -1;
};
