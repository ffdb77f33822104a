// The picks of design elements and their handles, mode sliders and surface singularities.
#include "Fields/BoundSurfSingularity.h"
#include "Fields/BoundSurfTensorField.h"
#include "Fields/DegenCurveTracer.h"
#include "Fields/DegeneratePoint.h"
#include "Fields/DesignState.h"
#include "Fields/Hyperstreamline.h"
#include "Fields/LinearFieldBasis.h"
#include "Fields/LinearFieldResults.h"
#include "Fields/ModeSlider.h"
#include "Fields/SelectedElement.h"
#include "Fields/StreamPoint.h"
#include "Fields/TensorCurveElem.h"
#include "Fields/TensorElem2D.h"
#include "Fields/TensorElem3D.h"
#include "OpenGL/RayPicker.h"
#include "ShapeObjects/Triangle.h"
#include "math/Constants.h"

#include <cmath>

using QuonMath::Vector3;

namespace {

// The nearest hit in front of the eye so far; a candidate replaces it only when strictly nearer,
// so of equal distances the first wins.
template <class Item>
struct Nearest {
    // An item that stays null means nothing was hit; t begins at the miss value the caller passes
    // (noHit or noTriangleHit), so any hit at or beyond that value is turned away.
    Item* item = nullptr;
    double t;
    explicit Nearest(double miss) : t(miss) {}
    bool offer(Item* candidate, double hit)
    {
        // Hits at or behind the ray origin are refused, and so is a hit that is not strictly
        // nearer than the current one.
        if (hit <= 0.0 || hit >= t)
            return false;
        t = hit;
        item = candidate;
        return true;
    }
    // Returns true only when this sphere has just become the nearest hit. Callers use that moment
    // to set their side outputs (flag, part, handle, gGrabbedHandle), so those outputs follow
    // whichever candidate last won.
    bool sphere(Item* candidate, const Vector3& O, const Vector3& D, const Vector3& centre, double radius)
    {
        double hit;
        return nearestSphereHit(O, D, centre, radius, hit) && offer(candidate, hit);
    }
    // Only the capsule's entry distance competes; the exit distance is not used.
    bool capsule(Item* candidate, const Vector3& O, const Vector3& D, const Vector3& centre, const Vector3& axis,
                 double length, double radius)
    {
        double entry, exit;
        return rayCapsuleIntersect(centre, axis, length, radius, O, D, entry, exit) && offer(candidate, entry);
    }
};

} // namespace

// The three knobs sit on a circle of radius 0.18·scale in the screen plane around the element. For
// k = 0, θ = 30°, so the centre is p + (right·0.866 + up·0.5)·0.18·scale. The result is the kind
// of the nearest hit, or −1 when nothing is hit.
int RayPicker::pickElementHandle(double x, double y, const TensorElem3D& element, int& flag, double scale) const
{
    Vector3 O, D;
    unitRay(x, y, O, D);
    // flag becomes 1 only at the moment the first knob (kind 5) becomes the nearest hit. Otherwise
    // it stays −1.
    flag = -1;
    // The kinds are the candidates; the item pointer only marks that one was hit.
    static constexpr int kinds[] = {5, 9, 4, 6, 7, 8};
    // Each candidate is a pointer into kinds, so *best.item is the kind of the winner.
    Nearest<const int> best(noHit);
    auto screenAxis = [this](int column) {
        // Multiplying unproject by the homogeneous unit direction selects one of its columns. Its
        // normalised xyz part is the world direction of that screen axis.
        const Eigen::Vector4d a = unproject * Eigen::Vector4d::Unit(column);
        return Vector3(a.x(), a.y(), a.z()).normalized();
    };
    const Vector3 right = screenAxis(0), up = screenAxis(1);
    const Vector3& p = element.position;
    static constexpr double knobAngles[] = {30.0, 150.0, 270.0};
    for (int k = 0; k < 3; ++k) {
        const double theta = knobAngles[k] * QuonMath::degreesToRadians;
        const Vector3 centre = p + (right * std::cos(theta) + up * std::sin(theta)) * (0.18 * scale);
        if (best.sphere(&kinds[k], O, D, centre, 0.03 * scale) && k == 0)
            flag = 1;
    }
    if (element.axesShown) {
        for (int k = 0; k < 3; ++k)
            best.capsule(&kinds[3 + k], O, D, p, element.eigen.eigenvectors[k], 1.0, 0.02 * scale);
        // While the axes are shown, the body sphere is never tested.
        return best.item ? *best.item : -1;
    }
    double t;
    // Without axes, a hit on the body sphere returns 0 at once, even when a knob lies nearer.
    if (nearestSphereHit(O, D, p, 0.15 * scale, t))
        return 0;
    return best.item ? *best.item : -1;
}

// Each corner of the basis is a sphere of radius 0.05·scale. On a miss, t comes back as noHit and
// the result is null.
const TensorElem3D* RayPicker::pickCornerElement(double x, double y, const LinearFieldBasis& basis, double& t,
                                                 double scale) const
{
    Vector3 O, D;
    unitRay(x, y, O, D);
    Nearest<const TensorElem3D> best(noHit);
    for (const TensorElem3D& corner : basis.basisElements)
        best.sphere(&corner, O, D, corner.position, 0.05 * scale);
    t = best.t;
    return best.item;
}

// The ray starts in normalised device coordinates and points along +z. For example, x = width/2
// maps to 0, and every sphere centre lies on z = 0. part is 0 for the bar, 1 for the mode handle
// and 2 for the magnitude handle.
ModeSlider* RayPicker::pickModeSlider(double x, double y, const LinearFieldBasis& basis, int& part, double& t) const
{
    // In normalised device coordinates: the ray of the identity unprojection.
    const Vector3 O(2.0 * x / width - 1.0, 2.0 * y / height - 1.0, -1.0), D(0.0, 0.0, 1.0);
    Nearest<ModeSlider> best(noHit);
    part = -1;
    for (const auto& slider : basis.modeSliders) {
        if (!slider)
            continue;
        const double px = slider->position.x, py = slider->position.y, s = slider->size;
        const double f = ModeSlider::trackBegin;
        // The bar covers px+f·s to px+s, and the same range from py. Its sphere therefore sits at
        // the middle of that span, with half the span as its radius.
        const Vector3 barCentre((2.0 * px + f * s + s) / 2.0, (2.0 * py + f * s + s) / 2.0, 0.0);
        if (best.sphere(slider.get(), O, D, barCentre, (1.0 - f) * s / 2.0))
            part = 0;
        const SliderHandle* handles[] = {slider->modeHandle.get(), slider->magnitudeHandle.get()};
        for (int h = 0; h < 2; ++h) {
            // Both handles are dereferenced without a check, so every slider needs both of them.
            const SliderHandle& handle = *handles[h];
            // The knob lies the normalized fraction of the way along its track; a value of 0.5
            // places it midway.
            const QuonMath::Vector2 at = handle.trackStart + (handle.trackEnd - handle.trackStart) * handle.normalized;
            if (best.sphere(slider.get(), O, D, Vector3(at.x, at.y, 0.0), 0.3 * handle.knobSize))
                part = h + 1;
        }
    }
    t = best.t;
    return best.item;
}

// Each pair of consecutive stream points forms a capsule of radius 0.02·scale. point is set to the
// end of the winning segment that lies nearer the hit.
TensorCurveElem* RayPicker::pickCurveElement(double x, double y, const DesignState& design, double& t,
                                             StreamPoint*& point, double scale) const
{
    Vector3 O, D;
    unitRay(x, y, O, D);
    Nearest<TensorCurveElem> best(noHit);
    point = nullptr;
    for (TensorCurveElem* element : design.curveElements) {
        if (!element->curve)
            continue;
        // The loop stops at the last point, so a curve with a single point adds no segment.
        for (StreamPoint* q0 = element->curve->head; q0 && q0->next; q0 = q0->next) {
            StreamPoint* q1 = q0->next;
            const Vector3 segment = q1->position - q0->position;
            if (!best.capsule(element, O, D, (q0->position + q1->position) * 0.5, segment.normalized(),
                              segment.length(), 0.02 * scale))
                continue;
            // This runs only when the segment has just become the nearest, so point always belongs
            // to the element that is finally returned.
            const Vector3 h = O + D * best.t;
            point = (h - q0->position).length() < (h - q1->position).length() ? q0 : q1;
        }
    }
    t = best.t;
    return best.item;
}

// The bound point's sphere (radius 0.08·scale) sets gGrabbedHandle to 3, and ring pieces set 0 to
// 2. On a miss, gGrabbedHandle is left unchanged. Constraints without a bound point are skipped in
// both passes.
OConst* RayPicker::pickOConstHandle(double x, double y, const TensorCurveElem& element, double& t, double scale) const
{
    Vector3 O, D;
    unitRay(x, y, O, D);
    Nearest<OConst> best(noHit);
    const std::vector<OConst*> constraints = element.oConstList();
    for (OConst* c : constraints)
        if (c->boundPoint && best.sphere(c, O, D, c->boundPoint->position, 0.08 * scale))
            gGrabbedHandle = 3;
    // c3 is the ring radius, but the ring pieces keep an unscaled length of 0.16.
    const double c3 = 0.3 * scale;
    for (OConst* c : constraints) {
        if (!c->boundPoint)
            continue;
        const Vector3& P = c->boundPoint->position;
        const Vector3 &X = c->frame[0], &Y = c->frame[1], &Z = c->frame[2];
        // A short piece of each ring, placed where the ring crosses another axis.
        const struct {
            Vector3 centre, axis;
            int handle;
        } pieces[] = {{P + X * c3, Z, 1}, {P + X * c3, Y, 2}, {P + Y * c3, Z, 0}};
        for (const auto& piece : pieces)
            if (best.capsule(c, O, D, piece.centre, piece.axis, 0.16, 0.02 * scale))
                gGrabbedHandle = piece.handle;
    }
    t = best.t;
    return best.item;
}

// Every handle centre is lifted 0.05 along its triangle's normal. handle is 0 for the position, 1
// for the axis tip, 2 for the first corner and 3 for the rotation handle. It is written only when
// a handle wins.
TensorElem2D* RayPicker::pickSurfaceElementHandle(double x, double y, double& t, int& handle,
                                                  const BoundSurfTensorField& field) const
{
    Vector3 O, D;
    unitRay(x, y, O, D);
    Nearest<TensorElem2D> best(noTriangleHit);
    for (TensorElem2D* e : field.elements) {
        const Vector3 o = e->triangle->normal.normalized() * 0.05;
        const double r = e->handleSize;
        const Vector3 centres[] = {e->position, e->axisTip, e->corners[0], e->rotationHandle};
        // A regular element offers no rotation handle.
        const int count = e->type != TensorElem2D::regular ? 4 : 3;
        for (int h = 0; h < count; ++h)
            if (best.sphere(e, O, D, centres[h] + o, r))
                handle = h;
    }
    t = best.t;
    return best.item;
}

// The radius comes from the caller rather than from scale.
BoundSurfSingularity* RayPicker::pickSurfaceSingularity(double x, double y, double& t,
                                                        const BoundSurfTensorField& field, double radius) const
{
    Vector3 O, D;
    unitRay(x, y, O, D);
    Nearest<BoundSurfSingularity> best(noTriangleHit);
    for (BoundSurfSingularity* s : field.singularities)
        best.sphere(s, O, D, s->position, radius);
    t = best.t;
    return best.item;
}

// When traced curves exist, the result is a point owned by the tracer, and made is left untouched.
// Otherwise a new point is built into made, and t holds the distance from the ray to the segment
// rather than a distance along the ray.
DegeneratePoint* RayPicker::pickDegeneratePoint(double x, double y, const DegenCurveTracer& traced,
                                                const LinearFieldResults& lines, double& t, double scale,
                                                std::unique_ptr<DegeneratePoint>& made) const
{
    Vector3 O, D;
    unitRay(x, y, O, D);
    t = noHit;
    // The traced curves first; a curve joined into another is left without points.
    if (!traced.curves.empty()) {
        Nearest<DegeneratePoint> best(noHit);
        for (const DegenerateCurve* curve : traced.curves)
            for (DegeneratePoint* p = curve->head; p; p = p->next)
                best.sphere(p, O, D, p->position, 0.025 * scale);
        t = best.t;
        return best.item;
    }
    // Else the linear field's sampled degenerate lines: a new point on the segment passing nearest.
    const std::vector<Vector3>& points = lines.degenPoints;
    const std::vector<Vector3>& tangents = lines.degenDirections;
    const size_t count = std::min(points.size(), tangents.size());
    const int kind = lines.spatialGradientCase;
    // Kind 1 joins the samples into a polyline. Kind 2 casts rays from start, each scaled by
    // degenerateRayLength. Any other kind yields nothing.
    if (count == 0 || (kind == 1 && count < 2) || (kind != 1 && kind != 2))
        return nullptr;
    const Vector3 start = lines.constantFit * -1.0;
    double bestDistance = noHit, bestS = 0.0;
    size_t bestIndex = count;
    // For kind 1 with count 3, the segments are (0,1) and (1,2); kind 2 tests one ray per sample.
    for (size_t i = 0; i + (kind == 1 ? 1 : 0) < count; ++i) {
        const Vector3 a = kind == 1 ? points[i] : start;
        const Vector3 b = kind == 1 ? points[i + 1] : points[i] * degenerateRayLength;
        double s, segment;
        const double distance = raySegmentDistance(O, D, a, b, s, segment);
        // A candidate must pass closer than degeneratePickDistance. Because the comparison is
        // strict, the first of two equal distances wins.
        if (distance < bestDistance && distance < degeneratePickDistance) {
            bestDistance = distance;
            bestS = segment;
            bestIndex = i;
        }
    }
    if (bestIndex == count)
        return nullptr;
    t = bestDistance;
    made = std::make_unique<DegeneratePoint>();
    const size_t i = bestIndex;
    if (kind == 1) {
        // segment is used as the fraction from points[i] to points[i+1]. With 0.25, the point lies
        // a quarter of the way along, and the tangent is blended by the same fraction and then
        // normalised.
        made->position = points[i] + (points[i + 1] - points[i]) * bestS;
        made->frameTangent = (tangents[i] + (tangents[i + 1] - tangents[i]) * bestS).normalized();
    } else {
        made->position = start + points[i] * (bestS * degenerateRayLength);
        // Along a ray, the sampled direction is kept exactly as it is.
        made->frameTangent = tangents[i];
    }
    return made.get();
}
