/*
 * Keeps a streamline as a doubly linked list of StreamPoints from head to tail, each pointing back
 * to its owning line. After the list changes, updateArcLength renumbers the points and recomputes
 * segment lengths, arc lengths, the normalised parameter t, count and length. resample respaces
 * the points evenly along arc length. The frame code sets LZ to the tangent and carries LX from
 * point to point by projection. It then smooths LX against its neighbours and flips it for
 * consistent orientation, and LY = LZ × LX. assignTets gives each point its tetrahedron by walking
 * the mesh from one located point, and the stream operators write and read the text record.
 */
#include "Fields/Hyperstreamline.h"

#include "Fields/StreamTextForms.h"
#include "ShapeObjects/Tet.h"
#include "ShapeObjects/TetFace.h"
#include "ShapeObjects/TetMesh.h"
#include "ShapeObjects/TetVert.h"
#include "ShapeObjects/TetWalks.h"
#include "gui/console/ConsoleLog.h"
#include "math/ColorHelpers.h"
#include "math/Constants.h"
#include "math/GeometryHelpers.h"
#include "math/LineMinimization.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <utility>

using QuonMath::Vector3;

namespace {

// Unit tangent at a point: the mean of the unit directions of its two segments (a missing
// neighbour contributes zero; a zero result stays zero).
Vector3 tangentAt(const StreamPoint* p)
{
    // Each segment counts as a unit vector, so an uneven spacing does not tilt the mean; an end
    // point has only one segment.
    Vector3 sum;
    if (p->prev)
        sum += (p->position - p->prev->position).normalized();
    if (p->next)
        sum += (p->next->position - p->position).normalized();
    return sum.normalized();
}

// A neighbour's normal moved into the plane across the curve.
Vector3 transported(const Vector3& normal, const Vector3& tangent)
{
    // Drops the tangent component: normal (1,0,0) with tangent (0.6,0.8,0) leaves (0.64,−0.48,0),
    // normalised to (0.8,−0.6,0).
    return (normal - tangent * Vector3::dot(normal, tangent)).normalized();
}

struct PlaneDirection {
    double x = 0.0;
    double y = 0.0;
};

// A neighbour's normal in the basis (A, B) of the plane across the curve, of unit length; zero
// without a neighbour or when the projection vanishes.
PlaneDirection projectedNormal(const StreamPoint* neighbour, const Vector3& a, const Vector3& b)
{
    if (!neighbour)
        return {};
    const double x = Vector3::dot(neighbour->LX, a);
    const double y = Vector3::dot(neighbour->LX, b);
    const double l = std::hypot(x, y);
    if (l == 0.0)
        return {};
    return {x / l, y / l};
}

// The angle in the plane across the curve whose direction is most nearly parallel or
// antiparallel to both neighbours' normals.
double bestFrameAngle(const PlaneDirection& before, const PlaneDirection& after)
{
    constexpr double brentTolerance = 1e-6;
    const auto cost = [&](double phi) {
        const double c = std::cos(phi), s = std::sin(phi);
        // Each term is 0 when phi's direction is parallel or antiparallel to that neighbour's
        // normal, so the cost repeats every π and the search brackets from [0, π].
        return (1.0 - std::fabs(after.x * c + after.y * s)) + (1.0 - std::fabs(before.x * c + before.y * s));
    };
    return QuonMath::brentMinimize(cost, QuonMath::bracketMinimum(cost, 0.0, QuonMath::pi), brentTolerance);
}

} // namespace

Hyperstreamline::Hyperstreamline(const Vector3& position, Tet* tet)
{
    head = tail = new StreamPoint(position, tet);
    head->owner = this;
    count = 1;
}

Hyperstreamline::Hyperstreamline(const Hyperstreamline& other) : GPElement()
{
    // The whole list is copied: `count` may be stale after addPoint.
    for (const StreamPoint* p = other.head; p; p = p->next)
        linkAtTail(new StreamPoint(*p));
    updateArcLength();
}

Hyperstreamline::~Hyperstreamline() { deletePoints(); }

void Hyperstreamline::deletePoints()
{
    for (StreamPoint* p = head; p;) {
        // next is read before the point is freed.
        StreamPoint* next = p->next;
        delete p;
        p = next;
    }
    head = tail = nullptr;
    // The smoothing range would point at freed points, so it is cleared as well.
    rangeStart = rangeEnd = nullptr;
}

void Hyperstreamline::linkAtTail(StreamPoint* p)
{
    p->owner = this;
    p->prev = tail;
    p->next = nullptr;
    if (tail)
        tail->next = p;
    else
        head = p;
    tail = p;
}

void deleteHyperstreamline(Hyperstreamline* line) { delete line; }

void deleteAllHyperstreamlines(QuonMath::GPVector<Hyperstreamline>& lines) { lines.deleteAll(); }

StreamPoint* Hyperstreamline::addPoint(const Vector3& position)
{
    // The new point has no tetrahedron and count is left as it was; arc length is kept running
    // from the previous tail.
    auto* p = new StreamPoint(position, nullptr);
    if (tail)
        length += (position - tail->position).length();
    linkAtTail(p);
    p->arcLength = length;
    return p;
}

void Hyperstreamline::reverse()
{
    // After the swap, the old next pointer is in prev, so stepping to prev walks the points in
    // their original order.
    for (StreamPoint* p = head; p; p = p->prev)
        std::swap(p->next, p->prev);
    std::swap(head, tail);
    updateArcLength();
}

void Hyperstreamline::append(Hyperstreamline& other)
{
    constexpr double joinTolerance = 1e-12;
    if (!other.head)
        return;
    if (!head) {
        head = other.head;
    } else {
        // other must start within 1e-12 of this line's tail; otherwise both lines stay as they
        // were.
        if ((other.head->position - tail->position).length() > joinTolerance) {
            consolePrintLine("ERROR: Cannot append stream!");
            return;
        }
        tail->next = other.head;
        other.head->prev = tail;
    }
    tail = other.tail;
    for (StreamPoint* p = head; p; p = p->next)
        p->owner = this;
    // All points now belong to this line, and other is left as a valid empty line.
    other.head = other.tail = nullptr;
    other.count = 0;
    other.length = 0.0;
    updateArcLength();
}

void Hyperstreamline::updateArcLength()
{
    double running = 0.0;
    int32_t i = 0;
    for (StreamPoint* p = head; p; p = p->next, ++i) {
        // The head has no previous segment, so its arc length is 0.
        p->segmentLength = p->prev ? (p->position - p->prev->position).length() : 0.0;
        running += p->segmentLength;
        p->index = i;
        p->arcLength = running;
    }
    count = i;
    length = running;
    // A line of zero length has no meaningful parameter; 0 keeps it finite.
    for (StreamPoint* p = head; p; p = p->next)
        p->t = length > 0.0 ? p->arcLength / length : 0.0;
}

void Hyperstreamline::setEndFade(double fadeLength)
{
    for (StreamPoint* p = head; p; p = p->next) {
        double fade = 1.0;
        // A linear ramp at both ends: with fadeLength 0.1, t = 0.05 gives 0.5 and t = 0.97 gives
        // 0.3; when fadeLength exceeds 0.5 the start ramp is checked first.
        if (p->t < fadeLength)
            fade = p->t / fadeLength;
        else if (1.0 - p->t < fadeLength)
            fade = (1.0 - p->t) / fadeLength;
        p->fade = static_cast<float>(fade);
    }
}

void Hyperstreamline::resample(double spacing, double cornerTolerance)
{
    if (!head)
        return;
    // A zero, negative or undefined spacing would never advance along a segment.
    if (!(spacing > 0.0)) {
        consoleError("resample: spacing %g is not positive", spacing);
        return;
    }
    // A single point stays single rather than becoming two coincident ends.
    if (head == tail) {
        updateArcLength();
        return;
    }
    // The end copies keep the position, tetrahedron and LX, so the resampled line spans exactly
    // the same ends.
    const auto copyEnd = [](const StreamPoint* p) {
        auto* q = new StreamPoint(p->position, p->tet);
        q->LX = p->LX;
        return q;
    };
    std::vector<StreamPoint*> points{copyEnd(head)};
    // untilNext is the arc length left to the next sample and carries over from one segment to the
    // next.
    double untilNext = spacing;
    for (const StreamPoint* s = head; s->next; s = s->next) {
        const StreamPoint* n = s->next;
        const double w = (n->position - s->position).length();
        double remaining = w;
        // With spacing 1 and a segment of 2.5, samples fall at 1 and 2 (f = 0.4 and 0.8), leaving
        // untilNext = 0.5 for the next segment.
        while (remaining - untilNext > 0.0) {
            const double f = (w - remaining + untilNext) / w;
            auto* sample = new StreamPoint(s->position * (1.0 - f) + n->position * f, nullptr);
            sample->LX = s->LX * (1.0 - f) + n->LX * f;
            points.push_back(sample);
            remaining -= untilNext;
            untilNext = spacing;
        }
        untilNext -= remaining;
        if (n->next) {
            const Vector3 d1 = (n->position - s->position).normalized();
            const Vector3 d2 = (n->next->position - n->position).normalized();
            // (1 − cos)/2 measures the turn at n: a right angle gives 0.5, so a tolerance of 0.4
            // keeps that corner point.
            if (cornerTolerance < (1.0 - Vector3::dot(d1, d2)) / 2.0)
                points.push_back(new StreamPoint(n->position, n->tet));
        }
    }
    points.push_back(copyEnd(tail));

    // The old points are freed only after every sample has been taken from them.
    deletePoints();
    for (StreamPoint* p : points)
        linkAtTail(p);
    for (StreamPoint* p = head; p; p = p->next) {
        // LX was interpolated and so is no longer at right angles to the new tangent; the two
        // cross products rebuild an orthonormal frame.
        p->LZ = tangentAt(p);
        p->LY = Vector3::cross(p->LZ, p->LX).normalized();
        p->LX = Vector3::cross(p->LY, p->LZ);
    }
    updateArcLength();
}

void Hyperstreamline::computeFrames()
{
    if (!head || !head->next)
        return;
    const Vector3 q = (head->next->position - head->position).normalized();
    // aux is never parallel to q, because aux.x is 1 exactly when q.x is 0 and is 0 when q.x is
    // not.
    const Vector3 aux = q.x == 0.0 ? Vector3(1.0, 0.0, q.z) : Vector3(0.0, 1.0, q.z);
    const Vector3 n0 = Vector3::cross(q, aux).normalized();
    propagateFrames(Vector3::cross(n0, q));
}

void Hyperstreamline::propagateFrames(const Vector3& initialNormal)
{
    // A full propagation clears any earlier range, so smoothing and orientation cover the whole
    // line.
    rangeStart = rangeEnd = nullptr;
    forward = true;
    if (!head)
        return;
    if (head->next)
        head->LZ = tangentAt(head);
    // A one-point line gets LX only; its LZ is not set here.
    head->LX = initialNormal.normalized();
    for (StreamPoint* p = head->next; p; p = p->next) {
        p->LZ = tangentAt(p);
        p->LX = transported(p->prev->LX, p->LZ);
    }
    smoothAndFinishFrames();
}

void Hyperstreamline::updateFrames(StreamPoint* start, StreamPoint* end)
{
    rangeStart = start;
    rangeEnd = end;
    if (start == head && end == tail) {
        // A span covering the whole line starts again from a fresh initial normal.
        computeFrames();
    } else if (start == head) {
        // The point after the span keeps its frame; transport runs back from it.
        forward = false;
        // start is head but end is not tail here, so p->next exists at every step.
        for (StreamPoint* p = end; p; p = p->prev) {
            p->LZ = tangentAt(p);
            p->LX = transported(p->next->LX, p->LZ);
            if (p == head)
                break;
        }
    } else {
        forward = true;
        // start is not head here, so p->prev exists and keeps the frame carried into the span.
        for (StreamPoint* p = start; p; p = p->next) {
            p->LZ = tangentAt(p);
            p->LX = transported(p->prev->LX, p->LZ);
            if (p == end)
                break;
        }
    }
    smoothAndFinishFrames();
}

void Hyperstreamline::smoothAndFinishFrames()
{
    constexpr int markedPasses = 5;
    constexpr int freePasses = 2;
    // Marked points keep their frames for the first five passes; the last two passes smooth every
    // point in range.
    for (int i = 0; i < markedPasses; ++i)
        smoothFrames(true);
    for (int i = 0; i < freePasses; ++i)
        smoothFrames(false);
    for (StreamPoint* p = head; p; p = p->next)
        p->LY = Vector3::cross(p->LZ, p->LX);
}

void Hyperstreamline::smoothFrames(bool honourMarks)
{
    // rangeEnd itself is not smoothed, and a null range covers the line to its tail.
    for (StreamPoint* p = rangeStart ? rangeStart : head; p && p != rangeEnd; p = p->next) {
        if (honourMarks && p->mark)
            continue;
        const Vector3 a = p->LX;
        const Vector3 b = Vector3::cross(a, p->LZ);
        const double phi = bestFrameAngle(projectedNormal(p->prev, a, b), projectedNormal(p->next, a, b));
        // LX turns within the plane across the tangent, since a and b are both perpendicular to
        // LZ.
        p->LX = a * std::cos(phi) + b * std::sin(phi);
    }
    orientFrames();
}

void Hyperstreamline::orientFrames()
{
    if (!head)
        return;
    // The head is flipped so x + y ≥ 0, which fixes the sign the rest of the line aligns to.
    if (head->LX.x + head->LX.y < 0.0)
        head->LX = -head->LX;
    const auto alignWith = [](StreamPoint* p, const StreamPoint* reference) {
        if (reference && Vector3::dot(p->LX, reference->LX) < 0.0)
            p->LX = -p->LX;
    };
    if (!rangeStart || !rangeEnd) {
        for (StreamPoint* p = head->next; p; p = p->next)
            alignWith(p, p->prev);
    } else if (forward) {
        for (StreamPoint* p = rangeStart; p; p = p->next) {
            alignWith(p, p->prev);
            if (p == rangeEnd)
                break;
        }
    } else {
        for (StreamPoint* p = rangeEnd; p; p = p->prev) {
            // In a backward span each point follows its successor, matching the direction the
            // frames were carried.
            alignWith(p, p->next);
            if (p == rangeStart)
                break;
        }
    }
}

void Hyperstreamline::collectPoints(StreamPoint* start, StreamPoint* end, std::vector<StreamPoint*>& points) const
{
    points.clear();
    // end is excluded, and a null end collects through the tail.
    for (StreamPoint* p = start; p && p != end; p = p->next)
        points.push_back(p);
}

namespace {

// Follows the line from `from` (inside `tet`) through the mesh in one direction, giving each
// point the tetrahedron it lies in, until a point lies outside the mesh.
void walkAlong(const TetMesh& mesh, StreamPoint* from, Tet* tet, StreamPoint* StreamPoint::*step)
{
    TetWalk walk(mesh, tet);
    double lambda[4];
    // step is &StreamPoint::next or &StreamPoint::prev, so one loop serves both directions; it
    // stops once the walk leaves the mesh, and later points keep a null tet.
    for (StreamPoint *q = from, *p = from->*step; p && walk.tet; q = p, p = p->*step) {
        walk.beginSegment(q->position, p->position);
        while (walk.tet && !walk.barycentric(p->position, lambda)) {
            // A stall means the previous point lies on a face or edge, so its exit is not in the
            // window: find the point by search instead of ending the walk inside the mesh.
            if (walk.step() == TetWalk::Step::Stalled)
                walk.relocate(p->position);
            if (walk.tet)
                QuonMath::setElementColor(*walk.tet, 1.0f, 0.0f, 0.0f);
        }
        p->tet = walk.tet;
    }
}

} // namespace

void Hyperstreamline::assignTets(TetMesh& mesh)
{
    // Only the choice of the seed point depends on the shuffle; a fixed seed keeps it repeatable.
    constexpr unsigned shuffleSeed = 1;
    std::vector<StreamPoint*> points;
    collectPoints(head, nullptr, points);
    for (StreamPoint* p : points)
        p->tet = nullptr;
    // Every tet is cleared first, so points beyond where the walk left the mesh stay null.
    std::shuffle(points.begin(), points.end(), std::mt19937(shuffleSeed));
    for (StreamPoint* seed : points) {
        Tet* tet = mesh.locatePoint(seed->position);
        if (!tet)
            continue;
        QuonMath::setElementColor(*tet, 0.0f, 0.0f, 1.0f);
        seed->tet = tet;
        walkAlong(mesh, seed, tet, &StreamPoint::next);
        walkAlong(mesh, seed, tet, &StreamPoint::prev);
        // Only the first point that locates seeds both walks; when no point lies in the mesh,
        // every tet stays null.
        return;
    }
}

TetPolyline tetPolylineOf(Hyperstreamline& curve)
{
    TetPolyline view;
    // The loop stops on returning to head, so a closed list is visited once; each point's index
    // becomes its place in the view.
    for (StreamPoint* p = curve.head; p && !(p == curve.head && !view.points.empty()); p = p->next) {
        p->index = view.size();
        view.positions.push_back(p->position);
        view.tets.push_back(p->tet);
        view.points.push_back(p);
    }
    view.closed = curve.tail && curve.tail->next == curve.head;
    return view;
}

namespace {
// Label widths of the reader: one more than the longest label text.
constexpr int hyperstreamlineLabelWidth = 16;   // "Hyperstreamline"
constexpr int bracketLabelWidth = 2; // "[", "}", "]"
constexpr int countLabelWidth = 6;   // "pnts("
constexpr int listLabelWidth = 4;    // ")={"
// Far beyond any traced, sketched or imported line; larger counts come from damaged files.
constexpr int32_t maxTextPoints = 10'000'000;
} // namespace

std::ostream& operator<<(std::ostream& out, Hyperstreamline& line)
{
    // Refreshes count so the written count matches the points that follow.
    line.updateArcLength();
    if (gStreamTextLabels)
        out << "Hyperstreamline";
    out << "[\n"
        << "pnts(" << line.count << ")={ \n";
    for (const StreamPoint* p = line.head; p; p = p->next)
        out << *p << "\n";
    out << "}\n"
        << "]\n";
    return out;
}

std::istream& operator>>(std::istream& in, Hyperstreamline& line)
{
    if (gStreamTextLabels)
        skipTextLabel(in, hyperstreamlineLabelWidth);
    skipTextLabel(in, bracketLabelWidth);
    skipTextLabel(in, countLabelWidth);
    // n starts at −1, so a count that does not read is caught by n < 0 as well as by the stream
    // state.
    int32_t n = -1;
    in >> n;
    skipTextLabel(in, listLabelWidth);
    if (!in || n < 0 || n > maxTextPoints) {
        consoleError("Hyperstreamline: unreadable point count");
        in.setstate(std::ios::failbit);
        return in;
    }
    // The parsed points are held here, so a record that fails part way frees them and leaves the
    // line unchanged.
    std::vector<std::unique_ptr<StreamPoint>> points;
    for (int32_t i = 0; i < n; ++i) {
        auto p = std::make_unique<StreamPoint>();
        if (!(in >> *p)) {
            consoleError("Hyperstreamline: point %d of %d unreadable", i + 1, n);
            return in;
        }
        points.push_back(std::move(p));
    }
    skipTextLabel(in, bracketLabelWidth);
    skipTextLabel(in, bracketLabelWidth);
    if (!in) {
        consoleError("Hyperstreamline: record not closed after %d points", n);
        return in;
    }

    // The old points are replaced only after the whole record, closing brackets included, has been
    // read.
    line.deletePoints();
    for (auto& p : points)
        line.linkAtTail(p.release());
    line.updateArcLength();
    return in;
}
