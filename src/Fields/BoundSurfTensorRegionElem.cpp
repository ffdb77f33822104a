/*
 * Records a paint stroke on the surface as parallel per-sample arrays: triangle, local point,
 * world point, and a direction in the triangle frame with its 3D direction and perpendicular. The
 * constructor records the first sample with a zero direction. Each addSample takes the unit world
 * step from lastStrokePoint, blends it into the previous sample's direction, then appends the new
 * sample along that step. appendSample is the one place that grows all six arrays, keeping their
 * lengths equal.
 */
#include "Fields/BoundSurfTensorRegionElem.h"

#include "Fields/SelectedElement.h"
#include "ShapeObjects/Triangle.h"

using QuonMath::Vector2;
using QuonMath::Vector3;

namespace {

// A world direction in t's frame, made unit (zero stays zero).
Vector2 inTriangleFrame(const Triangle* t, const Vector3& d)
{
    Vector2 local(Vector3::dot(d, t->axisU), Vector3::dot(d, t->axisV));
    local.normalize();
    return local;
}

} // namespace

BoundSurfTensorRegionElem::BoundSurfTensorRegionElem(Triangle* t, const Vector2& localPoint, double width_,
                                                     double normalPart_, double decay_)
    : width(width_), normalPart(normalPart_), decay(decay_)
{
    const Vector3 point = t->localToWorld(localPoint.x, localPoint.y);
    lastStrokePoint = point;
    appendSample(t, localPoint, point, Vector2());
}

void BoundSurfTensorRegionElem::addSample(Triangle* t, const Vector2& localPoint)
{
    const Vector3 point = t->localToWorld(localPoint.x, localPoint.y);
    const Vector3 D = (point - lastStrokePoint).normalized();
    lastStrokePoint = point;
    if (!strokeTriangles.empty()) {
        const size_t last = strokeDirections.size() - 1;
        const Triangle* s = strokeTriangles[static_cast<int>(last)];
        // Summing two unit directions and normalizing gives their bisector: (1, 0) and (0, 1) give
        // about (0.707, 0.707).
        Vector2 d = strokeDirections[last] + inTriangleFrame(s, D);
        d.normalize();
        strokeDirections[last] = d;
        // The stored 3D direction and perpendicular are recomputed from the blended d, the
        // perpendicular being d turned +90° in the frame.
        strokeDirections3D[last] = s->axisU * d.x + s->axisV * d.y;
        strokePerps3D[last] = s->axisU * -d.y + s->axisV * d.x;
    }
    appendSample(t, localPoint, point, inTriangleFrame(t, D));
}

void BoundSurfTensorRegionElem::appendSample(Triangle* t, const Vector2& localPoint, const Vector3& point,
                                             const Vector2& d)
{
    strokeTriangles.add(t);
    strokeLocal.push_back(localPoint);
    strokePoints.push_back(point);
    strokeDirections.push_back(d);
    strokeDirections3D.push_back(t->axisU * d.x + t->axisV * d.y);
    strokePerps3D.push_back(t->axisU * -d.y + t->axisV * d.x);
}

void deleteRegionElemList(QuonMath::GPVector<BoundSurfTensorRegionElem>& list)
{
    list.deleteAll();
}
