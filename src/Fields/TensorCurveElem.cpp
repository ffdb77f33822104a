/*
 * Couples a Hyperstreamline curve with a doubly linked list of orientation constraints that this
 * element owns. Each constraint carries a parameter t and is bound to the nearest curve point by
 * attachOConsts; interpolateOrientations then reads those bindings to fill pointOrientations, so
 * it must run after attachOConsts. Editing goes through setEditSpan, which picks spanStart and
 * spanEnd around cursorPoint, and then reshapeEditSpan, which swaps the points on each side of the
 * cursor for cubic Bezier samples. Removing points clears the constraints bound to them. The text
 * reader parses and validates the whole record into locals before it touches the element.
 */
#include "Fields/TensorCurveElem.h"

#include "Fields/DesignLimits.h"
#include "Fields/StreamTextForms.h"
#include "gui/console/ConsoleLog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

using QuonMath::Quaternion;
using QuonMath::Vector3;

namespace {

const Quaternion identityRotation{1.0, 0.0, 0.0, 0.0};

// A parameter this close to a segment's end still belongs to the segment.
constexpr double attachTolerance = 1e-12;

// The sample parameter snaps to 1 this close to the end.
constexpr double bezierEndSnap = 5e-6;
// Samples of each Bezier piece of a reshape, ends included.
constexpr int reshapeSamples = 10;

} // namespace

// Row i is rot's i-th axis written in the bound point's LX, LY, LZ basis, so the frame turns with
// the curve.
void OConst::updateFrame()
{
    if (!boundPoint)
        return;
    Vector3 axes[3];
    rot.getAxes(axes[0], axes[1], axes[2]);
    for (int i = 0; i < 3; ++i)
        frame[i] = boundPoint->LX * axes[i].x + boundPoint->LY * axes[i].y + boundPoint->LZ * axes[i].z;
}

TensorCurveElem::TensorCurveElem() : curve(std::make_unique<Hyperstreamline>())
{
}

TensorCurveElem::TensorCurveElem(const Vector3& start) : curve(std::make_unique<Hyperstreamline>(start, nullptr))
{
}

// Copies only the settings listed here; the edit pointers start null because they would point into
// the other element's curve.
TensorCurveElem::TensorCurveElem(const TensorCurveElem& other)
    : GPElement(), singType(other.singType), lpFactor(other.lpFactor), influenceDist(other.influenceDist),
      constraintRotAboutCurve(other.constraintRotAboutCurve), tensorScale(other.tensorScale),
      curve(std::make_unique<Hyperstreamline>(*other.curve))
{
    // Only rot and t are copied; binding and frame are rebuilt against the new curve, since the
    // source bindings point into other's points.
    for (const OConst* c = other.oConstHead; c; c = c->next) {
        auto* copy = new OConst;
        copy->rot = c->rot;
        copy->t = c->t;
        appendOConst(copy);
    }
    attachOConsts();
    interpolateOrientations();
}

TensorCurveElem::~TensorCurveElem()
{
    deleteOConsts();
}

// Leaves an empty, reusable list, which the reader relies on before it appends the constraints it
// read.
void TensorCurveElem::deleteOConsts()
{
    for (OConst* c = oConstHead; c;) {
        OConst* next = c->next;
        delete c;
        c = next;
    }
    oConstHead = oConstTail = nullptr;
    oConstCount = 0;
}

// Takes ownership and appends without checking order; attachOConsts restores curve order.
void TensorCurveElem::appendOConst(OConst* c)
{
    c->prev = oConstTail;
    c->next = nullptr;
    if (oConstTail)
        oConstTail->next = c;
    else
        oConstHead = c;
    oConstTail = c;
    ++oConstCount;
}

// Each conditional picks either the neighbour's link or the list end to repoint. c is deleted, so
// callers walking the list must read c->next first, as bind's callers do.
void TensorCurveElem::removeOConst(OConst* c)
{
    (c->prev ? c->prev->next : oConstHead) = c->next;
    (c->next ? c->next->prev : oConstTail) = c->prev;
    --oConstCount;
    delete c;
}

std::vector<OConst*> TensorCurveElem::oConstList() const
{
    std::vector<OConst*> list;
    for (OConst* c = oConstHead; c; c = c->next)
        list.push_back(c);
    return list;
}

void TensorCurveElem::setEditSpan(double radius)
{
    editRadius = radius;
    if (!cursorPoint)
        return;
    // Walks along prev or next through the member pointer, summing segment lengths until the sum
    // exceeds radius or the curve ends. With points 0.1 apart and radius 0.25, the sums run 0.1,
    // 0.2, 0.3 and the walk stops three points away.
    const auto walk = [&](StreamPoint* StreamPoint::*step) {
        StreamPoint* p = cursorPoint;
        double sum = 0.0;
        while (p->*step && !(sum > radius)) {
            sum += (p->position - (p->*step)->position).length();
            p = p->*step;
        }
        return p;
    };
    spanStart = walk(&StreamPoint::prev);
    spanEnd = walk(&StreamPoint::next);
}

void TensorCurveElem::reshapeEditSpan()
{
    if (!cursorPoint || !spanStart || !spanEnd)
        return;
    // With the default radius 0.4, each handle is 0.1 long.
    const double handleLength = editRadius / 4.0;
    const Vector3 spanDirection = (spanEnd->position - spanStart->position).normalized();
    // A piece whose ends coincide has nothing between them to rebuild.
    if (spanStart != cursorPoint) {
        // Away from the head, the piece starts one point inside the span, so the segment leading
        // into it stays and sets its start tangent.
        StreamPoint* a = spanStart == curve->head ? spanStart : spanStart->next;
        if (a != cursorPoint) {
            // The new piece leaves a along the span's first segment, continuing the untouched
            // curve.
            const Vector3 ha = (spanStart->next->position - spanStart->position).normalized() * handleLength;
            replaceSpanWithBezier(a, cursorPoint, ha, -spanDirection * handleLength);
        }
    }
    if (spanEnd != cursorPoint) {
        StreamPoint* b = spanEnd == curve->tail ? spanEnd : spanEnd->prev;
        if (b != cursorPoint) {
            // Mirror of the left side: the piece ends along the span's last segment, and at the
            // cursor the tangent is parallel to spanDirection.
            const Vector3 hb = (spanEnd->prev->position - spanEnd->position).normalized() * handleLength;
            replaceSpanWithBezier(cursorPoint, b, spanDirection * handleLength, hb);
        }
    }
    // The replacements change the point count and lengths. spanStart and spanEnd survive because
    // only points strictly between the piece ends are deleted, so they can bound the frame update.
    curve->updateArcLength();
    curve->updateFrames(spanStart, spanEnd);
}

void TensorCurveElem::replaceSpanWithBezier(StreamPoint* a, StreamPoint* b, const Vector3& ha, const Vector3& hb)
{
    if (a == b)
        return;
    // Ten samples of four controls pass evaluateBezierSamples' checks, so samples always holds ten
    // points, the first and last equal to a and b.
    const std::vector<Vector3> controls = {a->position, a->position + ha, b->position + hb, b->position};
    std::vector<Vector3> samples;
    sampleBezierCurve(controls, reshapeSamples, samples);
    // Stops at b, or at the list end if b does not follow a.
    for (StreamPoint* p = a->next; p && p != b;) {
        StreamPoint* next = p->next;
        // A constraint on a removed point waits for attachOConsts to bind it again.
        for (OConst* c = oConstHead; c; c = c->next) {
            if (c->boundPoint == p)
                c->boundPoint = nullptr;
        }
        if (cursorPoint == p)
            cursorPoint = nullptr;
        delete p;
        p = next;
    }
    StreamPoint* last = a;
    // Inserts samples 1 to 8; samples 0 and 9 coincide with a and b, which stay. The points are
    // inserted even when a and b were adjacent.
    for (int i = 1; i + 1 < reshapeSamples; ++i) {
        auto* p = new StreamPoint(samples[i], nullptr);
        p->owner = curve.get();
        p->prev = last;
        last->next = p;
        last = p;
    }
    last->next = b;
    b->prev = last;
}

// Walks the curve and the constraint list together: current moves past each constraint bound to
// the point just visited, so at p it is the first constraint not matched to an earlier point. If p
// is never met, nothing is added.
void TensorCurveElem::addOConst(StreamPoint* p)
{
    OConst* current = oConstHead;
    for (StreamPoint* q = curve->head; q; q = q->next) {
        if (q == p) {
            // One constraint per point.
            if (current && current->boundPoint == p)
                return;
            auto* c = new OConst;
            c->boundPoint = p;
            // rot keeps its identity initialiser, so the new constraint changes no orientation
            // until turned.
            c->t = p->t;
            c->updateFrame();
            // Inserts before current to keep curve order, because appendOConst can only add at the
            // tail.
            if (!current) {
                appendOConst(c);
                return;
            }
            c->next = current;
            c->prev = current->prev;
            (current->prev ? current->prev->next : oConstHead) = c;
            current->prev = c;
            ++oConstCount;
            return;
        }
        if (current && current->boundPoint == q)
            current = current->next;
    }
}

void TensorCurveElem::attachOConsts()
{
    // Each constraint binds by its own parameter: the list is put in curve order first, so that
    // a file may list the constraints in any order.
    std::vector<OConst*> list = oConstList();
    // Stable, so among constraints with equal t the one listed first stays first and survives
    // bind's duplicate removal.
    std::stable_sort(list.begin(), list.end(), [](const OConst* a, const OConst* b) { return a->t < b->t; });
    oConstHead = oConstTail = nullptr;
    oConstCount = 0;
    for (OConst* c : list) {
        // Old bindings are cleared so bind's comparison with the previous constraint sees only
        // bindings made in this pass.
        c->boundPoint = nullptr;
        appendOConst(c);
    }
    // Binds c to p, or removes it when the constraint before it already sits on p.
    const auto bind = [&](OConst* c, StreamPoint* p) {
        c->boundPoint = p;
        c->updateFrame();
        if (c->prev && c->prev->boundPoint == p)
            removeOConst(c);
    };
    OConst* current = oConstHead;
    StreamPoint* head = curve->head;
    // Constraints before the first point stay unbound.
    while (head && current && current->t < head->t - attachTolerance)
        current = current->next;
    if (head && !head->next) {
        // A single point has no segment; what falls on it binds to it.
        while (current && current->t < head->t + attachTolerance) {
            OConst* next = current->next;
            bind(current, head);
            current = next;
        }
    }
    // Each segment a-b takes the constraints up to b's parameter and binds each to the closer end
    // by parameter. With a at 0.2 and b at 0.4, t = 0.35 binds to b and t = 0.25 to a. Constraints
    // past the last point plus the tolerance stay unbound.
    for (StreamPoint* a = head; a && a->next && current; a = a->next) {
        StreamPoint* b = a->next;
        while (current && current->t < b->t + attachTolerance) {
            OConst* next = current->next;
            bind(current, std::fabs(current->t - b->t) > std::fabs(current->t - a->t) ? a : b);
            current = next;
        }
    }
    // Constraints before the first point or after the last point stay in the list unbound;
    // interpolateOrientations skips them.
    for (const OConst* c = oConstHead; c; c = c->next) {
        if (!c->boundPoint)
            consolePrintLine("TensorCurveElem: the orientation constraint at t = %.17g lies outside the curve", c->t);
    }
}

void TensorCurveElem::interpolateOrientations()
{
    // Point indices become sequence numbers, which pointOrientations is indexed by.
    curve->updateArcLength();
    // Every point starts at identity, which is what remains when no constraint is bound.
    pointOrientations.init(curve->count, identityRotation);
    std::vector<const OConst*> bound;
    for (const OConst* c = oConstHead; c; c = c->next) {
        if (c->boundPoint)
            bound.push_back(c);
    }
    if (bound.empty())
        return;
    // Points before the first constraint take its rotation, points after the last one its.
    size_t k = 0;
    bool reachedFirst = false;
    double s = 0.0;
    double spanLength = 0.0;
    // Arc length along the curve from constraint i's point to constraint i+1's point.
    const auto lengthToNext = [&](size_t i) {
        double sum = 0.0;
        for (const StreamPoint* p = bound[i]->boundPoint; p && p != bound[i + 1]->boundPoint; p = p->next)
            sum += p->next ? (p->next->position - p->position).length() : 0.0;
        return sum;
    };
    // s is the fraction of the current span's arc length already covered. With constraints at P0
    // and P3 and segment lengths 1, 1, 2, points P0, P1 and P2 get s = 0, 0.25 and 0.5, and P3
    // takes the second rotation.
    for (StreamPoint* a = curve->head; a; a = a->next) {
        if (!reachedFirst && a == bound[0]->boundPoint) {
            reachedFirst = true;
            spanLength = bound.size() > 1 ? lengthToNext(0) : 0.0;
        }
        Quaternion q;
        if (!reachedFirst || k + 1 == bound.size()) {
            q = bound[k]->rot;
        } else {
            // Normalized so rounding in slerp does not leave a non-unit rotation.
            q = QuonMath::slerp(bound[k]->rot, bound[k + 1]->rot, s);
            q.normalize();
        }
        pointOrientations.values[a->index] = q;
        // s advances only inside a span between two bound constraints.
        if (!reachedFirst || !a->next || k + 1 == bound.size())
            continue;
        // The guard keeps a zero-length span from dividing by zero.
        s += spanLength > 0.0 ? (a->next->position - a->position).length() / spanLength : 0.0;
        // On reaching the next constraint's point, the next span starts with s back at 0.
        if (a->next == bound[k + 1]->boundPoint) {
            ++k;
            s = 0.0;
            spanLength = k + 1 < bound.size() ? lengthToNext(k) : 0.0;
        }
    }
}

double cachedFactorial(int n)
{
    constexpr int largest = 32;
    // Built once, on the first call, by the static initialiser.
    static const std::array<double, largest + 1> table = [] {
        std::array<double, largest + 1> t{};
        t[0] = 1.0;
        for (int i = 1; i <= largest; ++i)
            t[i] = t[i - 1] * i;
        return t;
    }();
    if (n < 0 || n > largest)
        throw 1;
    return table[n];
}

bool evaluateBezierSamples(const Vector3* controls, int count, int n, Vector3* out)
{
    constexpr int maxControls = 33;
    // At most 33 controls means degree 32 at most, so cachedFactorial is never asked for more than
    // 32!.
    if (count < 1 || count > maxControls || n < 2) {
        consoleError("Bezier curve: %d control points and %d samples cannot be evaluated", count, n);
        return false;
    }
    const int d = count - 1;
    // t grows by repeated addition of h and can end just short of 1; the snap makes the last
    // sample exactly t = 1. For n = 10, h = 1/9.
    const double h = 1.0 / (n - 1);
    double t = 0.0;
    for (int k = 0; k < n; ++k, t += h) {
        if (1.0 - t < bezierEndSnap)
            t = 1.0;
        Vector3 sum;
        for (int i = 0; i <= d; ++i) {
            const auto power = [](double base, int e) {
                return e == 0 ? 1.0 : e == 2 ? base * base : std::pow(base, e);
            };
            // Bernstein weight C(d, i)·tⁱ·(1−t)^(d−i); for a cubic at t = 0.5 the weights are 1/8,
            // 3/8, 3/8, 1/8.
            const double b = cachedFactorial(d) / (cachedFactorial(d - i) * cachedFactorial(i)) * power(t, i) *
                             power(1.0 - t, d - i);
            sum += controls[i] * b;
        }
        out[k] = sum;
    }
    return true;
}

bool sampleBezierCurve(const std::vector<Vector3>& controls, int n, std::vector<Vector3>& out)
{
    // Evaluation writes into a separate buffer, so out is replaced only on success.
    std::vector<Vector3> samples(n > 0 ? static_cast<size_t>(n) : 0);
    if (!evaluateBezierSamples(controls.data(), static_cast<int>(controls.size()), n, samples.data()))
        return false;
    out = std::move(samples);
    return true;
}

namespace {
// Label widths of the reader: one more than the longest label text.
constexpr int curveElementLabelWidth = 16; // "TensorCurveElem"
constexpr int bracketWidth = 2;            // "[", "}", "]"
constexpr int singTypeWidth = 10;          // "singType="
constexpr int lpFactorWidth = 10;          // "lpFactor="
constexpr int influenceWidth = 15;         // "influenceDist="
constexpr int rotationWidth = 25;          // "constraintRotAboutCurve="
constexpr int curveWidth = 7;              // "curve="
constexpr int countWidth = 9;              // "oConsts("
constexpr int listWidth = 4;               // ")={"
constexpr int oConstLabelWidth = 7;        // "OConst"
constexpr int rotLabelWidth = 6;           // "[rot="
constexpr int tLabelWidth = 4;             // "|t="
// Far beyond the points of any curve; larger counts come from damaged files.
constexpr int64_t maxTextOConsts = 1'000'000;

// A setting as a message shows it.
std::string shortNumber(double v)
{
    // %g keeps six significant digits, so 0.123456789 shows as 0.123457.
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", v);
    return buffer;
}
} // namespace

std::ostream& writeTensorCurveElem(std::ostream& out, TensorCurveElem& element)
{
    // max_digits10 makes every double read back to the same value; the caller's precision is
    // restored at the end.
    const std::streamsize previous = out.precision(std::numeric_limits<double>::max_digits10);
    if (gStreamTextLabels)
        out << "TensorCurveElem";
    out << "[\n"
        << "singType=" << element.singType << "\n"
        << "lpFactor=" << element.lpFactor << "\n"
        << "influenceDist=" << element.influenceDist << "\n"
        << "constraintRotAboutCurve=" << element.constraintRotAboutCurve << "\n"
        << "curve=" << *element.curve;
    const std::vector<OConst*> constraints = element.oConstList();
    // The count comes before the list so the reader knows how many entries to read.
    out << "oConsts(" << constraints.size() << ")={\n";
    for (const OConst* c : constraints) {
        if (gStreamTextLabels)
            out << "OConst";
        out << "[rot=" << c->rot << "|t=" << c->t << "]\n";
    }
    out << "}\n"
        << "]\n";
    out.precision(previous);
    return out;
}

std::istream& readOConst(std::istream& in, OConst& c)
{
    Quaternion rot;
    double t = 0.0;
    if (gStreamTextLabels)
        skipTextLabel(in, oConstLabelWidth);
    skipTextLabel(in, rotLabelWidth);
    in >> rot;
    skipTextLabel(in, tLabelWidth);
    in >> t;
    skipTextLabel(in, bracketWidth);
    // Commits only when every field was read.
    if (in) {
        c.rot = rot;
        c.t = t;
    }
    return in;
}

std::istream& readTensorCurveElem(std::istream& in, TensorCurveElem& element)
{
    const auto fail = [&in](const std::string& why) -> std::istream& {
        consoleError("TensorCurveElem: %s", why.c_str());
        in.setstate(std::ios::failbit);
        return in;
    };
    int32_t singType = 0;
    double lpFactor = 0.0, influenceDist = 0.0, rotation = 0.0;
    if (gStreamTextLabels)
        skipTextLabel(in, curveElementLabelWidth);
    skipTextLabel(in, bracketWidth);
    skipTextLabel(in, singTypeWidth);
    in >> singType;
    skipTextLabel(in, lpFactorWidth);
    in >> lpFactor;
    skipTextLabel(in, influenceWidth);
    in >> influenceDist;
    skipTextLabel(in, rotationWidth);
    in >> rotation;
    skipTextLabel(in, curveWidth);
    // Checked before validation, since unread fields still hold their zero initial values.
    if (!in)
        return fail("unreadable settings");
    // Only what the design panel can show: an element is selected with its settings on the sliders.
    if (singType < 0 || singType >= TensorCurveElem::singTypeCount)
        return fail("singType " + std::to_string(singType) + " is none of 0, 1 and 2");
    // Each setting is checked against its DesignLimits span, and the first one out of range names
    // itself in the message.
    const struct {
        const char* name;
        double value;
        ValueSpan span;
    } settings[] = {{"lpFactor", lpFactor, DesignLimits::lpFactor},
                    {"influenceDist", influenceDist, DesignLimits::influenceDist},
                    {"constraintRotAboutCurve", rotation, DesignLimits::curveRotation}};
    for (const auto& setting : settings)
        if (!setting.span.holds(setting.value))
            return fail(std::string(setting.name) + " " + shortNumber(setting.value) + " lies outside " +
                        setting.span.text());
    auto curve = std::make_unique<Hyperstreamline>();
    // The curve reader reports its own failure.
    if (!(in >> *curve))
        return in;
    int64_t count = -1;
    skipTextLabel(in, countWidth);
    in >> count;
    skipTextLabel(in, listWidth);
    // Caps the count before any allocation, so a damaged file cannot request an enormous list.
    if (!in || count < 0 || count > maxTextOConsts)
        return fail("unreadable constraint count");
    // unique_ptr frees the constraints already read if a later one fails.
    std::vector<std::unique_ptr<OConst>> constraints;
    for (int64_t i = 0; i < count; ++i) {
        auto c = std::make_unique<OConst>();
        if (!readOConst(in, *c))
            return fail("unreadable orientation constraint");
        constraints.push_back(std::move(c));
    }
    // The first skip consumes the list's closing brace, the second the record's closing bracket.
    skipTextLabel(in, bracketWidth);
    skipTextLabel(in, bracketWidth);
    if (!in)
        return fail("record not closed");

    element.singType = singType;
    element.lpFactor = lpFactor;
    element.influenceDist = influenceDist;
    element.constraintRotAboutCurve = rotation;
    // The edit pointers are cleared before the move on the next line destroys the old curve they
    // point into.
    element.cursorPoint = element.spanStart = element.spanEnd = nullptr;
    element.curve = std::move(curve);
    // The old constraints are dropped and the new ones appended in file order; attachOConsts then
    // sorts and binds them.
    element.deleteOConsts();
    for (auto& c : constraints)
        element.appendOConst(c.release());
    element.attachOConsts();
    element.interpolateOrientations();
    return in;
}
