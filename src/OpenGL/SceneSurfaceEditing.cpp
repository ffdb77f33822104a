// Mouse editing of the boundary-surface field: placing, moving, turning and removing its point
// elements, dragging singularities onto each other or onto a triangle, and painting region elements.
#include "OpenGL/Scene.h"

#include "Fields/BoundSurfSingularity.h"
#include "Fields/BoundSurfTensorField.h"
#include "Fields/DesignOperations.h"
#include "Fields/SelectedElement.h"
#include "Fields/TensorElem2D.h"
#include "Fields/TensorField3D.h"
#include "ShapeObjects/Corner.h"
#include "ShapeObjects/TetFace.h"
#include "ShapeObjects/Triangle.h"
#include "math/Constants.h"

#include <GL/glew.h>

#include <cmath>

using QuonMath::Vector2;
using QuonMath::Vector3;

namespace {

// The hit's coordinates in the triangle's frame from its barycentric weights.
Vector2 localPoint(const Triangle* t, const Vector3& b)
{
    return t->corners[0]->localPos * b.x + t->corners[1]->localPos * b.y + t->corners[2]->localPos * b.z;
}

// Radians in (−π, π]; callers subtract two results without wrapping, so a difference can fall
// outside that range.
double angleOf(const Vector2& d)
{
    return std::atan2(d.y, d.x);
}

} // namespace

// In a 2D design every triangle can be painted; otherwise only a triangle with a non-null, visible
// link.
bool Scene::paintable(const Triangle* t) const
{
    return designDimension == 2 || (t->link && t->link->visible);
}

// The ray distance is discarded; the barycentric weights are only meaningful when a triangle is
// returned.
Triangle* Scene::pickPaintableTriangle(int vx, int vy, Vector3& barycentric) const
{
    double t;
    Triangle* hit = rayPicker->pickTriangle(vx, vy, t, &barycentric);
    return hit && paintable(hit) ? hit : nullptr;
}

// Release commits the selected region element and reapplies every region element to the field,
// with the field as both source and target. Shift-press creates and selects a new region element
// at the hit, using the field's new-element settings. A plain press selects the region element of
// one vertex of the hit triangle. Only the shift-press returns true.
bool Scene::pressSurfacePaint(int vx, int vy, int pressed)
{
    BoundSurfTensorField& surface = *surfaceField;
    if (!pressed) {
        if (gSelectedElement) {
            surface.updateRegionElem(gSelectedElement);
            applyRegionElements(*field, *field, surface);
        }
        redraw();
        return false;
    }
    Vector3 b;
    Triangle* t = pickPaintableTriangle(vx, vy, b);
    if (!t)
        return false;
    if (shiftDown) {
        const TensorField3D& f = *field;
        auto* element = new BoundSurfTensorRegionElem(t, localPoint(t, b), f.newElemInfluenceDist, f.newElemLpFactor,
                                                      f.newElemSetting1);
        gSelectedElement = element;
        surface.regionElems.add(element);
        redraw();
        return true;
    }
    // The last vertex with a positive weight, so a press on an edge takes only its own vertices.
    const int k = b.z > 0 ? 2 : b.y > 0 ? 1 : b.x > 0 ? 0 : -1;
    // A negative k clears the selection, so a following drag paints nothing.
    gSelectedElement = k >= 0 ? surface.vertexRegionElem[t->vertices[k]] : nullptr;
    return false;
}

// Each drag event over a paintable triangle adds one sample to the selected element. A drag off
// the surface, or with nothing selected, is ignored.
void Scene::dragSurfacePaint(int vx, int vy)
{
    Vector3 b;
    Triangle* t = pickPaintableTriangle(vx, vy, b);
    if (!t || !gSelectedElement)
        return;
    gSelectedElement->addSample(t, localPoint(t, b));
    redraw();
}

bool Scene::pressSurfaceElement(int vx, int vy, int pressed)
{
    // Presses outside the viewport are ignored in both edit modes.
    if (vx < 0 || vx >= viewportWidth || vy < 0 || vy >= viewportHeight)
        return false;
    BoundSurfTensorField& surface = *surfaceField;
    double tt;
    Triangle* T = rayPicker->pickTriangle(vx, vy, tt);
    // Edit mode 0 edits point elements through their handles. Any other mode drags singularities.
    if (surface.editMode == 0) {
        if (!pressed) {
            surface.activeElement = nullptr;
            surface.activeHandle = -1;
            redraw();
            return false;
        }
        double te;
        int handle = -1;
        TensorElem2D* e = rayPicker->pickSurfaceElementHandle(vx, vy, te, handle, surface);
        // The handle must be nearer along the ray than the surface hit, so a handle hidden behind
        // the surface is not taken.
        if (e && tt > te) {
            if (handle == 2) {
                // The last element takes its place and index.
                surface.elements.deleteAt(e->index);
                surface.activeElement = nullptr;
                surface.activeHandle = -1;
                redraw();
                return false;
            }
            surface.activeElement = e;
            surface.activeHandle = handle;
            // Returning true starts a drag: dragSurfaceElement reads activeElement and
            // activeHandle until release clears them.
            return true;
        }
        // With no handle under the mouse, a shift-press on the surface adds an element at the
        // triangle's centroid with the current type and size.
        if (T && shiftDown) {
            surface.elements.add(
                new TensorElem2D(T, surface.newElementType, T->localCentroid.x, T->localCentroid.y, elementSize));
            redraw();
        }
        return false;
    }
    double ts;
    // The pick tolerance grows with zoom: at zoom 2 it is 0.1.
    BoundSurfSingularity* s = rayPicker->pickSurfaceSingularity(vx, vy, ts, surface, 0.05 * zoom);
    BoundSurfSingularity* grabbed = surface.pickedSingularity;
    // A press on a singularity grabs it. Releasing over another singularity cancels the grabbed
    // one against it, and releasing over a plain triangle moves it there.
    if (s && tt > ts) {
        if (pressed) {
            surface.pickedSingularity = s;
            return false;
        }
        if (grabbed) {
            surface.pickedSingularity = nullptr;
            surface.cancelSingularities(grabbed, s);
            redraw();
        }
    } else if (T && grabbed && !pressed) {
        surface.pickedSingularity = nullptr;
        surface.moveSingularity(grabbed, T);
        redraw();
    }
    // Every release drops the grab, including a release over empty space.
    if (!pressed)
        surface.pickedSingularity = nullptr;
    return false;
}

void Scene::dragSurfaceElement(int vx, int vy)
{
    BoundSurfTensorField& surface = *surfaceField;
    TensorElem2D* e = surface.activeElement;
    const int handle = surface.activeHandle;
    // The handles follow the mouse only in the orthographic projection.
    if (perspective || !e || (handle != 0 && handle != 1 && handle != 3))
        return;
    const Eigen::Matrix4d modelView = appliedModelView, projection = projectionMatrix();
    // First two components of P·M·(a, w).
    auto screen = [&](const Vector3& a, double w) {
        const Eigen::Vector4d eye = modelView * Eigen::Vector4d(a.x, a.y, a.z, w);
        Vector2 s;
        s.x = projection.row(0).dot(eye);
        s.y = projection.row(1).dot(eye);
        return s;
    };
    if (handle == 0) {
        double t;
        Triangle* target = rayPicker->pickTriangle(vx, vy, t);
        if (!target)
            return;
        // The element keeps its orientation on the screen.
        const double delta = angleOf(screen(e->triangle->axisU, 0)) - angleOf(screen(target->axisU, 0));
        e->angle += delta;
        e->handleAngle += delta;
        e->triangle = target;
        e->u = target->localCentroid.x;
        e->v = target->localCentroid.y;
        e->position = target->centroid;
    } else {
        auto unit = [](Vector2 d) {
            const double n = std::hypot(d.x, d.y);
            return n > 0.0 ? Vector2(d.x / n, d.y / n) : d;
        };
        // Mouse position mapped to [−1, 1] per axis: vx = viewportWidth/2 gives 0.
        const Vector2 mouse(2.0 * vx / viewportWidth - 1.0, 2.0 * vy / viewportHeight - 1.0);
        const Vector2 d1 = unit(screen(e->triangle->axisU, 0));
        const Vector2 d2 = unit(mouse - screen(e->position, 1));
        // The angle of the mouse direction from the element's centre, measured from its triangle's
        // on-screen u axis, minus a quarter turn.
        const double A = angleOf(d2) - angleOf(d1) - QuonMath::halfPi;
        if (handle == 1) {
            // Turning the whole element keeps the handle's offset from angle unchanged.
            e->handleAngle += A - e->angle;
            e->angle = A;
        } else {
            e->handleAngle = A;
            // Handle 3 leaves angle alone and records the handle's offset from it as phase.
            e->phase = e->handleAngle - e->angle;
        }
    }
    e->updateGeometry();
    redraw();
}
