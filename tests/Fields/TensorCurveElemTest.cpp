/*
 * Tests TensorCurveElem: writing and reading its text form, Bezier sampling, orientation
 * constraints, orientation interpolation, copying and edit-span reshaping. The helpers build an
 * element from a start point, append the rest to its curve, refresh arc length and frames,
 * optionally add constraints at both ends and then interpolate orientations, so every test starts
 * from a finished curve. The reader tests use LabelSwitch to pick labelled or bare text and
 * ConsoleCapture to count what gets reported. A failed read must leave the element exactly as it
 * was and print exactly one line.
 */
#include "Fields/TensorCurveElem.h"
#include "StreamLabelSwitch.h"
#include "support/ConsoleCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

using QuonMath::Quaternion;
using QuonMath::Vector3;

namespace {

// An element along the given points with frames (and constraints at both ends, as the editor
// leaves a finished sketch).
std::unique_ptr<TensorCurveElem> elementThrough(const std::vector<Vector3>& points, bool constrained = true)
{
    // The constructor takes the first point; the loop below appends the others after it.
    auto element = std::make_unique<TensorCurveElem>(points.front());
    for (size_t i = 1; i < points.size(); ++i)
        element->curve->addPoint(points[i]);
    // Arc length and frames are refreshed after the last point is added and before any constraint,
    // so the later steps see the finished curve.
    element->curve->updateArcLength();
    element->curve->computeFrames();
    if (constrained) {
        element->addOConst(element->curve->head);
        element->addOConst(element->curve->tail);
    }
    // Fills pointOrientations with one quaternion per curve point; the tests compare its size with
    // the point count.
    element->interpolateOrientations();
    return element;
}

// A gently bent line of n points with irrational coordinates, so six digits would not do.
std::vector<Vector3> bentLine(int n)
{
    std::vector<Vector3> points;
    for (int i = 0; i < n; ++i) {
        // With s = i / 7, i = 1 gives 0.142857…, a decimal that never ends, so a writer that kept
        // only six digits would break the exact round trip.
        const double s = i / 7.0;
        points.emplace_back(s - 0.3, std::sin(s) / 3.0, std::sqrt(2.0) * s * s / 11.0);
    }
    return points;
}

StreamPoint* pointAt(const TensorCurveElem& e, int i)
{
    // Walks i next links from the head; nothing checks bounds, so i must be less than the curve's
    // point count.
    StreamPoint* p = e.curve->head;
    while (i-- > 0)
        p = p->next;
    return p;
}

std::string textOf(TensorCurveElem& e)
{
    // Renders the element through the text writer; comparing two such strings checks that an
    // element did not change.
    std::ostringstream out;
    writeTensorCurveElem(out, e);
    return out.str();
}

Quaternion unitQuaternion(double w, double x, double y, double z)
{
    // Normalized so that rotations compare as unit quaternions: (1, 0, 1, 0) becomes about (0.707,
    // 0, 0.707, 0).
    Quaternion q(w, x, y, z);
    q.normalize();
    return q;
}

void expectQuaternionsNear(const Quaternion& a, const Quaternion& b, double tolerance)
{
    // Compares component by component, so q and −q count as different; a tolerance of 0.0 demands
    // exact equality.
    EXPECT_NEAR(a.w, b.w, tolerance);
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

} // namespace

TEST(TensorCurveElemText, RoundTripKeepsEveryNumberExactlyWithAndWithoutLabels)
{
    // Both text forms must round-trip, with labels such as "TensorCurveElem[" and without them.
    for (const bool labels : {false, true}) {
        SCOPED_TRACE(labels ? "labels" : "no labels");
        const LabelSwitch labelSwitch(labels);
        auto original = elementThrough(bentLine(9));
        // Values other than the defaults, each with digits that never end, so that any rounding in
        // the writer shows up as a mismatch.
        original->singType = 2;
        original->lpFactor = 1.0 / 3.0;
        original->influenceDist = std::sqrt(0.02);
        original->constraintRotAboutCurve = -1.0 / 7.0;
        // A third constraint in the middle of the curve, given a rotation other than the identity
        // below.
        original->addOConst(pointAt(*original, 4));
        original->oConstHead->rot = unitQuaternion(0.3, std::sqrt(0.5), 1.0 / 3.0, -0.1);
        original->interpolateOrientations();
        const std::string text = textOf(*original);
        // rfind with position 0 succeeds only at offset 0, so this checks that the text begins
        // with the expected prefix.
        EXPECT_EQ(text.rfind(labels ? "TensorCurveElem[\nsingType=2\n" : "[\nsingType=2\n", 0), 0u) << text;

        TensorCurveElem read;
        std::istringstream in(text);
        ASSERT_TRUE(readTensorCurveElem(in, read));
        EXPECT_EQ(read.singType, 2);
        EXPECT_EQ(read.lpFactor, original->lpFactor);
        EXPECT_EQ(read.influenceDist, original->influenceDist);
        EXPECT_EQ(read.constraintRotAboutCurve, original->constraintRotAboutCurve);
        ASSERT_EQ(read.curve->count, original->curve->count);
        for (int i = 0; i < original->curve->count; ++i) {
            EXPECT_EQ(pointAt(read, i)->position, pointAt(*original, i)->position);
            EXPECT_EQ(pointAt(read, i)->LX, pointAt(*original, i)->LX);
        }
        const std::vector<OConst*> expected = original->oConstList(), got = read.oConstList();
        // Three constraints: the head, point 4 and the tail.
        ASSERT_EQ(got.size(), 3u);
        EXPECT_EQ(read.oConstCount, 3u);
        for (size_t k = 0; k < got.size(); ++k) {
            EXPECT_EQ(got[k]->t, expected[k]->t);
            EXPECT_EQ(got[k]->rot.w, expected[k]->rot.w);
            EXPECT_EQ(got[k]->rot.x, expected[k]->rot.x);
            EXPECT_EQ(got[k]->rot.z, expected[k]->rot.z);
            // Re-bound to the point of the same place on the read curve.
            ASSERT_NE(got[k]->boundPoint, nullptr);
            // Binding is compared by point index, since the read curve has its own point objects.
            EXPECT_EQ(got[k]->boundPoint->index, expected[k]->boundPoint->index);
        }
        EXPECT_EQ(read.pointOrientations.values.size(), original->pointOrientations.values.size());
        // Writing the element that was read must reproduce the first text character for character.
        EXPECT_EQ(textOf(read), text);
    }
}

// Labels sit directly before their values; the reader splits them by width alone.
TEST(TensorCurveElemText, LabelsAreSplitFromTheirValuesByWidth)
{
    const LabelSwitch labelSwitch(false);
    // All on one line and separated only by spaces; each label such as "singType=" is glued to its
    // value.
    std::istringstream in("[ singType=1 lpFactor=0.25 influenceDist=0.125 constraintRotAboutCurve=-0.5 "
                          "curve=[ pnts(2)={ [p=<0 0 0>|LX=<0 1 0>|LY=<0 0 1>|LZ=<1 0 0>] "
                          "[p=<1 0 0>|LX=<0 1 0>|LY=<0 0 1>|LZ=<1 0 0>] } ] "
                          "oConsts(1)={ [rot=<1 0 0 0>|t=0.75] } ]");
    TensorCurveElem e;
    ASSERT_TRUE(readTensorCurveElem(in, e));
    EXPECT_EQ(e.singType, 1);
    EXPECT_EQ(e.lpFactor, 0.25);
    EXPECT_EQ(e.influenceDist, 0.125);
    EXPECT_EQ(e.constraintRotAboutCurve, -0.5);
    EXPECT_EQ(e.curve->count, 2);
    ASSERT_EQ(e.oConstCount, 1u);
    EXPECT_EQ(e.oConstHead->t, 0.75);
    // t = 0.75 lies nearer the second point.
    EXPECT_EQ(e.oConstHead->boundPoint, e.curve->tail);
}

// Constraints bind by their own parameter whatever the order the file lists them in; one beyond
// the curve stays unbound and is named. Listing t = 2 first used to leave t = 0.5 unbound.
TEST(TensorCurveElemText, ConstraintsBindByTheirParameterInAnyOrder)
{
    const LabelSwitch labelSwitch(false);
    // Three evenly spaced points; from the expected bindings, their parameters are 0, 0.5 and 1.
    const std::string curve = "curve=[ pnts(3)={ [p=<0 0 0>|LX=<0 1 0>|LY=<0 0 1>|LZ=<1 0 0>] "
                              "[p=<1 0 0>|LX=<0 1 0>|LY=<0 0 1>|LZ=<1 0 0>] "
                              "[p=<2 0 0>|LX=<0 1 0>|LY=<0 0 1>|LZ=<1 0 0>] } ] ";
    const std::string settings = "[ singType=0 lpFactor=0 influenceDist=0 constraintRotAboutCurve=0 ";
    // In each case, t = 2 and t = −0.5 lie outside the curve and stay unbound, and t = 0.25,
    // midway between two points, binds to point 1.
    const struct {
        const char* constraints;
        std::vector<double> t;  // the list afterwards, in curve order
        std::vector<int> point; // the bound point of each, −1 for none
        const char* named;      // the constraint a console line names, or null
    } cases[] = {
        {"oConsts(2)={ [rot=<1 0 0 0>|t=2] [rot=<0 1 0 0>|t=0.5] }", {0.5, 2}, {1, -1}, "t = 2 "},
        {"oConsts(3)={ [rot=<1 0 0 0>|t=1] [rot=<0 1 0 0>|t=0.25] [rot=<0 0 1 0>|t=0] }",
         {0, 0.25, 1},
         {0, 1, 2},
         nullptr},
        {"oConsts(2)={ [rot=<1 0 0 0>|t=0.5] [rot=<0 1 0 0>|t=-0.5] }", {-0.5, 0.5}, {-1, 1}, "t = -0.5 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.constraints);
        TensorCurveElem e;
        ConsoleCapture console;
        std::istringstream in(settings + curve + c.constraints + " ]");
        ASSERT_TRUE(readTensorCurveElem(in, e));
        // Pairs each constraint's t with its bound point index, or −1 when unbound, in list order.
        const auto bindings = [](const TensorCurveElem& element) {
            std::vector<std::pair<double, int>> out;
            for (const OConst* k : element.oConstList())
                out.emplace_back(k->t, k->boundPoint ? k->boundPoint->index : -1);
            return out;
        };
        std::vector<std::pair<double, int>> expected;
        for (size_t k = 0; k < c.t.size(); ++k)
            expected.emplace_back(c.t[k], c.point[k]);
        EXPECT_EQ(bindings(e), expected);
        EXPECT_EQ(e.oConstCount, c.t.size());
        // An unbound constraint is reported on one console line that names its parameter.
        if (c.named) {
            ASSERT_EQ(console.lines().size(), 1u) << console.text();
            EXPECT_NE(console.lines()[0].find(c.named), std::string::npos) << console.text();
        } else {
            EXPECT_TRUE(console.lines().empty()) << console.text();
        }
        // Written and read again: the same bindings.
        TensorCurveElem back;
        std::istringstream again(textOf(e));
        ASSERT_TRUE(readTensorCurveElem(again, back));
        EXPECT_EQ(bindings(back), expected);
    }
}

TEST(TensorCurveElemText, MalformedRecordChangesNothingAndSaysWhyOnce)
{
    const LabelSwitch labelSwitch(false);
    // The source has four points and two end constraints, so its text contains "pnts(4)" and
    // "oConsts(2)" for the replacements below.
    auto source = elementThrough(bentLine(4));
    const std::string good = textOf(*source);
    const auto replaced = [&](const std::string& what, const std::string& with) {
        std::string text = good;
        text.replace(text.find(what), what.size(), with);
        return text;
    };
    // Empty, half, or missing the last brace, followed by a bad number, counts that are negative,
    // huge or too large, a bad t, and a point count larger than the list.
    const std::vector<std::string> malformed = {
        "",
        good.substr(0, good.size() / 2),
        good.substr(0, good.rfind('}')),
        replaced("lpFactor=", "lpFactor=x"),
        replaced("oConsts(2)", "oConsts(-1)"),
        replaced("oConsts(2)", "oConsts(99999999999)"),
        replaced("oConsts(2)", "oConsts(3)"),
        replaced("|t=", "|t=?"),
        replaced("pnts(4)", "pnts(5)"),
    };
    for (const std::string& text : malformed) {
        SCOPED_TRACE(text);
        // The target differs from the source (two points, lpFactor 0.7), so any partial write
        // would show in its text.
        auto e = elementThrough({{0, 0, 0}, {0.5, 0.5, 0}});
        e->lpFactor = 0.7;
        const std::string before = textOf(*e);
        const Hyperstreamline* curve = e->curve.get();
        ConsoleCapture console;
        std::istringstream in(text);
        EXPECT_FALSE(readTensorCurveElem(in, *e));
        EXPECT_EQ(console.lines().size(), 1u) << console.text();
        // The curve object must not be replaced, even temporarily.
        EXPECT_EQ(e->curve.get(), curve);
        EXPECT_EQ(textOf(*e), before);
    }
}

TEST(TensorCurveElem, BezierSamplesStartAndEndOnTheEndControlPoints)
{
    // Four control points, so the curve is cubic.
    const std::vector<Vector3> controls = {{0.1, 0.2, 0.3}, {1, 2, -1}, {-2, 0.5, 4}, {3.7, -1.3, 0.9}};
    std::vector<Vector3> samples;
    ASSERT_TRUE(sampleBezierCurve(controls, 10, samples));
    ASSERT_EQ(samples.size(), 10u);
    // Exact equality: the first and last samples must be the end control points themselves.
    EXPECT_EQ(samples.front(), controls.front());
    EXPECT_EQ(samples.back(), controls.back());

    // A degree no factorial table holds is refused before it gets there.
    ConsoleCapture console;
    // Thirty-four control points means degree 33, one past the largest factorial accepted below.
    const std::vector<Vector3> tooMany(34, Vector3(1, 1, 1));
    EXPECT_FALSE(sampleBezierCurve(tooMany, 10, samples));
    // A single sample is refused too; each refusal prints one line, and samples keeps its earlier
    // ten entries.
    EXPECT_FALSE(sampleBezierCurve(controls, 1, samples));
    EXPECT_EQ(console.lines().size(), 2u);
    EXPECT_EQ(samples.size(), 10u);
    EXPECT_EQ(cachedFactorial(0), 1.0);
    EXPECT_EQ(cachedFactorial(32), 32.0 * cachedFactorial(31));
    // Outside 0 to 32 the factorial throws an int.
    EXPECT_THROW(cachedFactorial(33), int);
    EXPECT_THROW(cachedFactorial(-1), int);
}

TEST(TensorCurveElem, ConstraintsStayInCurveOrderOnePerPoint)
{
    // Starts with the two end constraints, at points 0 and 7.
    auto e = elementThrough(bentLine(8));
    ASSERT_EQ(e->oConstCount, 2u);
    // Added out of order; the list must still come out in curve order.
    e->addOConst(pointAt(*e, 5));
    e->addOConst(pointAt(*e, 2));
    // Already carrying one, and a point of another curve: nothing happens.
    e->addOConst(pointAt(*e, 5));
    StreamPoint stranger;
    e->addOConst(&stranger);
    std::vector<int> order;
    for (const OConst* c : e->oConstList())
        order.push_back(c->boundPoint->index);
    // Neither the duplicate at point 5 nor the foreign point adds an entry.
    EXPECT_EQ(order, (std::vector<int>{0, 2, 5, 7}));
    EXPECT_EQ(e->oConstCount, 4u);
    EXPECT_EQ(e->oConstTail->boundPoint, e->curve->tail);
}

// Two constraints nearest to one point: the later one goes.
TEST(TensorCurveElem, AttachingRemovesTheLaterOfTwoConstraintsOnOnePoint)
{
    auto e = elementThrough(bentLine(6));
    e->addOConst(pointAt(*e, 3));
    const std::vector<OConst*> list = e->oConstList();
    ASSERT_EQ(list.size(), 3u);
    // The tail constraint, third in curve order, is moved to just past point 3, so both it and the
    // constraint already there are nearest to point 3.
    list[2]->t = pointAt(*e, 3)->t + 1e-3;
    // A rotation with w = 0 marks the moved constraint, so the check on w below shows which of the
    // two survived.
    list[2]->rot = unitQuaternion(0, 1, 0, 0);
    e->attachOConsts();
    ASSERT_EQ(e->oConstCount, 2u);
    EXPECT_EQ(e->oConstList().size(), 2u);
    EXPECT_EQ(e->oConstHead->boundPoint, e->curve->head);
    EXPECT_EQ(e->oConstTail->boundPoint, pointAt(*e, 3));
    // The survivor has w = 1, so it is the earlier constraint; point 5 is left with none.
    EXPECT_EQ(e->oConstTail->rot.w, 1.0);
}

TEST(TensorCurveElem, OrientationsInterpolateBetweenConstraints)
{
    // A one-point curve with one constraint takes its rotation.
    TensorCurveElem single(Vector3(0.2, 0.1, 0));
    // A curve of one point, with its only constraint on that point.
    single.addOConst(single.curve->head);
    single.oConstHead->rot = unitQuaternion(1, 0, 1, 0);
    single.interpolateOrientations();
    ASSERT_EQ(single.pointOrientations.values.size(), 1u);
    expectQuaternionsNear(single.pointOrientations.values[0], single.oConstHead->rot, 0.0);

    // Without constraints every point keeps the identity.
    auto free = elementThrough(bentLine(5), false);
    free->interpolateOrientations();
    for (const Quaternion& q : free->pointOrientations.values)
        expectQuaternionsNear(q, Quaternion(1, 0, 0, 0), 0.0);

    // Evenly spaced points between two constraints: the midpoint is half way along the arc.
    std::vector<Vector3> straight;
    // Five points 0.25 apart along x, one unit long.
    for (int i = 0; i <= 4; ++i)
        straight.emplace_back(0.25 * i, 0, 0);
    auto e = elementThrough(straight);
    // A turn of 1.2 radians about x, since the quaternion holds the half angle 0.6; halfway along,
    // the expected half angle is 0.3.
    const Quaternion end = unitQuaternion(std::cos(0.6), std::sin(0.6), 0, 0);
    e->oConstTail->rot = end;
    e->interpolateOrientations();
    ASSERT_EQ(e->pointOrientations.values.size(), 5u);
    expectQuaternionsNear(e->pointOrientations.values[0], Quaternion(1, 0, 0, 0), 1e-15);
    expectQuaternionsNear(e->pointOrientations.values[2], unitQuaternion(std::cos(0.3), std::sin(0.3), 0, 0), 1e-12);
    // The last point must take the constraint's rotation exactly.
    expectQuaternionsNear(e->pointOrientations.values[4], end, 0.0);
}

TEST(TensorCurveElem, CopyCarriesTheConstraintsButNotTheEditState)
{
    auto e = elementThrough(bentLine(6));
    e->addOConst(pointAt(*e, 2));
    e->oConstHead->next->rot = unitQuaternion(0.5, 0.5, 0.5, 0.5);
    // Edit state the copy must not take: it gets 4 and 0.4 below whatever the source holds.
    e->editState = 0;
    e->editRadius = 0.9;
    e->interpolateOrientations();
    const TensorCurveElem copy(*e);
    EXPECT_EQ(copy.editState, 4);
    EXPECT_EQ(copy.editRadius, 0.4);
    ASSERT_EQ(copy.oConstCount, 3u);
    const std::vector<OConst*> list = copy.oConstList();
    // The copied constraint binds to the copy's own point 2, not the source's.
    EXPECT_EQ(list[1]->boundPoint, pointAt(copy, 2));
    expectQuaternionsNear(list[1]->rot, e->oConstHead->next->rot, 0.0);
    ASSERT_EQ(copy.pointOrientations.values.size(), e->pointOrientations.values.size());
    for (size_t i = 0; i < copy.pointOrientations.values.size(); ++i)
        expectQuaternionsNear(copy.pointOrientations.values[i], e->pointOrientations.values[i], 0.0);
}

TEST(TensorCurveElem, EditSpanReachesTheEndsAndAReshapeKeepsItsEnds)
{
    // Twenty-one points 0.05 apart, one unit long.
    std::vector<Vector3> straight;
    for (int i = 0; i <= 20; ++i)
        straight.emplace_back(0.05 * i, 0, 0);
    auto e = elementThrough(straight);
    e->cursorPoint = pointAt(*e, 10);
    // A span of 5.0 runs past both ends, so it is clamped to the head and the tail.
    e->setEditSpan(5.0);
    EXPECT_EQ(e->spanStart, e->curve->head);
    EXPECT_EQ(e->spanEnd, e->curve->tail);

    // The first point past 0.12 of arc length is three segments away.
    e->setEditSpan(0.12);
    EXPECT_EQ(e->spanStart, pointAt(*e, 7));
    EXPECT_EQ(e->spanEnd, pointAt(*e, 13));

    // With the cursor at the start of the span only the piece after it is rebuilt: the points
    // before it stay, and the curve leaves the cursor along the span.
    e->cursorPoint = pointAt(*e, 3);
    // From point 3, 0.12 back reaches past the head, so the span starts at the head; the start is
    // then moved onto the cursor.
    e->setEditSpan(0.12);
    // The cursor is lifted off the line, so the rebuilt piece has to bend.
    e->cursorPoint->position.y = 0.1;
    e->spanStart = e->cursorPoint;
    StreamPoint* const before = pointAt(*e, 2);
    StreamPoint* const end = e->spanEnd;
    e->reshapeEditSpan();
    EXPECT_EQ(pointAt(*e, 2), before);
    EXPECT_EQ(pointAt(*e, 3), e->cursorPoint);
    // Eight new points between the cursor and the point before the span's end, on the curve.
    StreamPoint* p = e->cursorPoint;
    for (int i = 0; i < 8; ++i) {
        p = p->next;
        EXPECT_EQ(p->owner, e->curve.get());
        EXPECT_GT(p->position.x, e->cursorPoint->position.x);
        EXPECT_LT(p->position.x, end->prev->position.x);
    }
    EXPECT_EQ(p->next, end->prev);
    e->curve->updateArcLength();
    // updateArcLength refreshes the count: one old point replaced by eight new ones gives 21 − 1 +
    // 8 = 28.
    EXPECT_EQ(e->curve->count, 21 - 1 + 8);
}

// A piece whose ends are neighbours has nothing between them to rebuild; it must not link a
// point to itself.
TEST(TensorCurveElem, ReshapeOfAOneSegmentPieceLeavesTheCurveIntact)
{
    auto e = elementThrough(bentLine(5));
    e->cursorPoint = pointAt(*e, 1);
    e->spanStart = e->curve->head;
    e->spanEnd = pointAt(*e, 2);
    e->reshapeEditSpan();
    int count = 0;
    // Capped at 100 steps, so a point linked to itself ends the loop instead of hanging the test.
    for (const StreamPoint* p = e->curve->head; p && count < 100; p = p->next)
        ++count;
    // No point is removed and eight are added, 5 + 8 = 13.
    EXPECT_EQ(count, 5 + 8);
    e->curve->updateArcLength();
    EXPECT_EQ(e->curve->count, 5 + 8);
    // The eight new points sit before the cursor, moving it from index 1 to index 9, and the point
    // after it is index 10.
    EXPECT_EQ(pointAt(*e, 9), e->cursorPoint);
    EXPECT_EQ(e->cursorPoint->next, pointAt(*e, 10));
}
