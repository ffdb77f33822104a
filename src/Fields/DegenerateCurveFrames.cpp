// The tube frames of a degenerate curve: transported along the polyline, then smoothed point by
// point by a one-dimensional minimisation of the frame objective, and oriented consistently.
#include "Fields/DegeneratePoint.h"
#include "math/Constants.h"
#include "math/LineMinimization.h"

#include <cmath>

using QuonMath::Vector3;

namespace {
// Five sweeps skip points whose mark is non-zero, then two sweeps cover every point; each sweep
// ends by orienting the normals again.
constexpr int restrictedSweeps = 5;
constexpr int unrestrictedSweeps = 2;
// The tolerance of Brent's minimisation over the angle θ.
constexpr double frameTolerance = 1e-6;

// The pair (n·F1, n·W) divided by its length (unchanged when zero).
void projectNormal(const Vector3& n, const FrameObjective& o, double (&out)[2])
{
    out[0] = Vector3::dot(n, o.F1);
    out[1] = Vector3::dot(n, o.W);
    const double l = std::sqrt(out[0] * out[0] + out[1] * out[1]);
    // A zero pair is kept as zero, so that neighbour's term in the objective is a constant 1 and
    // does not steer θ.
    if (l != 0.0) {
        out[0] /= l;
        out[1] /= l;
    }
}
} // namespace

Vector3 perpendicularOf(const Vector3& n)
{
    // For non-zero n, h is never parallel to n: with n.x = 0, h.x is 1; otherwise h.x is 0 and n.x
    // is not. Example: n = (0, 0, 1) gives h = (1, 0, 1) and the result (0, 1, 0).
    const Vector3 h = n.x == 0.0 ? Vector3(1.0, 0.0, n.z) : Vector3(0.0, 1.0, n.z);
    return Vector3::cross(n, h).normalized();
}

double FrameObjective::operator()(double theta) const
{
    const double c = std::cos(theta), s = std::sin(theta);
    // Each term is zero when the candidate is parallel or antiparallel to that neighbour's
    // projected normal; the absolute value ignores the sign, so orientFrames sets it afterwards.
    return (1.0 - std::fabs(following[0] * c + following[1] * s)) + (1.0 - std::fabs(previous[0] * c + previous[1] * s));
}

FrameObjective setFrameObjective(const DegeneratePoint& point)
{
    FrameObjective o;
    o.F1 = point.frameNormal;
    // Since F1 lies normal to the tangent, cos θ·F1 + sin θ·W stays normal to the tangent for
    // every θ.
    o.W = Vector3::cross(o.F1, point.frameTangent);
    if (point.prev)
        projectNormal(point.prev->frameNormal, o, o.previous);
    if (point.next)
        projectNormal(point.next->frameNormal, o, o.following);
    return o;
}

void DegenerateCurve::computeFrames()
{
    // A curve with a single point gets no transported frames.
    if (head && head->next) {
        const Vector3 d = (head->next->position - head->position).normalized();
        transportFrames(Vector3::cross(perpendicularOf(d), d));
    }
    // In a loop both end points get one frame: the averaged tangent T, X normal to T and the
    // summed normals, and N = X × T.
    if (closed && head && tail) {
        const Vector3 T = (head->frameTangent + tail->frameTangent).normalized();
        const Vector3 X = Vector3::cross(T, head->frameNormal + tail->frameNormal).normalized();
        const Vector3 N = Vector3::cross(X, T);
        for (DegeneratePoint* end : {head, tail}) {
            end->frameTangent = T;
            end->frameNormal = N;
            end->frameBinormal = X;
        }
    }
}

void DegenerateCurve::transportFrames(const Vector3& start)
{
    if (head->next)
        head->frameTangent = (head->next->position - head->position).normalized();
    head->frameNormal = start.normalized();
    int32_t k = 1;
    for (DegeneratePoint* q = head->next; q && k < count; q = q->next, ++k) {
        const DegeneratePoint* p = q->prev;
        const Vector3 ahead = q->next ? (q->next->position - q->position).normalized() : Vector3();
        // An inner point takes the bisector of its incoming and outgoing directions; at the tail
        // ahead is zero, so only the incoming direction counts.
        q->frameTangent = ((q->position - p->position).normalized() + ahead).normalized();
        // The predecessor's normal with its tangent component removed; the loop runs from the head
        // so that the predecessor's normal is already set.
        q->frameNormal = (p->frameNormal - q->frameTangent * Vector3::dot(p->frameNormal, q->frameTangent)).normalized();
    }
    for (int sweep = 0; sweep < restrictedSweeps; ++sweep)
        smoothFrames(true);
    for (int sweep = 0; sweep < unrestrictedSweeps; ++sweep)
        smoothFrames(false);
    // Binormals come last because smoothing changes the normals.
    k = 0;
    for (DegeneratePoint* q = head; q && k < count; q = q->next, ++k)
        q->frameBinormal = Vector3::cross(q->frameTangent, q->frameNormal);
}

void DegenerateCurve::smoothFrames(bool restricted)
{
    int32_t k = 0;
    for (DegeneratePoint* q = head; q && k < count; q = q->next, ++k) {
        if (restricted && q->mark != 0)
            continue;
        const FrameObjective objective = setFrameObjective(*q);
        const QuonMath::ScalarFunction f = [&objective](double theta) { return objective(theta); };
        // The objective repeats every π, so 0 and π serve as the starting points of the bracket; θ
        // = 0 would keep the current normal.
        const double theta = QuonMath::brentMinimize(f, QuonMath::bracketMinimum(f, 0.0, QuonMath::pi), frameTolerance);
        q->frameNormal = objective.F1 * std::cos(theta) + objective.W * std::sin(theta);
    }
    orientFrames();
}

void DegenerateCurve::orientFrames()
{
    if (!head)
        return;
    // The head's normal gets x + y ≥ 0; every later normal is flipped to agree with its
    // predecessor's.
    if (head->frameNormal.x + head->frameNormal.y < 0.0)
        head->frameNormal = -head->frameNormal;
    int32_t k = 1;
    for (DegeneratePoint* q = head->next; q && k < count; q = q->next, ++k)
        if (Vector3::dot(q->frameNormal, q->prev->frameNormal) < 0.0)
            q->frameNormal = -q->frameNormal;
}
