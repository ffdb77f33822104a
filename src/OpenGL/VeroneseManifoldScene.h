#pragma once
// The scene of the Veronese sphere view: the linear field's structure on the sphere of
// directions. It holds view state (camera, projection, viewport, lights, jitter) and owns its
// painter and a ray picker; everything it draws belongs to the main Scene. It makes no GL call
// until it is asked to draw; every GL entry point makes its context current first and runs
// initGL once, and stops when there is none. While the canvas cannot make its context current
// (a pane never shown has no window on X11) the scene draws in an off-screen context of its own,
// into a drawable of the canvas's size; once the canvas can, the scene's GL objects move there
// (released in the off-screen context, made anew in the canvas's) and the camera is kept.

#include "OpenGL/OGLShaderPainter.h"
#include "OpenGL/OffscreenGLContext.h"
#include "OpenGL/RayPicker.h"
#include "OpenGL/SceneCanvas.h"
#include "OpenGL/ViewCamera.h"
#include "OpenGL/ViewSupport.h"
#include "math/Vector3.h"

#include <array>
#include <memory>
#include <string>

class Scene;

// The heat ramp of the magnitude map: black below 0, through red and yellow to white above 1.
QuonMath::Vector3 heatRampColor(double v);

class VeroneseManifoldScene : public ViewCamera {
public:
    // Makes no GL call; the picker is built over the main scene's boundary surface as it is now.
    VeroneseManifoldScene(SceneCanvas* canvas, Scene* mainScene, int viewportWidth, int viewportHeight, int windowWidth,
                          int windowHeight);
    // Releases the painter in the canvas's context (nothing when GL was never set up).
    ~VeroneseManifoldScene();
    VeroneseManifoldScene(const VeroneseManifoldScene&) = delete;
    VeroneseManifoldScene& operator=(const VeroneseManifoldScene&) = delete;

    // The canvas's context current (else the off-screen one), initGL the first time; false when
    // neither can be had.
    bool makeCurrent();
    // True while the scene draws off screen.
    bool drawsOffscreen() const { return offscreen != nullptr; }
    void initGL();
    // One frame into the current draw buffer; no swap.
    void render();
    void setModelView(bool loadIdentity);
    void setProjection();
    // The camera, column-major as GL takes it; GL and the picker both get these.
    Eigen::Matrix4d projectionMatrix() const;
    Eigen::Matrix4d modelViewMatrix() const;
    // New client size; sizes ≤ 0 (a minimised window) are ignored.
    void resize(int width, int height);
    void resetView();
    void initLights();
    void applyLights();
    void trackballRotate(int x, int y);
    void pan(double dx, double dy);
    // A relative step: 0.05 per wheel notch; zoom stays in [1e-6, 10].
    void zoomBy(double delta);
    // Turns the view about the y axis, degrees, after the stored rotation.
    void rotateY(float degrees);
    void redraw();
    // The window position's ray against the unit sphere: a hit p becomes the field's mid point,
    // −p its opposite; a miss changes nothing.
    void pickMidOnSphere(int x, int y);
    // The mean of 64 jittered renders at snapshotSize² (512²), as ".ppm" (exact extension) or through the
    // image writer; the viewport and projection are restored afterwards. afterPass as Scene's.
    bool saveImage(const std::string& path, const SnapshotSteps& afterPass = {});
    bool checkGLErrors(int line);

    // What a frame draws (VeroneseManifoldSceneDraw.cpp).
    void drawScene();
    // True when TX, TY, TZ are independent and T0 leaves their span: the field vanishes nowhere.
    bool isT0OutsideGradientSpan() const;

    // Side of saveImage's square image.
    int snapshotSize = 512;

    SceneCanvas* canvas;
    // The scene whose model this view draws; not owned.
    Scene* mainScene;
    // Before the painter: the painter's objects live in it and go first.
    std::unique_ptr<OffscreenGLContext> offscreen;
    std::unique_ptr<OGLShaderPainter> painter;
    std::unique_ptr<RayPicker> rayPicker;
    bool glInitialized = false;
    // Column-major 4 × 4, as GL takes it.
    float rotation[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    bool showAxes = false;
    JitterTables jitterX;
    JitterTables jitterY;
    double jitterScale = 0.004;
    SceneLight light0;
    SceneLight light1;
    float shininess = 70.0f;
    // Carried as the first value of the Veronese view file.
    double viewFileSpare = 0.0;

private:
    // The picker takes the camera.
    void updatePickerMatrices();
    // The context the scene's GL objects live in, made current without set-up.
    bool makeObjectsContextCurrent();
    // Releases the off-screen context with everything made in it; the next set-up runs in the
    // canvas's context and keeps the camera and the painter's switches.
    void leaveOffscreen();
    // The linear field's degenerate directions for each of the four switches: polylines as tubes,
    // isolated directions as markers or sign glyphs. The analysis is rerun first; its results
    // stay for the other views.
    void drawLinearFieldCurves();
    // The traced degenerate curves on the sphere, with their antipodal copies: tubes when the
    // field vanishes nowhere, else marker pairs; in the points' colours or the magnitude map.
    void drawDegenerateCurvesOnSphere();
    void drawSignGlyphs();
    // The model step before drawing: builds the mode and parameterised neutral surfaces this view
    // shows and the field does not hold yet.
    void buildShownSurfaces();
    // The mode surface's results on the sphere: the quads and quad vertices, the infinity
    // intersections, the complex boundaries and curves.
    void drawModeSurfaceSteps();
    // The same-frame records, the gamma-r zero points and the level-set points.
    void drawModePointSteps();
};
