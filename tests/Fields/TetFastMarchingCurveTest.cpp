// Fast marching from a Hyperstreamline, seen by the mesh as its polyline view.

#include "Fields/Hyperstreamline.h"
#include "Fields/StreamPoint.h"
#include "ShapeObjects/TetFastMarching.h"
#include "ShapeObjects/TetGridFixture.h"
#include "ShapeObjects/TetMesh.h"
#include "math/GeometryHelpers.h"
#include "support/ConsoleCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <vector>

using QuonMath::Vector3;

namespace {
// A straight polyline through the mesh with its tetrahedra assigned.
std::unique_ptr<Hyperstreamline> straightLine(TetMesh& mesh, const Vector3& from, const Vector3& to, int segments)
{
    // The line starts at from with no tetrahedron and gets segments further evenly spaced points,
    // the last exactly at to (i = segments); arc lengths and tetrahedra are assigned once all
    // points are in.
    auto line = std::make_unique<Hyperstreamline>(from, nullptr);
    for (int i = 1; i <= segments; ++i)
        line->addPoint(from + (to - from) * (static_cast<double>(i) / segments));
    line->updateArcLength();
    line->assignTets(mesh);
    return line;
}

// One run: clear the previous run's vertices, seed from the polyline, march out to cutoff, then
// find each reached vertex's nearest curve point; clearing first keeps state from an earlier run
// out of this one.
void runCurve(TetFastMarching& marching, Hyperstreamline* line, double cutoff)
{
    marching.clearTouched();
    marching.seedFromCurve(tetPolylineOf(*line));
    marching.cutoff = cutoff;
    marching.march();
    marching.findNearestCurvePoints(tetPolylineOf(*line));
}
} // namespace

TEST(TetFastMarching, SinglePointPolylineSeedsNothing)
{
    ConsoleCapture console;
    auto mesh = cubeTetMesh(2);
    mesh->build();
    TetFastMarching marching(mesh.get());
    // A one-point polyline has no segment to seed from.
    Hyperstreamline line(Vector3(0.1, 0.1, 0.1), mesh->locatePoint(0.1, 0.1, 0.1));
    marching.seedFromCurve(tetPolylineOf(line));
    EXPECT_TRUE(marching.touched.empty());
    EXPECT_EQ(marching.queue->first(), nullptr);
}

TEST(TetFastMarching, CurveDistancesAreBoundedByTheNeighbouringSegments)
{
    ConsoleCapture console;
    auto mesh = cubeTetMesh(6);
    mesh->build();
    TetFastMarching marching(mesh.get());
    // The endpoints are not aligned with the grid, so the segments cross tets in general position.
    auto line = straightLine(*mesh, {-0.9, -0.23, 0.11}, {0.9, 0.31, -0.17}, 12);
    runCurve(marching, line.get(), 0.5);
    ASSERT_FALSE(marching.touched.empty());
    std::vector<StreamPoint*> points;
    line->collectPoints(line->head, nullptr, points);
    for (const TetVert* v : marching.touched) {
        // source is used as an index into the line's points, collected from the head.
        const int s = marching.source[v];
        ASSERT_GE(s, 0);
        ASSERT_LT(s, static_cast<int>(points.size()));
        const StreamPoint* p = points[s];
        // The bound is the distance to the nearer of the segments on either side of the source
        // point, and the marched distance must not exceed it.
        double bound = std::numeric_limits<double>::infinity();
        for (const StreamPoint* other : {p->next, p->prev}) {
            Vector3 q;
            if (other)
                bound = std::min(bound, QuonMath::closestPointOnSegment(p->position, other->position, v->position, q));
        }
        EXPECT_LE(marching.distance[v], bound + 1e-12);
        // The distance must equal the length from the vertex to its stored nearest position.
        EXPECT_NEAR((marching.nearestPosition[v] - v->position).length(), marching.distance[v], 1e-12);
        EXPECT_NE(marching.nearestPoint[v], nullptr);
    }
    EXPECT_FALSE(console.contains("couldn't find nearest point"));
}

TEST(TetFastMarching, ClearTouchedResetsOnlyTheLastRun)
{
    ConsoleCapture console;
    auto mesh = cubeTetMesh(6);
    mesh->build();
    TetFastMarching marching(mesh.get());
    auto line = straightLine(*mesh, {-0.5, 0.05, 0.02}, {-0.2, 0.07, 0.03}, 3);
    runCurve(marching, line.get(), 0.2);
    const std::vector<double> first = marching.distance.values;
    // Copied out because clearTouched empties touched.
    const std::vector<TetVert*> touched(marching.touched.begin(), marching.touched.end());
    ASSERT_FALSE(touched.empty());
    ASSERT_LT(touched.size(), mesh->vertices.size());

    // A value no run writes marks an untouched vertex: clearing must not visit it.
    TetVert* untouched = *std::find_if(mesh->vertices.begin(), mesh->vertices.end(), [&](const TetVert* v) {
        return std::find(touched.begin(), touched.end(), v) == touched.end();
    });
    marching.distance[untouched] = 42.0;
    marching.clearTouched();
    EXPECT_EQ(marching.distance[untouched], 42.0);
    EXPECT_TRUE(marching.touched.empty());
    EXPECT_EQ(marching.queue->first(), nullptr);
    for (const TetVert* v : touched) {
        // Every vertex the run reached goes back to far, with source −1, no nearest point and
        // distance 0.
        EXPECT_EQ(marching.state[v], TetFastMarching::far);
        EXPECT_EQ(marching.source[v], -1);
        EXPECT_EQ(marching.nearestPoint[v], nullptr);
        EXPECT_EQ(marching.distance[v], 0.0);
    }

    // Resetting the marker makes the whole array comparable with the first run.
    marching.distance[untouched] = 0.0;
    runCurve(marching, line.get(), 0.2);
    EXPECT_EQ(marching.distance.values, first) << "a run after clearing repeats the first";
}

// Along grid lines the segments pass exactly through vertices and edges; the seeding walk
// must end and reach the tetrahedra around the whole line.
TEST(TetFastMarching, SeedingAlongGridLinesEnds)
{
    ConsoleCapture console;
    auto mesh = cubeTetMesh(4);
    mesh->build();
    TetFastMarching marching(mesh.get());
    // The endpoints and the midpoint fall on mesh vertices, which the checks below expect to be
    // reached.
    auto line = straightLine(*mesh, {-0.5, -0.5, -0.5}, {0.5, 0.5, 0.5}, 2);
    marching.seedFromCurve(tetPolylineOf(*line));
    ASSERT_FALSE(marching.touched.empty());
    // True when some touched vertex lies at p to within 1e-12.
    const auto reached = [&](const Vector3& p) {
        return std::any_of(marching.touched.begin(), marching.touched.end(),
                           [&](const TetVert* v) { return (v->position - p).length() < 1e-12; });
    };
    EXPECT_TRUE(reached({-0.5, -0.5, -0.5}));
    EXPECT_TRUE(reached({0.0, 0.0, 0.0}));
    EXPECT_TRUE(reached({0.5, 0.5, 0.5}));
}
