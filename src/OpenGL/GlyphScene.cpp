// One basis-tensor glyph view: set-up, camera, the glyph and the drag that turns the tensor.
#include "OpenGL/GlyphScene.h"

#include "Fields/LinearFieldMath.h"
#include "Fields/TensorField3D.h"
#include "OpenGL/Scene.h"
#include "QuonOGL/src/OGLOutput.h"
#include "gui/console/ConsoleLog.h"
#include "math/Tensor3DInfo.h"

#include <algorithm>

namespace {

// Column-major identity, used to reset all four view turns and drag steps.
constexpr std::array<float, 16> identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// The upper-left 3 × 3 block of a column-major 4 × 4, acting on column vectors.
QuonMath::Matrix33 block3(const std::array<float, 16>& m)
{
    // Entry m[4·c + r] is row r, column c, so the arguments are the block's rows in order.
    return QuonMath::Matrix33(m[0], m[4], m[8], m[1], m[5], m[9], m[2], m[6], m[10]);
}

} // namespace

GlyphScene::GlyphScene(SceneCanvas* canvas, Scene* mainScene, int viewportWidth, int viewportHeight, int windowWidth,
                       int windowHeight)
    : ViewCamera(viewportWidth, viewportHeight, windowWidth, windowHeight, QuonMath::Vector3(0.0, 0.0, -3.0), 0.75),
      canvas(canvas), mainScene(mainScene)
{
    viewRotation.fill(identity);
    stepRotation.fill(identity);
}

GlyphScene::~GlyphScene()
{
    painter.reset();
}

bool GlyphScene::makeCurrent()
{
    // A missing canvas or a failed context leaves glInitialized false, so a later call tries
    // initGL again.
    if (!canvas || !canvas->makeContextCurrent())
        return false;
    if (!glInitialized)
        initGL();
    return true;
}

bool GlyphScene::checkGLErrors(int line)
{
    return ::checkGLErrors("OpenGL\\GlyphScene", line) != 0;
}

void GlyphScene::initGL()
{
    // This is set before anything else, because resetView and setModelView call makeCurrent.
    // Without it, they would re-enter initGL.
    glInitialized = true;
    initViewGLState();
    zoom = 1.0;
    painter = makeViewPainter([this] { canvas->makeContextCurrent(); }, zoom);
    int w = 0, h = 0;
    canvas->getClientSize(w, h);
    setWindowSize(w, h);
    // The view is reset before setModelView so that the translation and viewRotation it loads are
    // the initial ones.
    resetView();
    setModelView();
    checkGLErrors(__LINE__);
}

void GlyphScene::resetView()
{
    translation = QuonMath::Vector3(0.0, 0.0, -3.0);
    zoom = 0.75;
    if (painter)
        painter->zoom = zoom;
    viewRotation.fill(identity);
    stepRotation.fill(identity);
    initLights();
    setProjection();
}

void GlyphScene::initLights()
{
    const float light1Position[4] = {1.5f, 1.5f, 1.5f, 1.0f};
    setDefaultLights(light0, light1, shininess, light1Position);
    applyLights();
}

void GlyphScene::applyLights()
{
    if (!makeCurrent())
        return;
    applyLightRecords(light0, light1, shininess);
    checkGLErrors(__LINE__);
}

void GlyphScene::setProjection()
{
    if (!makeCurrent())
        return;
    glViewport(viewportOffsetX, viewportOffsetY, viewportWidth, viewportHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    double x = 0.0, y = 0.0;
    projectionHalfExtents(zoom * orthoHalfExtent, viewportAspect(), x, y);
    // The camera sits at z = −3, so the glyph at the origin lies well inside the depth range 0 to
    // 8.
    glOrtho(-x, x, -y, y, 0.0, 8.0);
    if (painter) {
        painter->nearPlane = 0.1;
        painter->farPlane = 8.0;
    }
    checkGLErrors(__LINE__);
}

void GlyphScene::setModelView()
{
    if (!makeCurrent())
        return;
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    if (basisIndex == 0)
        consolePrintLine("%d", callCounter++);
    glTranslatef(static_cast<float>(translation.x), static_cast<float>(translation.y),
                 static_cast<float>(translation.z));
    // Translation is applied after the rotation: the glyph turns about its own centre and is then
    // moved 3 units back.
    glMultMatrixf(viewRotation[basisIndex].data());
    checkGLErrors(__LINE__);
}

void GlyphScene::render(int index)
{
    checkGLErrors(__LINE__);
    // This is set before makeCurrent, because a first-time initGL calls setModelView, which reads
    // viewRotation[basisIndex].
    basisIndex = index;
    if (!makeCurrent())
        return;
    beginViewFrame(*painter);
    drawAxes();
    if (index >= 0 && index <= 3)
        drawBasisGlyph(index);
    glFlush();
}

void GlyphScene::drawAxes()
{
    glDisable(GL_LIGHTING);
    glEnable(GL_LINE_SMOOTH);
    glLineWidth(3.0f);
    glBegin(GL_LINES);
    for (int axis = 0; axis < 3; ++axis) {
        float end[3] = {0.0f, 0.0f, 0.0f};
        end[axis] = 1.0f;
        glColor3f(0.0f, 0.0f, 0.0f);
        // Each axis runs from −1 in black to +1 in its own colour (x red, y green, z blue), and
        // the colour blends between the two.
        glVertex3f(-end[0], -end[1], -end[2]);
        glColor3f(axis == 0, axis == 1, axis == 2);
        glVertex3fv(end);
    }
    glEnd();
    glDisable(GL_LINE_SMOOTH);
}

QuonMath::Matrix33 GlyphScene::basisTensorOf(int index) const
{
    return mainScene->field->linCoeffs.tensor(QuonMath::LinearCoefficients::basisColumn(index));
}

void GlyphScene::drawBasisGlyph(int index)
{
    drawTensorGlyph(basisTensorOf(index), zoom);
    checkGLErrors(__LINE__);
}

void GlyphScene::drawTensorGlyph(const QuonMath::Matrix33& M, double s)
{
    QuonMath::Tensor3DInfo info;
    info.compute(M, false);
    const auto& e = info.eigenvectors;
    // Eigenvector i becomes column i of the frame. Drawing therefore also updates the field's
    // basis frame.
    mainScene->field->basisFrames[basisIndex] =
        QuonMath::Matrix33(e[0].x, e[1].x, e[2].x, e[0].y, e[1].y, e[2].y, e[0].z, e[1].z, e[2].z);
    // The glyph scales with zoom: zoom 0.75 draws it at 0.375.
    painter->drawSuperquadricGlyph(info, static_cast<float>(s * 0.5));
}

void GlyphScene::dragRotate(int x, int y)
{
    const int i = basisIndex;
    if (shiftDown) {
        trackballStep(viewRotation[i].data(), x, y);
        setModelView();
    } else {
        // The step is reset so it holds only this drag's motion, not an accumulation.
        stepRotation[i] = identity;
        trackballStep(stepRotation[i].data(), x, y);
        const QuonMath::Matrix33 V = block3(viewRotation[i]), D = block3(stepRotation[i]);
        // For these rotations, transposes are inverses. The drag step, made in view space, is
        // inverted and carried into field coordinates by Vᵀ … V before it turns the basis tensor.
        mainScene->field->rotateBasisTensor(i, V.transpose() * D.transpose() * V);
    }
    redraw();
}

void GlyphScene::pan(double dx, double dy)
{
    panBy(dx, dy);
    setModelView();
    redraw();
}

void GlyphScene::zoomBy(double delta)
{
    // zoom drives both the projection extents and the glyph's size, so both the painter and the
    // projection are updated.
    zoomStep(delta, smallViewMaximumZoom);
    if (painter)
        painter->zoom = zoom;
    setProjection();
    redraw();
}

void GlyphScene::redraw()
{
    if (canvas)
        canvas->refreshNow();
}
