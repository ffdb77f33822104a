// The Veronese view's scene: construction, GL set-up, camera and projection, lights, the frame,
// the mid-point pick on the unit sphere and the jittered snapshot.

#include "OpenGL/VeroneseManifoldScene.h"

#include "Fields/TensorField3D.h"
#include "OpenGL/Scene.h"
#include "QuonOGL/src/OGLOutput.h"
#include "ShapeObjects/TetMesh.h"
#include "math/Constants.h"

#include <Eigen/Core>
#include <Eigen/Geometry>

#include <algorithm>
#include <cmath>

// Only the camera (eye at z = −3, zoom 0.9) and a picker over the main scene's boundary surface
// are set up here. GL state is built on the first successful makeCurrent.
VeroneseManifoldScene::VeroneseManifoldScene(SceneCanvas* canvas, Scene* mainScene, int viewportWidth,
                                             int viewportHeight, int windowWidth, int windowHeight)
    : ViewCamera(viewportWidth, viewportHeight, windowWidth, windowHeight, QuonMath::Vector3(0.0, 0.0, -3.0), 0.9),
      canvas(canvas), mainScene(mainScene), rayPicker(std::make_unique<RayPicker>(mainScene->boundarySurface))
{
}

VeroneseManifoldScene::~VeroneseManifoldScene()
{
    // The painter releases its GL objects in the context they were made in (it makes it current
    // itself); the off-screen context goes after it.
    painter.reset();
    offscreen.reset();
}

// Current context for this view's GL objects: the off-screen one while it exists, else the
// canvas's. The painter is given this as its callback.
bool VeroneseManifoldScene::makeObjectsContextCurrent()
{
    if (offscreen)
        return offscreen->makeCurrent();
    return canvas && canvas->makeContextCurrent();
}

void VeroneseManifoldScene::leaveOffscreen()
{
    // The painter's switches and the camera outlive the move; initGL resets the view.
    // Set-up made the painter in the off-screen context.
    struct Kept {
        bool coloredLicNoise, showWireframe, showVeroneseWireframe;
    } kept{painter->coloredLicNoise, painter->showWireframe, painter->showVeroneseWireframe};
    const double keptZoom = zoom;
    const QuonMath::Vector3 keptTranslation = translation;
    const bool keptAxes = showAxes;
    float keptRotation[16];
    std::copy_n(rotation, 16, keptRotation);
    // The painter goes first, so it can release its objects while the off-screen context still
    // exists.
    painter.reset();
    offscreen.reset();
    // Clearing the flag lets initGL run again in the canvas's context.
    glInitialized = false;
    // If the canvas cannot be made current, the view is left without a painter; a later
    // makeCurrent builds an off-screen context again.
    if (!canvas->makeContextCurrent())
        return;
    // initGL resets the camera and the painter, so the kept values are written back after it.
    initGL();
    painter->coloredLicNoise = kept.coloredLicNoise;
    painter->showWireframe = kept.showWireframe;
    painter->showVeroneseWireframe = kept.showVeroneseWireframe;
    zoom = painter->zoom = keptZoom;
    translation = keptTranslation;
    showAxes = keptAxes;
    std::copy_n(keptRotation, 16, rotation);
    setProjection();
    setModelView(true);
}

// Returns true only when a context is current and GL is set up in it. The canvas is preferred, and
// a scene living off screen is moved back to the canvas as soon as the canvas works.
bool VeroneseManifoldScene::makeCurrent()
{
    if (canvas && canvas->makeContextCurrent()) {
        if (offscreen)
            leaveOffscreen();
        else if (!glInitialized)
            initGL();
        return glInitialized && !offscreen;
    }
    // Objects made in the canvas's context cannot be used in another one.
    if (glInitialized && !offscreen)
        return false;
    if (!offscreen) {
        int w = windowWidth, h = windowHeight;
        if (canvas)
            canvas->getClientSize(w, h);
        // A non-positive client size falls back to the stored window size.
        auto context = std::make_unique<OffscreenGLContext>(w > 0 ? w : windowWidth, h > 0 ? h : windowHeight);
        if (!context->isValid())
            return false;
        offscreen = std::move(context);
    }
    if (!offscreen->makeCurrent())
        return false;
    if (!glInitialized)
        initGL();
    return true;
}

bool VeroneseManifoldScene::checkGLErrors(int line)
{
    // True when the shared checker reports a non-zero result.
    return ::checkGLErrors("OpenGL\\VeroneseManifoldScene", line) != 0;
}

void VeroneseManifoldScene::initGL()
{
    // Set before the calls below: resize, setProjection and resetView call makeCurrent, which
    // would otherwise run initGL again.
    glInitialized = true;
    initViewGLState();
    zoom = 1.0;
    painter = makeViewPainter([this] { makeObjectsContextCurrent(); }, zoom);
    // The mesh's face batch belongs to the main view's context; this view draws the mesh's edges
    // without it.
    painter->tetMesh = mainScene->tetMesh.get();
    painter->surfaceMesh = mainScene->boundarySurface;
    int w = 0, h = 0;
    canvas->getClientSize(w, h);
    resize(w, h);
    resetView();
    // Drawn once: a move to the canvas's context keeps the table (and the C generator's sequence).
    if (jitterX.front().empty())
        fillJitterTables(jitterX, jitterY);
    setModelView(true);
    checkGLErrors(__LINE__);
}

void VeroneseManifoldScene::resize(int width, int height)
{
    if (width <= 0 || height <= 0)
        return;
    // If the off-screen context cannot take the new size, nothing changes.
    if (offscreen && !offscreen->resize(width, height))
        return;
    viewportWidth = width;
    viewportHeight = height;
    rayPicker->width = width;
    rayPicker->height = height;
    setWindowSize(width, height);
    setProjection();
}

void VeroneseManifoldScene::updatePickerMatrices()
{
    // Uses the camera's matrix rather than the GL stack, so a snapshot's jitter does not reach the
    // picker.
    rayPicker->setMatrices(modelViewMatrix().data(), projectionMatrix().data());
}

Eigen::Matrix4d VeroneseManifoldScene::projectionMatrix() const
{
    double x = 0.0, y = 0.0;
    projectionHalfExtents(zoom * orthoHalfExtent, viewportAspect(), x, y);
    // The clip range 0 to 8 does not depend on zoom.
    return orthographicMatrix(x, y, 0.0, 8.0);
}

Eigen::Matrix4d VeroneseManifoldScene::modelViewMatrix() const
{
    return viewMatrix(translation, rotation);
}

void VeroneseManifoldScene::setProjection()
{
    if (!makeCurrent())
        return;
    glViewport(viewportOffsetX, viewportOffsetY, viewportWidth, viewportHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixd(projectionMatrix().data());
    if (painter) {
        painter->nearPlane = 0.1;
        painter->farPlane = 8.0;
    }
    updatePickerMatrices();
    checkGLErrors(__LINE__);
}

void VeroneseManifoldScene::setModelView(bool loadIdentity)
{
    if (!makeCurrent())
        return;
    glMatrixMode(GL_MODELVIEW);
    // Without identity the camera goes onto the current matrix (a snapshot pass's jitter).
    if (loadIdentity)
        glLoadMatrixd(modelViewMatrix().data());
    else
        glMultMatrixd(modelViewMatrix().data());
    updatePickerMatrices();
    checkGLErrors(__LINE__);
}

void VeroneseManifoldScene::redraw()
{
    if (canvas)
        canvas->refreshNow();
}

void VeroneseManifoldScene::trackballRotate(int x, int y)
{
    trackballStep(rotation, x, y);
    setModelView(true);
    redraw();
}

void VeroneseManifoldScene::pan(double dx, double dy)
{
    panBy(dx, dy);
    setModelView(true);
    redraw();
}

void VeroneseManifoldScene::zoomBy(double delta)
{
    // smallViewMaximumZoom is passed as the bound, and the painter's copy of zoom is kept in step
    // before the projection is rebuilt.
    zoomStep(delta, smallViewMaximumZoom);
    if (painter)
        painter->zoom = zoom;
    setProjection();
    redraw();
}

void VeroneseManifoldScene::rotateY(float degrees)
{
    // Degrees to radians: 90 becomes π/2.
    const float theta = static_cast<float>(static_cast<double>(degrees) / 180.0 * QuonMath::pi);
    const Eigen::Matrix4f R = Eigen::Affine3f(Eigen::AngleAxisf(-theta, Eigen::Vector3f::UnitY())).matrix();
    Eigen::Map<Eigen::Matrix4f> view(rotation);
    // R on the left applies the turn after the existing rotation. eval() avoids aliasing, because
    // view is both read and written.
    view = (R * view).eval();
    setModelView(true);
    redraw();
}

void VeroneseManifoldScene::resetView()
{
    showAxes = false;
    translation = QuonMath::Vector3(0.0, 0.0, -3.0);
    zoom = 0.9;
    if (painter)
        painter->zoom = zoom;
    // The diagonal is set to ones, so the rotation becomes the identity.
    std::fill(rotation, rotation + 16, 0.0f);
    for (int i = 0; i < 4; ++i)
        rotation[5 * i] = 1.0f;
    initLights();
    setProjection();
    setModelView(true);
}

void VeroneseManifoldScene::initLights()
{
    const float light1Position[4] = {0.0f, 3.0f, 60.0f, 1.0f};
    setDefaultLights(light0, light1, shininess, light1Position);
    applyLights();
}

void VeroneseManifoldScene::applyLights()
{
    if (!makeCurrent())
        return;
    applyLightRecords(light0, light1, shininess);
    checkGLErrors(__LINE__);
}

void VeroneseManifoldScene::render()
{
    if (!makeCurrent())
        return;
    // Every frame, a snapshot's passes too: the sphere's curves are thousands of tubes a few pixels
    // across, which at full tessellation took seconds a frame under a software renderer.
    painter->sizedDetail = true;
    beginViewFrame(*painter);
    drawScene();
    if (painter->showVeroneseWireframe)
        painter->drawMeshEdgesBlack(painter->tetMesh);
    glFlush();
    checkGLErrors(__LINE__);
}

void VeroneseManifoldScene::pickMidOnSphere(int x, int y)
{
    double t = 0.0;
    QuonMath::Vector3 p;
    // Window y grows downward and the viewport's y upward, so y is flipped against windowHeight.
    // The target is the unit sphere at the origin; a miss leaves the field untouched.
    if (!rayPicker->pickSphere(x - viewportOffsetX, windowHeight - viewportOffsetY - y, t, p, 0.0, 0.0, 0.0, 1.0))
        return;
    TensorField3D& field = *mainScene->field;
    field.pickedMid = p;
    // The antipode, for example (0, 0, 1) gives (0, 0, −1).
    field.pickedMidOpposite = p * -1.0;
}

bool VeroneseManifoldScene::saveImage(const std::string& path, const SnapshotSteps& afterPass)
{
    if (!makeCurrent())
        return false;
    const int width = viewportWidth, height = viewportHeight;
    // The picker is resized with the viewport, so picks during the passes match the snapshot's
    // square.
    viewportWidth = viewportHeight = rayPicker->width = rayPicker->height = snapshotSize;
    setProjection();
    glActiveTexture(GL_TEXTURE0);
    const bool finished = writeJitteredSnapshot(
        snapshotSize, jitterX.back(), jitterY.back(), zoom * jitterScale,
        [this] {
            setModelView(false);
            render();
        },
        afterPass, [this] { makeCurrent(); }, path);
    // The window's sizes are restored and one normal frame is drawn, so the canvas no longer shows
    // the last jittered pass.
    viewportWidth = rayPicker->width = width;
    viewportHeight = rayPicker->height = height;
    setProjection();
    setModelView(true);
    render();
    return finished;
}
