/*
 * Tests DegenerateCurve, a doubly linked list of DegeneratePoint records from head to tail that
 * keeps a count and a total length. Appending, reversing and joining must keep links, indices,
 * owner pointers, count and length consistent. removeNearDuplicates drops close points that share
 * a face. resample places points at a fixed arc-length step in the LF2 field of
 * DegenerateFieldTest, keeping the end points and sharp corners and correcting samples onto the
 * degenerate line. computeFrames must give a closed curve equal frames at both ends, and setColors
 * maps type and wedge sign to an RGBA colour.
 */
#include "DegenerateFieldFixtures.h"
#include "support/ConsoleCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

using QuonMath::Vector3;

namespace {
// Returns a fresh point with only position, face and tet set; every call here passes it straight
// to a curve's constructor or append.
DegeneratePoint* pointAt(const Vector3& position, TetFace* face = nullptr, Tet* tet = nullptr)
{
    auto* p = new DegeneratePoint();
    p->position = position;
    p->face = face;
    p->tet = tet;
    return p;
}

// A curve through the given positions (owned by the caller).
std::unique_ptr<DegenerateCurve> polyline(const std::vector<Vector3>& positions, DegenCurveTracer* owner = nullptr,
                                          const TetMesh* mesh = nullptr)
{
    // Linear search for the first tet containing the point. It gives nullptr when no mesh is given
    // or no tet contains the point, and resample needs the head's tet loaded into the work.
    const auto tetAt = [mesh](const Vector3& p) -> Tet* {
        if (mesh)
            for (Tet* t : mesh->tets)
                if (t->contains(p))
                    return t;
        return nullptr;
    };
    // positions must hold at least one point, since the first becomes the head passed to the
    // constructor.
    auto curve = std::make_unique<DegenerateCurve>(pointAt(positions[0], nullptr, tetAt(positions[0])), owner);
    for (size_t i = 1; i < positions.size(); ++i)
        curve->append(pointAt(positions[i], nullptr, tetAt(positions[i])));
    return curve;
}

std::vector<Vector3> positionsOf(const DegenerateCurve& c)
{
    std::vector<Vector3> out;
    int32_t k = 0;
    // The walk stops after count points even if next links continue, so the result reflects what
    // the curve counts.
    for (const DegeneratePoint* p = c.head; p && k < c.count; p = p->next, ++k)
        out.push_back(p->position);
    return out;
}
} // namespace

TEST(DegenerateCurve, AppendLinksCountsAndMeasures)
{
    auto c = polyline({{0, 0, 0}, {1, 0, 0}, {1, 2, 0}});
    EXPECT_EQ(c->count, 3);
    // The segment lengths are 1 and 2.
    EXPECT_DOUBLE_EQ(c->length, 3.0);
    EXPECT_EQ(c->head->next->next, c->tail);
    EXPECT_EQ(c->tail->prev->prev, c->head);
    // Indices are zero-based positions along the list.
    EXPECT_EQ(c->tail->index, 2);
    EXPECT_EQ(c->tail->curve, c.get());
    c->reverse();
    EXPECT_EQ(positionsOf(*c), (std::vector<Vector3>{{1, 2, 0}, {1, 0, 0}, {0, 0, 0}}));
    EXPECT_EQ(c->head->prev, nullptr);
    EXPECT_DOUBLE_EQ(c->length, 3.0);
}

TEST(DegenerateCurve, JoinAddsCountsAndLengthsAndEmptiesTheOther)
{
    auto a = polyline({{0, 0, 0}, {1, 0, 0}});
    auto b = polyline({{1, 0, 0}, {1, 0, 2}, {1, 0, 3}});
    // a's tail and b's head are both at (1, 0, 0) and are not merged, so the count is 2 + 3 = 5.
    // The length is 1 + 0 + 2 + 1 = 4, including the zero-length gap between the two curves.
    a->join(b.get());
    EXPECT_EQ(a->count, 5);
    EXPECT_DOUBLE_EQ(a->length, 4.0);
    EXPECT_EQ(b->count, 0);
    EXPECT_EQ(b->head, nullptr);
    EXPECT_EQ(b->tail, nullptr);
    EXPECT_EQ(a->tail->curve, a.get());
    EXPECT_EQ(a->tail->position, Vector3(1, 0, 3));
}

TEST_F(DegenerateFieldTest, NearDuplicatesOnOneFaceAreRemoved)
{
    TetFace* f0 = mesh->faces[0];
    TetFace* f1 = mesh->faces[1];
    struct Case {
        TetFace* first;
        TetFace* second;
        double gap;
        int expectedCount;
    };
    // Only the first case removes a point: the two points share the face f0 and lie 0.004 apart.
    // Different faces, no faces or a gap of 0.006 all keep three points, so the threshold lies
    // between 0.004 and 0.006 and needs a shared non-null face.
    for (const Case& c : {Case{f0, f0, 0.004, 2}, Case{f0, f1, 0.004, 3}, Case{nullptr, nullptr, 0.004, 3},
                          Case{f0, f0, 0.006, 3}}) {
        DegenerateCurve curve(pointAt({0, 0, 0}), nullptr);
        curve.append(pointAt({0.5, 0, 0}, c.first));
        curve.append(pointAt({0.5 + c.gap, 0, 0}, c.second));
        DegeneratePoint* kept = curve.tail;
        curve.removeNearDuplicates();
        EXPECT_EQ(curve.count, c.expectedCount) << c.gap;
        // Of a removed pair, the later point survives, so the tail pointer is unchanged.
        EXPECT_EQ(curve.tail, kept);
        EXPECT_EQ(curve.head->next->prev, curve.head);
    }
    // Every pair along the list goes, not only the first.
    DegenerateCurve curve(pointAt({0, 0, 0}, f0), nullptr);
    curve.append(pointAt({0.001, 0, 0}, f0));
    curve.append(pointAt({0.5, 0, 0}, f1));
    curve.append(pointAt({0.502, 0, 0}, f1));
    curve.append(pointAt({0.503, 0, 0}, f1));
    curve.removeNearDuplicates();
    EXPECT_EQ(positionsOf(curve), (std::vector<Vector3>{{0.001, 0, 0}, {0.503, 0, 0}}));
    EXPECT_EQ(curve.count, 2);
    EXPECT_EQ(curve.head->prev, nullptr);
}

TEST_F(DegenerateFieldTest, ResamplingPlacesPointsEveryStepAndKeepsSharpCorners)
{
    // Three cells per axis; the samples follow the straight degenerate line of LF2.
    sample(3, lf2Tensor);
    DegenTetWork work(&tracer(), false);
    const Vector3 along = (lf2Line(1.0) - lf2Line(0.0)).normalized();
    const Vector3 start = lf2Line(0.0);
    struct Case {
        std::vector<Vector3> polyline;
        int expectedCount;
    };
    const Vector3 side = Vector3::cross(along, Vector3(1, 0, 0)).normalized();
    // With step 0.02, a length of 0.05 gives samples at 0, 0.02, 0.04 and the end, which is 4
    // points. A length of 0.04 gives 0, 0.02 and the end, which is 3, because the last sample
    // coincides with the end.
    const Case cases[] = {
        {{start, start + along * 0.05}, 4},
        {{start, start + along * 0.04}, 3},
        // A turn of more than 90° keeps its vertex, a gentler one does not.
        {{start, start + along * 0.015, start + along * 0.005 + side * 0.005}, 4},
        {{start, start + along * 0.015, start + along * 0.025 + side * 0.005}, 3},
    };
    // Both bent polylines are about 0.026 long; only the sharper turn adds its vertex, giving 4
    // points instead of 3.
    for (const Case& c : cases) {
        auto curve = polyline(c.polyline, &tracer(), mesh.get());
        // Corrections use the tet loaded here, so the work must be set to the head's tet before
        // resampling.
        work.setupTet(curve->head->tet);
        ConsoleCapture quiet;
        curve->resample(0.02, 0.5, work);
        EXPECT_EQ(curve->count, c.expectedCount);
        EXPECT_EQ(curve->head->position, c.polyline.front());
        EXPECT_EQ(curve->tail->position, c.polyline.back());
    }
    // On the straight section the samples sit at arc lengths 0.02 and 0.04, on the line.
    auto straight = polyline({start, start + along * 0.05}, &tracer(), mesh.get());
    work.setupTet(straight->head->tet);
    straight->resample(0.02, 0.5, work);
    const std::vector<Vector3> p = positionsOf(*straight);
    ASSERT_EQ(p.size(), 4u);
    // Samples lie on the straight line exactly at multiples of the step from the start, to within
    // 1e-9.
    EXPECT_NEAR((p[1] - start).length(), 0.02, 1e-9);
    EXPECT_NEAR((p[2] - start).length(), 0.04, 1e-9);
}

TEST_F(DegenerateFieldTest, ResampledPointsInNeighbouringTetsAreCorrectedInTheLoadedField)
{
    // A section along the line of LF2 through several tetrahedra: the corrections use the loaded
    // tetrahedron's field and frame for every sample, so points on the line stay on it.
    sample(3, lf2Tensor);
    DegenTetWork work(&tracer(), false);
    // The line runs from z = −0.5 to 0.5 in a cube of side 2 cut into 3 cells, so it crosses
    // several tets while only the head's tet is loaded.
    auto curve = polyline({lf2Line(-0.5), lf2Line(0.5)}, &tracer(), mesh.get());
    work.setupTet(curve->head->tet);
    ConsoleCapture console;
    curve->resample(0.02, 0.5, work);
    EXPECT_FALSE(console.contains("couldn't correct re-sampled point in tet!"));
    const Vector3 a = lf2Line(0.0), d = (lf2Line(1.0) - a).normalized();
    std::set<const Tet*> tets;
    int32_t k = 0;
    for (const DegeneratePoint* p = curve->head; p && k < curve->count; p = p->next, ++k) {
        const Vector3 r = p->position - a;
        // The distance from the line is the length of r minus its projection onto the unit
        // direction d.
        EXPECT_LT((r - d * Vector3::dot(r, d)).length(), 1e-9);
        tets.insert(p->tet);
    }
    // More than three distinct tets show the samples were spread over neighbouring tets and still
    // corrected onto the line.
    EXPECT_GT(tets.size(), 3u);
}

TEST_F(DegenerateFieldTest, ResamplingACurveThatStartsAtTheOriginSaysSoOnce)
{
    sample(3, lf2Tensor);
    DegenTetWork work(&tracer(), false);
    auto curve = polyline({{0, 0, 0}, {0, 0, 0.03}}, &tracer(), mesh.get());
    work.setupTet(curve->head->tet);
    ConsoleCapture console;
    curve->resample(0.02, 0.5, work);
    const std::vector<std::string> lines = console.lines();
    // The message must appear once for the whole curve, not once per sample.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "POO0"), 1);
}

TEST(DegenerateCurve, AClosedCurveHasOneFrameAtBothEnds)
{
    // The first and last positions coincide, so the polyline is a closed loop once closed is set.
    auto curve = polyline({{0, 0, 0}, {1, 0, 0.2}, {1.2, 1, 0}, {0, 0.8, -0.3}, {0, 0, 0}});
    curve->closed = 1;
    curve->computeFrames();
    // The frames at both ends must be bitwise equal, not merely close.
    EXPECT_EQ(curve->head->frameTangent, curve->tail->frameTangent);
    EXPECT_EQ(curve->head->frameNormal, curve->tail->frameNormal);
    EXPECT_EQ(curve->head->frameBinormal, curve->tail->frameBinormal);
    int32_t k = 0;
    for (const DegeneratePoint* p = curve->head; p && k < curve->count; p = p->next, ++k) {
        // Each normal must be a unit vector orthogonal to its tangent.
        EXPECT_NEAR(p->frameNormal.length(), 1.0, 1e-12);
        EXPECT_NEAR(Vector3::dot(p->frameNormal, p->frameTangent), 0.0, 1e-9);
    }
}

TEST(DegenerateCurve, ColoursFollowTypeAndWedgeSign)
{
    struct Case {
        int type;
        int wedgeSign;
        double rgba[4];
    };
    const Case cases[] = {{0, 1, {1, 0.7, 0, 1}},   {0, -1, {1, 0.15, 0.15, 1}},
                          {1, 1, {0, 0.7, 0.3, 1}}, {1, -1, {0, 0, 1, 1}},
                          {2, 1, {1, 1, 1, 1}},     {unclassifiedType, 0, {0.5, 0.5, 0.5, 1}}};
    // A single-point curve is enough: the head's colour must follow the head's type and wedge
    // sign, compared exactly.
    for (const Case& c : cases) {
        auto curve = polyline({{0, 0, 0}});
        curve->head->type = c.type;
        curve->head->wedgeSign = c.wedgeSign;
        curve->setColors();
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(curve->head->color()[i], c.rgba[i]) << c.type << " " << c.wedgeSign;
    }
}
