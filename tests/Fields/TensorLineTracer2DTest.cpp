/*
 * Tests the 2D tensor-line tracer on flat patches: fixed-length steps and the length limit on a
 * constant field, the choice among the symmetric copies of a direction that is nearest the
 * previous direction, and the separatrices traced from a trisector. Helpers turn lines into lists
 * of world positions so that runs can be compared exactly, and decide whether a traced point lies
 * on an edge of its triangle.
 */
#include "Fields/BoundSurfTensorField.h"
#include "Fields/SurfaceFieldFixtures.h"
#include "math/Constants.h"
#include "support/ConsoleCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using QuonMath::Vector2;
using QuonMath::Vector3;
using surface_field_fixtures::flatPatch;
using surface_field_fixtures::setFlatLines;
using surface_field_fixtures::SurfaceField;
using surface_field_fixtures::triangleNear;

namespace {

using QuonMath::pi;

// Copies the positions in the order the points are stored on the line.
std::vector<Vector3> pointsOf(const TensorLine2D* line)
{
    std::vector<Vector3> out;
    for (const TensorLinePoint2D* p : line->points)
        out.push_back(p->position);
    return out;
}

// The world positions of every separatrix, line by line.
std::vector<std::vector<Vector3>> separatrixPoints(const BoundSurfTensorField& f)
{
    std::vector<std::vector<Vector3>> out;
    for (const TensorLine2D* line : f.separatrixLines)
        out.push_back(pointsOf(line));
    return out;
}

// The corners k+1 and k+2 form the edge opposite corner k; the 2D cross product of that edge with
// the point's offset from its start, divided by the edge length, is the distance to the edge's
// line, and under 1e-12 counts as on it.
bool onAnEdge(const TensorLinePoint2D* p)
{
    const Triangle* t = p->triangle;
    for (int k = 0; k < 3; ++k) {
        const Vector2 a = t->corners[(k + 1) % 3]->localPos;
        const Vector2 b = t->corners[(k + 2) % 3]->localPos;
        const Vector2 e = b - a;
        const Vector2 q = Vector2(p->u, p->v) - a;
        if (std::fabs(e.x * q.y - e.y * q.x) / e.length() < 1e-12)
            return true;
    }
    return false;
}

} // namespace

TEST(TensorLineTracer2D, LineInAConstantPatchAdvancesOneStepAtATimeAndStopsAtTheLengthLimit)
{
    SurfaceField s = flatPatch(30, 0.1);
    BoundSurfTensorField& f = *s.field;
    const double worldAngle = 0.4;
    // Sets a constant field whose lines run at 0.4 rad in world space.
    setFlatLines(f, worldAngle);
    TensorLineTracer2D& tracer = *f.tracer;
    tracer.stepLimit = 3000;
    tracer.lengthLimit = 2.0;
    Triangle* start = triangleNear(*s.mesh, 1.0, 0.4);
    const Vector3 world(std::cos(worldAngle), std::sin(worldAngle), 0.0);
    // trace takes its direction in the start triangle's local axes, so the world direction is
    // projected onto them.
    const Vector2 d(Vector3::dot(world, start->axisU), Vector3::dot(world, start->axisV));
    TensorLine2D* line = tracer.trace(start, start->localCentroid.x, start->localCentroid.y, d);
    ASSERT_GT(line->segments.size(), 200u);
    // Tracing stops on the segment that reaches the limit: the length is at least 2.0 but was
    // below 2.0 before that last segment.
    EXPECT_GE(line->length, 2.0);
    EXPECT_LT(line->length - line->lastSegment->length, 2.0);
    EXPECT_EQ(line->firstSegment, line->segments[0]);
    const Vector3 origin = line->points[0]->position;
    double length = 0.0;
    for (const TensorLineSegment2D* segment : line->segments) {
        // A full step inside a triangle, a shorter one where it ends on an edge.
        if (onAnEdge(segment->points[1])) {
            // 0.01 is the full step; a step cut short on an edge can only be shorter.
            EXPECT_LE(segment->length, 0.01 + 1e-12);
        } else {
            EXPECT_NEAR(segment->length, 0.01, 1e-12);
        }
        length += segment->length;
        EXPECT_NEAR(segment->points[1]->arcLength, length, 1e-12);
        // Straight along the field's line, forward.
        const Vector3 offset = segment->points[1]->position - origin;
        // A zero cross product with world means each point lies, to 1e-9, on the straight line
        // through the origin along world.
        EXPECT_NEAR(Vector3::cross(offset, world).length(), 0.0, 1e-9);
        EXPECT_GT(Vector3::dot(offset, world), 0.0);
    }
    delete line;
}

TEST(TensorLineTracer2D, NearestBranchPicksTheTurnWithinHalfASectorOfThePreviousDirection)
{
    SurfaceField s = flatPatch(2, 1.0);
    BoundSurfTensorField& f = *s.field;
    const TensorLineTracer2D& tracer = *f.tracer;
    // With symmetryOrder 4 the candidate (1,0) stands for 0, π/2, π and −π/2, and the copy within
    // π/4 of the previous direction is returned; for example π/2 + 0.3 picks π/2.
    f.symmetryOrder = 4;
    const Vector2 candidate(1.0, 0.0);
    const struct {
        double previous;
        double expected;
    } cases[] = {{0.1, 0.0}, {pi / 2 + 0.3, pi / 2}, {pi - 0.2, pi}, {-pi / 2 + 0.1, -pi / 2}};
    for (const auto& c : cases) {
        const Vector2 b = tracer.nearestBranch({std::cos(c.previous), std::sin(c.previous)}, candidate);
        EXPECT_NEAR(b.x, std::cos(c.expected), 1e-15) << c.previous;
        EXPECT_NEAR(b.y, std::sin(c.expected), 1e-15) << c.previous;
    }
}

TEST(TensorLineTracer2D, SeparatricesOfATrisectorAreListedInSingularityAndDirectionOrder)
{
    SurfaceField s = flatPatch(12, 0.5);
    BoundSurfTensorField& f = *s.field;
    Triangle* t = triangleNear(*s.mesh, 4.5, 2.6);
    // A single trisector at the centroid of the triangle near (4.5, 2.6).
    f.elements.add(new TensorElem2D(t, TensorElem2D::trisector, t->localCentroid.x, t->localCentroid.y, 0.1));
    ConsoleCapture quiet;
    f.applyElements();
    // The trisector must give exactly one singularity.
    ASSERT_EQ(f.singularities.size(), 1u);
    f.setSeparatricesShown(true);
    const BoundSurfSingularity* found = f.singularities[0];
    // Three separatrices, and the singularity lists the same line objects in the same order.
    ASSERT_EQ(f.separatrixLines.size(), 3u);
    ASSERT_EQ(found->lines.size(), 3u);
    for (int k = 0; k < 3; ++k) {
        const TensorLine2D* line = f.separatrixLines[k];
        EXPECT_EQ(found->lines[k], line);
        EXPECT_EQ(line->index, k);
        // Each starts at the singularity along its own direction.
        EXPECT_EQ(line->points[0]->position, found->position);
        const Vector3 first = line->points[1]->position - found->position;
        EXPECT_GT(Vector3::dot(first.normalized(), found->directions3D[k]), 0.99);
        EXPECT_GT(line->length, 0.5);
    }
    // After tracing, the tracer limits are 3000 steps and length 2.0.
    EXPECT_EQ(f.tracer->stepLimit, 3000);
    EXPECT_EQ(f.tracer->lengthLimit, 2.0);

    const auto shown = separatrixPoints(f);
    f.setSeparatricesShown(false);
    // Hiding empties both the field's list and the singularity's.
    EXPECT_TRUE(f.separatrixLines.empty());
    EXPECT_TRUE(found->lines.empty());
    f.setSeparatricesShown(true);
    // Showing again retraces them to identical positions.
    EXPECT_EQ(separatrixPoints(f), shown);

    // A new search keeps them while the display is on.
    f.findSingularities();
    EXPECT_EQ(separatrixPoints(f), shown);
}
