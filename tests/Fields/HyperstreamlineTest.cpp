/*
 * Tests Hyperstreamline, a doubly linked list of StreamPoints from head to tail. Each point
 * carries a position, its owning line, arc-length data, a fade and a frame LX, LY, LZ. makeLine
 * builds heap lines and refreshes their arc length, and deleteHyperstreamline frees them. The
 * tests cover appending and reversing, resampling at a spacing with corner detection, end fading,
 * deep copies, frames by propagation and by span updates, the text form, and locating each point's
 * tetrahedron in a cube mesh by a walk.
 */
#include "Fields/Hyperstreamline.h"
#include "Fields/StreamTextForms.h"
#include "StreamLabelSwitch.h"
#include "ShapeObjects/TetGridFixture.h"
#include "math/ColorHelpers.h"
#include "support/ConsoleCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

using QuonMath::Vector3;

namespace {

// The second constructor argument is null here. updateArcLength runs last, so length, t, arcLength
// and segmentLength are set before the tests read them.
Hyperstreamline* makeLine(const std::vector<Vector3>& points)
{
    auto* line = new Hyperstreamline(points.front(), nullptr);
    for (size_t i = 1; i < points.size(); ++i)
        line->addPoint(points[i]);
    line->updateArcLength();
    return line;
}

// Follows next links from head, so the result reflects the list's actual order after edits.
std::vector<Vector3> positions(const Hyperstreamline& line)
{
    std::vector<Vector3> result;
    for (const StreamPoint* p = line.head; p; p = p->next)
        result.push_back(p->position);
    return result;
}

// A quarter circle of radius 1 in the xy-plane.
std::vector<Vector3> quarterCircle(int segments)
{
    std::vector<Vector3> points;
    for (int i = 0; i <= segments; ++i) {
        // At i = segments the angle is π/2, so the points run from (1, 0, 0) to (0, 1, 0).
        const double a = 0.5 * M_PI * i / segments;
        points.emplace_back(std::cos(a), std::sin(a), 0.0);
    }
    return points;
}

// LY must equal LZ × LX. For the standard axes z × x = y, so (LX, LY, LZ) is a right-handed
// orthonormal frame.
void expectFrameOrthonormal(const StreamPoint* p, double tolerance)
{
    EXPECT_NEAR(p->LX.length(), 1.0, tolerance);
    EXPECT_NEAR(p->LZ.length(), 1.0, tolerance);
    EXPECT_NEAR(Vector3::dot(p->LX, p->LZ), 0.0, tolerance);
    EXPECT_NEAR((p->LY - Vector3::cross(p->LZ, p->LX)).length(), 0.0, tolerance);
}

} // namespace

// A single point has no direction to build a frame from, so computeFrames leaves LX and LZ zero.
TEST(Hyperstreamline, OnePointLine)
{
    Hyperstreamline line(Vector3(1, 2, 3), nullptr);
    line.computeFrames();
    EXPECT_EQ(line.head->LX, Vector3());
    EXPECT_EQ(line.head->LZ, Vector3());
    line.updateArcLength();
    EXPECT_EQ(line.count, 1);
    EXPECT_EQ(line.length, 0.0);
    EXPECT_EQ(line.head->t, 0.0);
    EXPECT_EQ(line.head, line.tail);
    EXPECT_EQ(line.head->owner, &line);
    // Resampling keeps the single point instead of making two coincident ends.
    line.resample(0.02, 10.0);
    EXPECT_EQ(line.count, 1);
    EXPECT_EQ(line.head, line.tail);
}

TEST(Hyperstreamline, EmptyLineTakesAppendedPoints)
{
    // A default-constructed line has no points. Append moves b's points into it and sets their
    // owner.
    Hyperstreamline empty;
    empty.updateArcLength();
    EXPECT_EQ(empty.count, 0);
    EXPECT_EQ(empty.length, 0.0);
    Hyperstreamline* b = makeLine({{0, 0, 0}, {0, 2, 0}});
    empty.append(*b);
    EXPECT_EQ(positions(empty), (std::vector<Vector3>{{0, 0, 0}, {0, 2, 0}}));
    EXPECT_EQ(empty.head->owner, &empty);
    EXPECT_DOUBLE_EQ(empty.length, 2.0);
    // Append empties b, but b itself is still allocated and is freed next.
    EXPECT_EQ(b->head, nullptr);
    deleteHyperstreamline(b);
}

TEST(Hyperstreamline, ArcLengthAndReverse)
{
    // This is a 3-4-5 path: the segments are 3 and 4 long, so the length is 7 and the middle point
    // has t = 3/7.
    Hyperstreamline* line = makeLine({{0, 0, 0}, {3, 0, 0}, {3, 4, 0}});
    EXPECT_EQ(line->count, 3);
    EXPECT_DOUBLE_EQ(line->length, 7.0);
    EXPECT_DOUBLE_EQ(line->tail->prev->t, 3.0 / 7.0);
    line->reverse();
    EXPECT_EQ(positions(*line), (std::vector<Vector3>{{3, 4, 0}, {3, 0, 0}, {0, 0, 0}}));
    // After reversing, the middle point is 4 away from the new head. Its arcLength, segmentLength
    // and the tail's index are all recomputed.
    EXPECT_DOUBLE_EQ(line->head->next->arcLength, 4.0);
    EXPECT_DOUBLE_EQ(line->head->next->segmentLength, 4.0);
    EXPECT_EQ(line->tail->index, 2);
    deleteHyperstreamline(line);
}

// b starts exactly where a ends. Both copies of (1, 0, 0) are kept, giving 2 + 3 = 5 points. The
// zero-length junction segment adds nothing, so the length is 1 + 2 + 1 = 4.
TEST(Hyperstreamline, AppendAtCommonPointDuplicatesTheJunction)
{
    Hyperstreamline* a = makeLine({{0, 0, 0}, {1, 0, 0}});
    Hyperstreamline* b = makeLine({{1, 0, 0}, {1, 2, 0}, {1, 3, 0}});
    ConsoleCapture capture;
    a->append(*b);
    EXPECT_EQ(capture.text(), "");
    EXPECT_EQ(a->count, 5);
    EXPECT_DOUBLE_EQ(a->length, 4.0);
    EXPECT_EQ(b->head, nullptr);
    EXPECT_EQ(b->tail, nullptr);
    for (const StreamPoint* p = a->head; p; p = p->next)
        EXPECT_EQ(p->owner, a);
    EXPECT_EQ(a->tail->position, Vector3(1, 3, 0));
    deleteHyperstreamline(b);
    deleteHyperstreamline(a);
}

// A gap of 1e-9 between a's tail and b's head is already enough for append to refuse and print an
// error.
TEST(Hyperstreamline, AppendAcrossAGapIsRefused)
{
    Hyperstreamline* a = makeLine({{0, 0, 0}, {1, 0, 0}});
    Hyperstreamline* b = makeLine({{1, 1e-9, 0}, {1, 2, 0}});
    ConsoleCapture capture;
    a->append(*b);
    EXPECT_EQ(capture.lines(), std::vector<std::string>{"ERROR: Cannot append stream!"});
    EXPECT_EQ(a->count, 2);
    EXPECT_EQ(positions(*a), (std::vector<Vector3>{{0, 0, 0}, {1, 0, 0}}));
    EXPECT_EQ(positions(*b), (std::vector<Vector3>{{1, 1e-9, 0}, {1, 2, 0}}));
    // deleteAllHyperstreamlines frees both lines, skips the null entry and empties the container.
    QuonMath::GPVector<Hyperstreamline> lines;
    lines.add(a);
    lines.add(b);
    lines.add(nullptr);
    deleteAllHyperstreamlines(lines);
    EXPECT_TRUE(lines.empty());
}

TEST(Hyperstreamline, ResampleStraightSegment)
{
    struct Case {
        double spacing;
        std::vector<double> expected;
    };
    // The sample test is strict: no sample lands exactly on the end point.
    const Case cases[] = {{0.3, {0, 0.3, 0.6, 0.9, 1}}, {0.25, {0, 0.25, 0.5, 0.75, 1}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spacing);
        Hyperstreamline* line = makeLine({{0, 0, 0}, {1, 0, 0}});
        // A tolerance of 10 keeps corner detection out of this straight case.
        line->resample(c.spacing, 10.0);
        const std::vector<Vector3> got = positions(*line);
        ASSERT_EQ(got.size(), c.expected.size());
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR((got[i] - Vector3(c.expected[i], 0, 0)).length(), 0.0, 1e-12);
        EXPECT_EQ(line->count, int(c.expected.size()));
        EXPECT_DOUBLE_EQ(line->length, 1.0);
        deleteHyperstreamline(line);
    }
}

TEST(Hyperstreamline, ResampleKeepsCornersAboveTheTolerance)
{
    // A right angle has (1 − cos 90°)/2 = 0.5.
    struct Case {
        double tolerance;
        bool cornerKept;
    };
    // The corner measure is 0.5. A tolerance of 0.4 is below it, so the corner point (1, 0, 0)
    // stays; 10 is above it, so the corner is dropped.
    const Case cases[] = {{0.4, true}, {10.0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tolerance);
        Hyperstreamline* line = makeLine({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}});
        line->resample(0.3, c.tolerance);
        std::vector<Vector3> expected = {{0, 0, 0}, {0.3, 0, 0}, {0.6, 0, 0}, {0.9, 0, 0}};
        if (c.cornerKept)
            expected.emplace_back(1, 0, 0);
        // The spacing carries over the corner: 0.1 left on the first segment, 0.2 on the second.
        for (double y : {0.2, 0.5, 0.8, 1.0})
            expected.emplace_back(1, y, 0);
        const std::vector<Vector3> got = positions(*line);
        ASSERT_EQ(got.size(), expected.size());
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR((got[i] - expected[i]).length(), 0.0, 1e-12) << i;
        deleteHyperstreamline(line);
    }
}

// Zero spacing is refused with one console line, and the line keeps its two points.
TEST(Hyperstreamline, ResampleRejectsNonPositiveSpacing)
{
    Hyperstreamline* line = makeLine({{0, 0, 0}, {1, 0, 0}});
    ConsoleCapture capture;
    line->resample(0.0, 10.0);
    EXPECT_EQ(capture.lines().size(), 1u);
    EXPECT_EQ(line->count, 2);
    deleteHyperstreamline(line);
}

TEST(Hyperstreamline, EndFade)
{
    std::vector<Vector3> points;
    // There are 21 points 0.05 apart on a unit-length line, so point i has t = i/20.
    for (int i = 0; i <= 20; ++i)
        points.emplace_back(i * 0.05, 0, 0);
    Hyperstreamline* line = makeLine(points);
    line->setEndFade(0.1);
    for (const StreamPoint* p = line->head; p; p = p->next) {
        // Fade rises over the first 0.1 of t and falls over the last 0.1. Point 1 (t = 0.05) gets
        // 0.5, and point 3 (t = 0.15) gets 1.5, clamped to 1.
        const double expected = std::min({1.0, p->t / 0.1, (1.0 - p->t) / 0.1});
        EXPECT_NEAR(p->fade, expected, 1e-6) << p->t;
    }
    // The fade is compared with float literals, so it is held as a float.
    EXPECT_EQ(line->head->fade, 0.0f);
    EXPECT_EQ(line->tail->fade, 0.0f);
    EXPECT_NEAR(line->head->next->fade, 0.5f, 1e-6);
    EXPECT_NEAR(line->tail->prev->fade, 0.5f, 1e-6);
    EXPECT_NEAR(line->head->next->next->next->fade, 1.0f, 1e-6);
    deleteHyperstreamline(line);
}

// The copy must hold every point even when points were added after the last arc-length update.
TEST(Hyperstreamline, CopyIsDeep)
{
    Hyperstreamline original(Vector3(0, 0, 0), nullptr);
    original.addPoint(Vector3(1, 0, 0));
    original.addPoint(Vector3(2, 0, 0));
    // The copy gets new StreamPoint objects, each owned by the copy, checked point by point below.
    const Hyperstreamline copy(original);
    EXPECT_EQ(copy.count, 3);
    EXPECT_EQ(positions(copy), positions(original));
    for (const StreamPoint *p = copy.head, *q = original.head; p; p = p->next, q = q->next) {
        EXPECT_NE(p, q);
        EXPECT_EQ(p->owner, &copy);
    }
}

// Parallel transport keeps a normal that is perpendicular to the curve's plane; smoothing
// matches normals up to sign, and the signs agree along the line.
TEST(Hyperstreamline, FramesOfAPlanarCurve)
{
    Hyperstreamline* line = makeLine(quarterCircle(16));
    // Propagation starts from the seed normal (0, 0, 1), which is perpendicular to the curve's
    // xy-plane.
    line->propagateFrames(Vector3(0, 0, 1));
    for (const StreamPoint* p = line->head; p; p = p->next) {
        expectFrameOrthonormal(p, 1e-12);
        // Brent's tolerance of 1e-6 on the angle leaves 1 − cos below 1e-11.
        EXPECT_NEAR(std::fabs(p->LX.z), 1.0, 1e-11);
        if (p->prev) {
            // A positive dot with the previous LX means no sign flip between neighbours.
            EXPECT_GT(Vector3::dot(p->LX, p->prev->LX), 0.0);
        }
    }
    // After a full propagation no update span is recorded, and the direction flag is forward.
    EXPECT_EQ(line->rangeStart, nullptr);
    EXPECT_TRUE(line->forward);
    deleteHyperstreamline(line);
}

TEST(Hyperstreamline, ComputedFramesTurnSmoothlyAlongAHelix)
{
    std::vector<Vector3> points;
    // A helix of radius 1 rising 0.05 per radian, sampled every 0.1 rad.
    for (int i = 0; i <= 60; ++i) {
        const double a = 0.1 * i;
        points.emplace_back(std::cos(a), std::sin(a), 0.05 * a);
    }
    Hyperstreamline* line = makeLine(points);
    line->computeFrames();
    for (const StreamPoint* p = line->head; p; p = p->next) {
        expectFrameOrthonormal(p, 1e-12);
        if (p->prev) {
            // A dot above 0.99 between neighbouring LX means each frame turns by less than about
            // 8° per step.
            EXPECT_GT(Vector3::dot(p->LX, p->prev->LX), 0.99);
        }
    }
    // Checks which of the two signs computeFrames picks for the first frame.
    EXPECT_GE(line->head->LX.x + line->head->LX.y, 0.0);
    deleteHyperstreamline(line);
}

// After a local edit only the span's frames change, transported from the fixed side: from the
// point before the span, or from the point after it when the span starts at the head.
TEST(Hyperstreamline, SpanUpdateKeepsFramesOutsideTheSpan)
{
    struct Case {
        int start, end;
        bool forward;
    };
    // The span 5..8 has a fixed point before it, so it is updated forward. The span 0..6 starts at
    // the head, so it is updated backward from point 7.
    const Case cases[] = {{5, 8, true}, {0, 6, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        Hyperstreamline* line = makeLine(quarterCircle(16));
        line->computeFrames();
        std::vector<StreamPoint*> points;
        // With a null end the whole line is collected into points, which is emptied first.
        line->collectPoints(line->head, nullptr, points);
        std::vector<Vector3> before;
        for (const StreamPoint* p : points)
            before.push_back(p->LX);
        // Moves a point inside the span out of the plane. updateArcLength must run before
        // updateFrames so the span uses the new geometry.
        points[c.start + 1]->position += Vector3(0, 0, 0.05);
        line->updateArcLength();
        line->updateFrames(points[c.start], points[c.end]);
        EXPECT_EQ(line->rangeStart, points[c.start]);
        EXPECT_EQ(line->rangeEnd, points[c.end]);
        EXPECT_EQ(line->forward, c.forward);
        for (int i = 0; i < int(points.size()); ++i) {
            if (i < c.start || i > c.end) {
                // Points outside the span keep their LX bit for bit.
                EXPECT_EQ(points[i]->LX, before[i]) << i;
                continue;
            }
            expectFrameOrthonormal(points[i], 1e-12);
            const StreamPoint* fixedSide = c.forward ? points[i]->prev : points[i]->next;
            EXPECT_GT(Vector3::dot(points[i]->LX, fixedSide->LX), 0.9) << i;
        }
        deleteHyperstreamline(line);
    }
}

TEST(Hyperstreamline, CollectPoints)
{
    Hyperstreamline* line = makeLine({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}});
    Hyperstreamline other(Vector3(), nullptr);
    std::vector<StreamPoint*> points = {other.head};
    // points starts with another line's head, but the call replaces the contents. The end point is
    // excluded, so only the two middle points remain.
    line->collectPoints(line->head->next, line->tail, points);
    EXPECT_EQ(points, (std::vector<StreamPoint*>{line->head->next, line->tail->prev}));
    // An end that is never met collects up to the tail.
    line->collectPoints(line->head->next->next, other.head, points);
    EXPECT_EQ(points, (std::vector<StreamPoint*>{line->tail->prev, line->tail}));
    deleteHyperstreamline(line);
}

// A save/load round trip keeps positions and frames exactly, with and without the labels.
TEST(Hyperstreamline, TextRoundTrip)
{
    for (const bool labels : {true, false}) {
        SCOPED_TRACE(labels);
        const LabelSwitch labelSwitch(labels);
        // These coordinates have no short decimal form, so exact equality after reading shows that
        // the text keeps full double precision.
        Hyperstreamline* line = makeLine({{1.0 / 3.0, M_PI, -2e-7}, {1, 0.1, 0.7}, {std::sqrt(2.0), 1e5 / 7.0, 0}});
        line->computeFrames();
        std::stringstream text;
        text << *line;
        const std::string written = text.str();
        // The header is labelled "Hyperstreamline" only when labels are on. Point records carry
        // "StreamPoint" likewise.
        EXPECT_EQ(written.rfind(labels ? "Hyperstreamline[\npnts(3)={ \n" : "[\npnts(3)={ \n", 0), 0u);
        EXPECT_EQ(written.find("StreamPoint[p=<") != std::string::npos, labels);

        Hyperstreamline read;
        text >> read;
        ASSERT_TRUE(text);
        ASSERT_EQ(read.count, 3);
        for (const StreamPoint *p = read.head, *q = line->head; q; p = p->next, q = q->next) {
            EXPECT_EQ(p->position, q->position);
            EXPECT_EQ(p->LX, q->LX);
            EXPECT_EQ(p->LY, q->LY);
            EXPECT_EQ(p->LZ, q->LZ);
            EXPECT_EQ(p->owner, &read);
        }
        // The length is not stored in the text. It is recomputed from the positions that were
        // read.
        EXPECT_DOUBLE_EQ(read.length, line->length);
        deleteHyperstreamline(line);
    }
}

// Files written with six significant digits still read.
TEST(Hyperstreamline, ReadsShortNumbers)
{
    const LabelSwitch labelSwitch(false);
    // The second point is 0.333333 from the first, so that value is the whole length.
    std::istringstream text("[\npnts(2)={ \n[p=<0 0 0>|LX=<1 0 0>|LY=<0 1 0>|LZ=<0 0 1>]\n"
                            "[p=<0.333333 0 0>|LX=<1 0 0>|LY=<0 1 0>|LZ=<0 0 1>]\n}\n]\n");
    Hyperstreamline line;
    text >> line;
    ASSERT_TRUE(text);
    EXPECT_EQ(line.count, 2);
    EXPECT_DOUBLE_EQ(line.length, 0.333333);
}

// Nothing half-read reaches the caller: the line keeps its points and the stream is failed.
TEST(Hyperstreamline, MalformedTextLeavesTheLineUnchanged)
{
    const LabelSwitch labelSwitch(false);
    const std::string point = "[p=<1 2 3>|LX=<1 0 0>|LY=<0 1 0>|LZ=<0 0 1>]\n";
    const std::string cases[] = {
        "[\npnts(3)={ \n" + point + point,                       // fewer points than counted
        "[\npnts(-1)={ \n}\n]\n",                                // negative count
        "[\npnts(2000000000)={ \n" + point,                      // absurd count
        "[\npnts(x)={ \n" + point,                               // no count
        "[\npnts(1)={ \n[p=<1 2 oops>|LX=<1 0 0>|LY=<0 1 0>|LZ=<0 0 1>]\n}\n]\n", // bad number
        "[\npnts(1)={ \n" + point,                               // record not closed
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        // Each case starts from a one-point line at (5, 5, 5), which must survive the failed read
        // untouched.
        Hyperstreamline line(Vector3(5, 5, 5), nullptr);
        std::istringstream in(text);
        ConsoleCapture capture;
        in >> line;
        EXPECT_TRUE(in.fail());
        // Each malformed text produces exactly one console line.
        EXPECT_EQ(capture.lines().size(), 1u);
        EXPECT_EQ(positions(line), std::vector<Vector3>{Vector3(5, 5, 5)});
        EXPECT_EQ(line.count, 1);
    }
}

// Points are located by a walk from one seed; a point outside the mesh ends the walk. The first
// line's point 20, (0.3, 0.3, 0.13), lies on the face x = y between two tetrahedra of its cell:
// the walk must go on past it.
TEST(Hyperstreamline, AssignTetsWalksThroughTheMesh)
{
    auto mesh = cubeTetMesh(4);
    mesh->build();
    struct Case {
        const char* name;
        Vector3 from, to;
        // Points with x above this lie outside the cube.
        double leavesAt;
    };
    const Case cases[] = {
        {"inside", {-0.9, -0.8, -0.7}, {0.9, 0.85, 0.6}, 2.0},
        {"leaving", {-0.5, 0.3, 0.1}, {1.7, 0.4, 0.35}, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Vector3> points;
        for (int i = 0; i <= 30; ++i)
            points.push_back(c.from + (c.to - c.from) * (i / 30.0));
        Hyperstreamline* line = makeLine(points);
        // Every tet is reset to white, so the colour counts below show only this walk's marks.
        for (Tet* t : mesh->tets)
            QuonMath::setElementColor(*t, 1.0f, 1.0f, 1.0f);
        line->assignTets(*mesh);
        double lambda[4];
        for (const StreamPoint* p = line->head; p; p = p->next) {
            // leavesAt is 2.0 in the inside case, above every sample's x of at most 0.9, so no
            // point there may be unset.
            if (p->position.x > c.leavesAt) {
                EXPECT_EQ(p->tet, nullptr);
                continue;
            }
            ASSERT_NE(p->tet, nullptr);
            // A true result from barycentric means the point lies in the tet it was assigned.
            EXPECT_TRUE(p->tet->barycentric(p->position, lambda));
        }
        int blue = 0, red = 0;
        for (const Tet* t : mesh->tets) {
            blue += t->color()[2] == 1.0 && t->color()[0] == 0.0;
            red += t->color()[0] == 1.0 && t->color()[1] == 0.0;
        }
        // The walk leaves exactly one tet pure blue and at least one tet red.
        EXPECT_EQ(blue, 1);
        EXPECT_GT(red, 0);
        deleteHyperstreamline(line);
    }
}

TEST(Hyperstreamline, AssignTetsOutsideTheMeshLeavesEveryPointUnset)
{
    auto mesh = cubeTetMesh(2);
    mesh->build();
    // Every point lies outside the cube [−1, 1]³, so no point gets a tet.
    Hyperstreamline* line = makeLine({{2, 2, 2}, {3, 2, 2}, {3, 3, 2}});
    line->assignTets(*mesh);
    for (const StreamPoint* p = line->head; p; p = p->next)
        EXPECT_EQ(p->tet, nullptr);
    deleteHyperstreamline(line);
}
