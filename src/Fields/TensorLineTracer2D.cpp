/*
 * Traces a line across a triangle mesh with fixed-length steps, keeping the position (u, v) and
 * direction in the current triangle's local frame. trace resets the tracer's state and calls step
 * repeatedly. step moves within the triangle, or at a crossed edge calls crossEdge to re-express
 * position and direction in the neighbour's frame. After every advance, followField turns the
 * direction to the field's value at the new position. previousTriangle and stepsInTriangle let a
 * step that cannot leave a freshly entered triangle go back the way it came.
 */
#include "Fields/TensorLineTracer2D.h"

#include "Fields/BoundSurfTensorField.h"
#include "Fields/BoundSurfValueMath.h"
#include "math/GeometryHelpers.h"

using QuonMath::Vector2;

namespace {

// Where the step from p to q meets the segment a b: the parameters along both, or false when
// they are parallel.
bool intersectSegments(const Vector2& p, const Vector2& q, const Vector2& a, const Vector2& b, double& alongStep,
                       double& alongEdge)
{
    const Vector2 d = q - p;
    const Vector2 e = b - a;
    // Cramer's rule. With p=(0,0), q=(1,0), a=(0.5,-1), b=(0.5,1), the denominator is 2,
    // w=(0.5,-1), and both parameters come out 0.5.
    const double denominator = d.x * e.y - d.y * e.x;
    if (denominator == 0.0)
        return false;
    const Vector2 w = a - p;
    alongStep = (w.x * e.y - w.y * e.x) / denominator;
    alongEdge = (w.x * d.y - w.y * d.x) / denominator;
    return true;
}

// The local position of a vertex in triangle t.
Vector2 localPositionOf(const Triangle* t, const Vertex* v)
{
    for (const Corner* c : t->corners) {
        if (c->vertex == v)
            return c->localPos;
    }
    // The zero vector when v is not a corner of t.
    return {};
}

} // namespace

TensorLineTracer2D::TensorLineTracer2D(BoundSurfTensorField* field_) : field(field_)
{
}

TensorLine2D* TensorLineTracer2D::trace(Triangle* start, double u0, double v0, const Vector2& d)
{
    // Each call makes a new line; the tracer keeps only a pointer to it.
    line = new TensorLine2D;
    line->directionFlag = directionFlag;
    line->addPoint(start, u0, v0);
    u = u0;
    v = v0;
    direction = d;
    currentTriangle = start;
    previousTriangle = nullptr;
    stepsInTriangle = 0;
    // Each advanced step adds one point and one segment, so a line has at most stepLimit + 1
    // points. The length limit is checked before each step.
    for (int32_t steps = 0; line->length < lengthLimit && steps < stepLimit; ++steps) {
        if (step() != advanced)
            break;
        line->addPoint(currentTriangle, u, v);
        line->addSegmentToLastPoint();
    }
    return line;
}

int TensorLineTracer2D::step()
{
    const Triangle* t = currentTriangle;
    const Vector2 from(u, v);
    const Vector2 to = from + direction * stepSize;
    // Barycentric coordinates in a frame with corner 0 at the origin, corner 1 at (localV1x, 0)
    // and corner 2 at (localV2x, localV2y). With V1=(1,0), V2=(0,1) and to=(0.2,0.3) this gives
    // beta 0.2, gamma 0.3 and alpha 0.5, so the point is inside.
    const double beta = (to.x * t->localV2y - t->localV2x * to.y) / (t->localV1x * t->localV2y);
    const double gamma = to.y / t->localV2y;
    const double alpha = 1.0 - beta - gamma;
    if (alpha >= 0.0 && beta >= 0.0 && gamma >= 0.0) {
        u = to.x;
        v = to.y;
        ++stepsInTriangle;
        followField();
        return advanced;
    }
    // Edges are tried opposite corners 2, 0 and 1 in that order, each running from the corner's
    // next to its prev. The first crossing that passes the tests is taken.
    for (const int k : {2, 0, 1}) {
        const Corner* c = t->corners[k];
        double alongStep = 0.0;
        double alongEdge = 0.0;
        // alongStep must be above 0, so an edge the step starts on, such as the one just crossed,
        // is not taken again.
        if (!intersectSegments(from, to, c->next->localPos, c->prev->localPos, alongStep, alongEdge) ||
            !(alongStep > 0.0 && alongStep <= 1.0 && alongEdge >= 0.0 && alongEdge <= 1.0))
            continue;
        // Any crossed edge with other than two triangles ends the trace, even when a later edge
        // could be used.
        if (c->edge->triangles.size() != 2)
            return reachedBorder;
        // In a counter-clockwise frame edgePerps point into the triangle.
        if (boundsurf::dot(direction, t->edgePerps[k]) <= 0.0 && c->opposite) {
            crossEdge(k, from + (to - from) * alongStep);
            followField();
            return advanced;
        }
    }
    // With no crossing taken, the position still moves to the outside point and the line stops.
    // Without that, a line that just entered a triangle tries the way back.
    if (stepsInTriangle > 0 || !previousTriangle) {
        u = to.x;
        v = to.y;
        return stopped;
    }
    // The trace goes back into previousTriangle at the step's start point.
    for (const Corner* c : t->corners) {
        if (c->opposite && c->opposite->triangle == previousTriangle) {
            crossEdge(c->localIndex, from);
            followField();
            return advanced;
        }
    }
    return stopped;
}

void TensorLineTracer2D::crossEdge(int k, const Vector2& point)
{
    Triangle* t = currentTriangle;
    const Corner* c = t->corners[k];
    Triangle* across = c->opposite->triangle;
    // The shared edge's direction and its perpendicular in both frames: the direction keeps its
    // components along and across the edge.
    const Vertex* a = c->next->vertex;
    const Vertex* b = c->prev->vertex;
    // Both frames' unit vectors run from vertex a to b, so the along and sideways components mean
    // the same on both sides.
    const Vector2 edgeHere = boundsurf::unit(localPositionOf(t, b) - localPositionOf(t, a));
    const Vector2 edgeThere = boundsurf::unit(localPositionOf(across, b) - localPositionOf(across, a));
    const double along = boundsurf::dot(direction, edgeHere);
    const double sideways = boundsurf::dot(direction, edgeHere.perp());
    direction = edgeThere * along + edgeThere.perp() * sideways;
    // The crossing point in world space, relative to the new triangle's origin, is projected onto
    // its axes to give its local u and v.
    const QuonMath::Vector3 world = t->localToWorld(point.x, point.y) - across->origin;
    u = QuonMath::Vector3::dot(world, across->axisU);
    v = QuonMath::Vector3::dot(world, across->axisV);
    // Kept so a step stuck in the new triangle can return here.
    previousTriangle = t;
    currentTriangle = across;
    stepsInTriangle = 0;
}

void TensorLineTracer2D::followField()
{
    const Vector2 q = field->evaluate(currentTriangle, {u, v});
    const int n = field->symmetryOrder;
    // Order 1 is a vector field: directionFlag chooses q or its negation.
    if (n == 1) {
        direction = boundsurf::unit(directionFlag == 1 ? q : -q);
        return;
    }
    // Divides the value's angle by n; for n=2 and q at angle π/2, g is at π/4.
    const Vector2 g = boundsurf::unitComplex(boundsurf::angleOf(q) / n);
    if (n == 2) {
        // For line fields the sign keeps the previous heading, and directionFlag is not used.
        direction = boundsurf::dot(g, direction) > 0.0 ? g : -g;
        return;
    }
    direction = nearestBranch(direction, directionFlag == 1 ? g : -g);
}

Vector2 TensorLineTracer2D::nearestBranch(const Vector2& previous, const Vector2& candidate) const
{
    const int n = field->symmetryOrder;
    const double target = boundsurf::angleOf(previous);
    // For n=4, the candidate turned by 0, π/2, π and 3π/2 is tested, and the first within π/4 of
    // previous is returned.
    for (int k = 0; k < n; ++k) {
        const Vector2 branch = candidate.rotate(k * boundsurf::twoPi / n);
        if (std::fabs(QuonMath::angleDifference(boundsurf::angleOf(branch), target)) <= boundsurf::pi / n)
            return branch;
    }
    // The unturned candidate when no turn is close enough.
    return candidate;
}
