/*
 * Builds a GlyphScene for one basis index and renders only that index. A turn rotates the glyph
 * through the scene and then runs editRefresh. editRefresh rereads the panel, updates the main
 * scene's linear field and the Veronese canvas, and reruns the analysis. It then marks the main
 * painter's layers 1 to 3 dirty and redraws both scenes. linearFieldUpdates_ counts the
 * updateLinearField calls.
 */
#include "OpenGL/wxVessaGLGlyphWindow.h"

#include "Fields/LinearFieldPipeline.h"
#include "Fields/TensorField3D.h"
#include "OpenGL/Scene.h"
#include "OpenGL/wxVeroneseManifoldGLWindow.h"

wxVessaGLGlyphWindow::wxVessaGLGlyphWindow(wxWindow* parent, Scene* mainScene, const wxSize& size,
                                           const wxPoint& position, int basisIndex)
    : ViewGLCanvas(parent, windowId, size, position), mainScene(mainScene), basisIndex(basisIndex)
{
    const StartSize s = startSize();
    scene = std::make_unique<GlyphScene>(this, mainScene, s.side, s.side, s.width, s.height);
    scene->basisIndex = basisIndex;
    followedScene = mainScene;
    ready = true;
}

wxVessaGLGlyphWindow::~wxVessaGLGlyphWindow()
{
    scene.reset();
}

ViewCamera& wxVessaGLGlyphWindow::camera()
{
    return *scene;
}

void wxVessaGLGlyphWindow::renderScene()
{
    scene->render(basisIndex);
}

void wxVessaGLGlyphWindow::resizeScene(int width, int height)
{
    // A zero size, as while minimised, is ignored, so the scene keeps its last valid size.
    if (width > 0 && height > 0)
        scene->setWindowSize(width, height);
}

void wxVessaGLGlyphWindow::editRefresh(bool withPanelRepaint)
{
    TensorField3D& field = *mainScene->field;
    refreshPanel();
    if (field.showWedgeTrisectorMap)
        mainScene->colorSphereVertices();
    // Each flag that is on triggers its own update: with both on, the field updates twice and the
    // counter grows by 2.
    for (bool on : {field.showNewDegenerateCurves, field.showNewDegenerateCurvesWT})
        if (on) {
            mainScene->updateLinearField();
            ++linearFieldUpdates_;
        }
    if (wxVeroneseManifoldGLWindow* veronese = mainScene->veroneseCanvas) {
        veronese->Update();
        veronese->Refresh(true);
    }
    analyzeLinearField(field);
    if (mainScene->painter)
        for (int layer : {1, 2, 3})
            mainScene->painter->layerDirty[layer] = true;
    mainScene->redraw();
    scene->redraw();
    if (withPanelRepaint) {
        GetParent()->Refresh(true);
        GetParent()->Update();
    }
    refreshNow();
}

void wxVessaGLGlyphWindow::turnView(int x, int y, bool byKey)
{
    scene->dragRotate(x, y);
    // Only the alternative scheme's mouse drags skip the parent repaint; key turns and
    // default-scheme drags repaint it.
    editRefresh(byKey || !alternativeScheme());
}

void wxVessaGLGlyphWindow::panView(int dx, int dy)
{
    scene->pan(dx, dy);
}

void wxVessaGLGlyphWindow::zoomView(double delta)
{
    scene->zoomBy(delta);
}

void wxVessaGLGlyphWindow::leftReleased()
{
    refreshNow();
    // The analysis reruns on every left release, in either scheme.
    analyzeLinearField(*mainScene->field);
    if (!alternativeScheme())
        mainScene->redraw();
}
