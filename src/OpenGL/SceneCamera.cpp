// The main view's camera: the model-view matrix from translation and rotation, trackball,
// turn, pan and zoom, and the drags that move the field's intersection tetrahedron or turn the
// cut planes.

#include "OpenGL/Scene.h"

#include "Fields/BoundSurfTensorField.h"
#include "Fields/FieldPicks.h"
#include "Fields/ReferenceTetMoves.h"
#include "Fields/TensorCurveElem.h"
#include "Fields/TensorElem2D.h"
#include "Fields/TensorField3D.h"
#include "ShapeObjects/TetMesh.h"
#include "math/Constants.h"

#include <Eigen/Core>
#include <Eigen/Geometry>

#include <algorithm>
#include <cmath>

namespace {

constexpr double maximumZoom = 2000.0;

using ColumnMajor4f = Eigen::Map<Eigen::Matrix4f>;

// The upper-left 3 × 3 of a column-major 4 × 4 as GL receives it.
Eigen::Matrix3d upperLeft(const float m[16])
{
    return Eigen::Map<const Eigen::Matrix4f>(m).topLeftCorner<3, 3>().cast<double>();
}

QuonMath::Matrix33 toMatrix33(const Eigen::Matrix3d& m)
{
    return {m(0, 0), m(0, 1), m(0, 2), m(1, 0), m(1, 1), m(1, 2), m(2, 0), m(2, 1), m(2, 2)};
}

// The rotation of the trackball drag from lastPointerNdc to window pixel (x, y), in model space:
// Rᵀ·D·R with the view's rotation R and the drag's own D. lastPointerNdc follows the pointer.
Eigen::Matrix3d modelDragRotation(Scene& scene, int x, int y)
{
    float D[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    scene.trackballStep(D, x, y);
    const Eigen::Matrix3d R = upperLeft(scene.rotation);
    return R.transpose() * upperLeft(D) * R;
}

} // namespace

void Scene::setModelView(bool loadIdentity)
{
    if (!makeCurrent())
        return;
    glMatrixMode(GL_MODELVIEW);
    // A plane fixed to the view keeps its eye-space normal across the change.
    const bool turnCutPlane = loadIdentity && tetMesh && tetMesh->fixCutPlane;
    const QuonMath::Vector3 eyeNormal = turnCutPlane ? cutNormalInEye() : QuonMath::Vector3();
    appliedModelView = modelViewMatrix();
    // Without identity the camera goes onto the current matrix (a snapshot pass's jitter).
    if (loadIdentity)
        glLoadMatrixd(appliedModelView.data());
    else
        glMultMatrixd(appliedModelView.data());
    updatePickerMatrices();
    // Carving follows the camera: every turn puts the plane back at offset 1 and clips again,
    // and the mask keeps what earlier cuts took away.
    if (tetMesh && tetMesh->maskEnabled)
        setCutPlaneOffset(1.0);
    if (turnCutPlane)
        setCutPlaneNormalFromView(eyeNormal.x, eyeNormal.y, eyeNormal.z);
    if (painter)
        painter->markAllLayersDirty();
    checkGLErrors(__LINE__);
}

Eigen::Matrix4d Scene::modelViewMatrix() const
{
    return viewMatrix(translation, rotation);
}

void Scene::rotateView(int x, int y)
{
    trackballStep(rotation, x, y);
    setModelView(true);
    redraw();
}

void Scene::rotateY(float angle)
{
    const float theta = static_cast<float>(static_cast<double>(angle) / 180.0 * QuonMath::pi);
    const Eigen::Matrix4f R = Eigen::Affine3f(Eigen::AngleAxisf(theta, Eigen::Vector3f::UnitY())).matrix();
    ColumnMajor4f view(rotation);
    view = (R.transpose() * view).eval();
    setModelView(true);
    redraw();
}

void Scene::pan(double dx, double dy)
{
    panBy(dx, dy);
    setModelView(true);
    redraw();
}

void Scene::zoomView(double delta)
{
    zoomStep(delta, maximumZoom);
    applyZoom();
    setProjection();
    redraw();
}

void Scene::applyZoom()
{
    if (painter)
        painter->zoom = zoom;
    elementSize = std::min(0.15 * zoom, 1.0);
    applyElementSize();
}

void Scene::applyElementSize()
{
    if (!surfaceField)
        return;
    for (TensorElem2D* element : surfaceField->elements) {
        element->size = elementSize;
        element->updateGeometry();
    }
}

void Scene::setPointerPosition(int x, int y)
{
    float p[2];
    pointerNdc(x, y, p);
    if (surfaceField && surfaceField->activeElement)
        std::copy_n(p, 2, surfaceField->activeElement->pointerNdc.begin());
    TensorCurveElem* curve = field ? field->currentCurveElem : nullptr;
    if (curve && curve->editState == 0)
        std::copy_n(p, 2, curve->pointerNdc.begin());
}

void Scene::rotateIntersectionTet(int x, int y)
{
    if (!field)
        return;
    const Eigen::Matrix3d M = modelDragRotation(*this, x, y);
    auto& corners = field->tetCornerPoints;
    // About the marked corner, or about the centroid when none is marked.
    const Eigen::Vector3d pivot = field->pickedCorner >= 0 ? Eigen::Vector3d(corners.col(field->pickedCorner))
                                                           : Eigen::Vector3d(corners.rowwise().mean());
    for (int k = 0; k < 4; ++k)
        corners.col(k) = pivot + M * (corners.col(k) - pivot);
    applyTetVertices(*field, true);
    redraw();
}

void Scene::turnPickedPlanes(int x, int y)
{
    if (!field)
        return;
    const Eigen::Matrix3d M = modelDragRotation(*this, x, y);
    FieldPicks& picks = fieldPicks();
    picks.curvePlaneRotation.preMultiply(toMatrix33(M));
    picks.updatePickedCurvePlane(field->linCoeffs);
    // Stored in floats: made a rotation again at every step, so many small drags do not skew it.
    Eigen::Map<Eigen::Matrix4f> element(elementTransform);
    const Eigen::Matrix3d turned = Eigen::Quaterniond(M * upperLeft(elementTransform)).normalized().toRotationMatrix();
    element.topLeftCorner<3, 3>() = turned.cast<float>();
    picks.planeRotation = toMatrix33(upperLeft(elementTransform));
    picks.updateSlicePlanes(field->linCoeffs, false, false);
    redraw();
}

void Scene::translateIntersectionTet(double dx, double dy)
{
    if (!field)
        return;
    const Eigen::Vector3d eyeShift(panStep * zoom * dx, -panStep * zoom * dy, 0.0);
    const Eigen::Vector3d t = upperLeft(rotation).transpose() * eyeShift;
    auto& corners = field->tetCornerPoints;
    // The marked corner alone, or the whole tetrahedron.
    for (int k = 0; k < 4; ++k)
        if (field->pickedCorner < 0 || field->pickedCorner == k)
            corners.col(k) += t;
    applyTetVertices(*field, true);
    redraw();
}

void Scene::scaleIntersectionTet(double amount)
{
    if (!field)
        return;
    auto& corners = field->tetCornerPoints;
    const bool marked = field->pickedCorner >= 0;
    const Eigen::Vector3d pivot =
        marked ? Eigen::Vector3d(corners.col(field->pickedCorner)) : Eigen::Vector3d(corners.rowwise().mean());
    const double factor = std::exp(marked ? -amount : amount);
    for (int k = 0; k < 4; ++k)
        corners.col(k) = pivot + factor * (corners.col(k) - pivot);
    applyTetVertices(*field, true);
    redraw();
}
