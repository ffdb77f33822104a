#pragma once
// The scene of one basis-tensor glyph view: one basis tensor of the linear field (0 T0, 1 TX,
// 2 TY, 3 TZ) as a superquadric glyph at the origin with the axes. A drag turns the basis tensor
// itself in the field (Shift: only the view). It holds view state and its own painter; the
// tensor belongs to the main Scene's field. No GL call before its canvas's context is current.

#include "OpenGL/OGLShaderPainter.h"
#include "OpenGL/SceneCanvas.h"
#include "OpenGL/ViewCamera.h"
#include "OpenGL/ViewSupport.h"
#include "math/Matrix33.h"
#include "math/Vector3.h"

#include <array>
#include <memory>

class Scene;

class GlyphScene : public ViewCamera {
public:
    // No GL call.
    GlyphScene(SceneCanvas* canvas, Scene* mainScene, int viewportWidth, int viewportHeight, int windowWidth,
               int windowHeight);
    // The painter goes in the canvas's context (it makes it current itself).
    ~GlyphScene();
    GlyphScene(const GlyphScene&) = delete;
    GlyphScene& operator=(const GlyphScene&) = delete;

    // The canvas's context current, initGL the first time; false without one.
    bool makeCurrent();
    void initGL();
    // One frame of basis tensor index into the current draw buffer; no swap.
    void render(int index);
    void setModelView();
    void setProjection();
    void resetView();
    void initLights();
    void applyLights();
    void drawAxes();
    void drawBasisGlyph(int index);
    // The glyph of M with uniform scale s; also writes M's eigen frame into the field.
    void drawTensorGlyph(const QuonMath::Matrix33& M, double s);
    // The left-drag edit: with Shift a turn of this view, else the same turn of the basis tensor.
    void dragRotate(int x, int y);
    void pan(double dx, double dy);
    // 0.05 per wheel notch; zoom stays in [1e-6, 10].
    void zoomBy(double delta);
    void redraw();
    bool checkGLErrors(int line);

    // The basis tensor of index 0 T0, 1 TX, 2 TY, 3 TZ from the field's coefficients.
    QuonMath::Matrix33 basisTensorOf(int index) const;

    SceneCanvas* canvas;
    Scene* mainScene;
    std::unique_ptr<OGLShaderPainter> painter;
    bool glInitialized = false;
    // Model-view set-ups of the T0 view so far.
    int callCounter = 0;
    int basisIndex = 0;
    // Per basis index, column-major 4 × 4: the view's turn and the last drag step.
    std::array<std::array<float, 16>, 4> viewRotation;
    std::array<std::array<float, 16>, 4> stepRotation;
    SceneLight light0;
    SceneLight light1;
    float shininess = 70.0f;
};
