// The scene's viewport, projection and view reset.

#include "OpenGL/Scene.h"

#include "Fields/BoundSurfTensorField.h"
#include "OpenGL/ViewSupport.h"
#include "ShapeObjects/PositionBounds.h"
#include "ShapeObjects/TetMesh.h"

#include <algorithm>
#include <limits>

namespace {

// Half extent of the perspective view before zoom and the aspect split; zoom 2 doubles the visible
// extent.
constexpr double perspectiveHalfExtent = 0.05;
constexpr double perspectiveNear = 1.0;
constexpr double perspectiveFar = 1000.0;
// A fitted mesh keeps this much room around it (as a factor of its reach).
constexpr double fitMargin = 1.06;

} // namespace

// Order matters: viewport and depth peeler first, then the projection matrix and the painter's
// clip planes. Matrix mode is left on MODELVIEW for later model-view loads. Last, the pickers get
// the new matrices and every cached layer is redrawn.
void Scene::setProjection()
{
    if (!makeCurrent())
        return;
    checkGLErrors(__LINE__);
    glViewport(viewportOffsetX, viewportOffsetY, viewportWidth, viewportHeight);
    if (painter)
        painter->placeDepthPeeler(viewportOffsetX, viewportOffsetY, viewportWidth, viewportHeight);
    checkGLErrors(__LINE__);
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixd(projectionMatrix().data());
    checkGLErrors(__LINE__);
    // The painter's planes are separate from the projection's own near and far values.
    if (perspective) {
        if (painter) {
            painter->nearPlane = 0.1;
            painter->farPlane = 100000.0;
        }
    } else {
        if (painter) {
            painter->nearPlane = 0.1;
            painter->farPlane = 8.0;
        }
    }
    glMatrixMode(GL_MODELVIEW);
    checkGLErrors(__LINE__);
    updatePickerMatrices();
    if (painter)
        painter->markAllLayersDirty();
    checkGLErrors(__LINE__);
}

Eigen::Matrix4d Scene::projectionMatrix() const
{
    const float aspect = viewportAspect();
    double x = 0.0, y = 0.0;
    if (perspective) {
        projectionHalfExtents(zoom * perspectiveHalfExtent, aspect, x, y);
        return frustumMatrix(x, y, perspectiveNear, perspectiveFar);
    }
    projectionHalfExtents(zoom * orthoHalfExtent, aspect, x, y);
    return orthographicMatrix(x, y, orthoNear, orthoFar);
}

void Scene::updatePickerMatrices()
{
    const Eigen::Matrix4d projection = projectionMatrix();
    // Both pickers share the same matrices; a picker that does not exist is skipped.
    for (RayPicker* picker : {rayPicker.get(), intersectionPicker.get()})
        if (picker)
            picker->setMatrices(appliedModelView.data(), projection.data());
}

void Scene::resize(int width, int height)
{
    // Zero or negative sizes, as from a minimised window, leave every size and matrix unchanged.
    if (width <= 0 || height <= 0)
        return;
    setViewportSize(width, height);
    setWindowSize(width, height);
    setProjection();
}

void Scene::defaultCamera()
{
    translation = QuonMath::Vector3(0.0, 0.0, -3.0);
    zoom = 0.75;
    applyZoom();
    std::fill(rotation, rotation + 16, 0.0f);
    std::fill(elementTransform, elementTransform + 16, 0.0f);
    // Indices 0, 5, 10 and 15 are the diagonal of a 4×4 array, so both matrices become the
    // identity.
    for (int i = 0; i < 4; ++i)
        rotation[5 * i] = elementTransform[5 * i] = 1.0f;
}

void Scene::resetView()
{
    // Also restores modes: orthographic, view mode 2, 3D design and interaction mode 0. The
    // projection is set before the model view.
    perspective = 0;
    defaultCamera();
    initLights();
    useStereographicProjection = false;
    showAxes = false;
    setProjection();
    setModelView(true);
    viewMode = 2;
    designDimension = 3;
    interactionMode = 0;
}

// The default zoom is kept unless the mesh needs more room, so this only ever widens the view.
void Scene::resetViewToFitMesh()
{
    defaultCamera();
    setProjection();
    setModelView(true);
    if (!tetMesh || tetMesh->vertices.empty())
        return;
    // The reset view looks along −z, unturned, at the normalised mesh: the x and y reach of its box
    // from the view's centre must lie within the projection's half extents.
    QuonMath::Vector3 lo, hi;
    positionBounds(tetMesh->vertices, std::numeric_limits<double>::max(), lo, hi);
    double x = 0.0, y = 0.0;
    projectionHalfExtents(orthoHalfExtent, viewportAspect(), x, y);
    // Worked case: lo = (−1.2, −0.5), hi = (0.8, 0.9) and half extents x = 1, y = 0.75 give
    // max(1.2, 1.2) · 1.06 = 1.272. That is larger than 0.75, so zoom becomes 1.272.
    const double fitted = std::max(std::max(-lo.x, hi.x) / x, std::max(-lo.y, hi.y) / y) * fitMargin;
    if (fitted <= zoom)
        return;
    zoom = fitted;
    applyZoom();
    setProjection();
}

// Both redraws build the shown surfaces first; this one refreshes the canvas at once, redrawLater
// defers it.
void Scene::redraw()
{
    buildShownSurfacesAhead();
    if (canvas)
        canvas->refreshNow();
}

void Scene::redrawLater()
{
    buildShownSurfacesAhead();
    if (canvas)
        canvas->refreshLater();
}

Matrix44 Scene::viewUnprojectMatrix()
{
    // Maps normalised device coordinates back to world coordinates.
    return inverse44(viewProjectMatrix());
}

Matrix44 Scene::viewProjectMatrix()
{
    // The projection applied after the model view, converted from Eigen's column-major storage.
    const Eigen::Matrix4d PM = projectionMatrix() * appliedModelView;
    return fromColumnMajor(PM.data());
}
