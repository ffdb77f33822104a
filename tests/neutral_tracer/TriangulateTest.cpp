/*
 * Tests the helpers that triangulate plane regions bounded by point loops. triangulate_region and
 * triangulate_and_refine insert the loops into a CGAL constrained triangulation (Cdt) and keep the
 * faces mark_domains puts in the domain. They hand that first pass to a callback that may return
 * extra points, then append triangles over those points and fans around loop crossings.
 * refine_mesh adds vertices that a keep-or-reject callback gets to see as unit vectors on the
 * sphere. The helpers in the anonymous namespace measure results through signed and total area,
 * centroids, and a Cdt's constrained edges and sorted vertex positions.
 */
#include "math/Constants.h"
#include "neutral_tracer/StereographicProjection.h"
#include "neutral_tracer/TriangulateCdt.h"

#include "math/ParallelPass.h"
#include "support/TempFolder.h"
#include "support/ThreadCount.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>

using QuonMath::Vector2;
using QuonMath::Vector3;
using namespace triangulate;

namespace {

// Used as a point coordinate: the tests expect every insert path to throw on an infinite point and
// to skip a NaN one.
constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

// Half the cross product of b − a and c − a, positive when a, b, c run counter-clockwise; for
// (0,0), (1,0), (0,1) it gives 0.5 · (1·1 − 0·0) = 0.5.
double signedArea(const std::vector<Vector2>& points, const Triangle& t)
{
    const Vector2 a = points[t[0]], b = points[t[1]], c = points[t[2]];
    return 0.5 * ((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x));
}

// Sums signed areas, so a clockwise triangle subtracts; triangles that cover a region once, all
// counter-clockwise, add up to its area, e.g. 16 − 4 = 12 for the square with a hole.
double totalArea(const std::vector<Vector2>& points, const std::vector<Triangle>& triangles)
{
    double sum = 0.0;
    for (const Triangle& t : triangles)
        sum += signedArea(points, t);
    return sum;
}

// The mean of the three corners, a point strictly inside a non-degenerate triangle, used to tell
// which part of the region a triangle covers.
Vector2 centroid(const std::vector<Vector2>& points, const Triangle& t)
{
    return (points[t[0]] + points[t[1]] + points[t[2]]) * (1.0 / 3.0);
}

// Adds nothing; counts its calls and keeps the triangles it was given.
struct RecordingCallback {
    // Incremented on each call; a triangulation whose callback returns no points is expected to
    // call it exactly once.
    int calls = 0;
    // Overwritten rather than appended on each call, so it holds the triangles of the most recent
    // call only.
    std::vector<Triangle> given;
    // The returned function captures this, so the RecordingCallback must outlive every
    // triangulation the function is passed to.
    TriangleCallback function()
    {
        return [this](const Triangle* triangles, std::size_t count) {
            ++calls;
            given.assign(triangles, triangles + count);
            // An empty point list means the triangulation adds nothing after the first pass, apart
            // from any fans over crossings.
            return std::vector<Vector2>();
        };
    }
};

// The square [0, 4]² around the hole [1, 3]², both as closed loops ending at 4 and 8.
const std::vector<Vector2> squareWithHole = {{0, 0}, {4, 0}, {4, 4}, {0, 4}, {1, 1}, {3, 1}, {3, 3}, {1, 3}};
const int squareWithHoleEnds[] = {4, 8};

// Two squares of side 2 that overlap in [1, 2]²: their edges cross at (2, 1) and (1, 2).
const std::vector<Vector2> crossingSquares = {{0, 0}, {2, 0}, {2, 2}, {0, 2}, {1, 1}, {3, 1}, {3, 3}, {1, 3}};
const int crossingSquaresEnds[] = {4, 8};

// Collects the constrained finite edges as unordered point-key pairs; std::minmax makes (a, b) and
// (b, a) one entry, so each edge is counted once.
std::set<std::pair<int, int>> constrainedEdges(const Cdt& cdt)
{
    std::set<std::pair<int, int>> edges;
    for (const Cdt::Edge& e : cdt.finite_edges()) {
        if (!cdt.is_constrained(e))
            continue;
        // A CGAL edge is a face plus the index of the vertex opposite it; its two endpoints are
        // the vertices ccw and cw of that index.
        const Cdt::Point a = e.first->vertex(Cdt::ccw(e.second))->point();
        const Cdt::Point b = e.first->vertex(Cdt::cw(e.second))->point();
        // Identified by the points' rounded coordinates, so vertices that were replaced still compare.
        const auto key = [](const Cdt::Point& p) {
            // Packs x and y at a thousandth's precision into one int: the point (2, 1) gives 2000
            // · 100000 + 1000 = 200001000.
            return int(std::lround(CGAL::to_double(p.x()) * 1000)) * 100000 +
                   int(std::lround(CGAL::to_double(p.y()) * 1000));
        };
        edges.insert(std::minmax(key(a), key(b)));
    }
    return edges;
}

// Sorting makes the list independent of the order the Cdt iterates its vertices, so two
// triangulations can be compared directly.
std::vector<std::pair<double, double>> vertexPositions(const Cdt& cdt)
{
    std::vector<std::pair<double, double>> positions;
    for (const Cdt::Vertex_handle v : cdt.finite_vertex_handles())
        positions.emplace_back(CGAL::to_double(v->point().x()), CGAL::to_double(v->point().y()));
    std::sort(positions.begin(), positions.end());
    return positions;
}

} // namespace

// The ring between the outer square (area 16) and the hole (area 4) has area 12; each triangle
// must be counter-clockwise and none may have its centroid in the hole.
TEST(Triangulate, SquareLoopWithASquareHoleCoversTheRingOnly)
{
    RecordingCallback callback;
    const std::vector<Triangle> triangles =
        triangulate_region(squareWithHole.data(), 8, squareWithHoleEnds, 2, false, callback.function(), 0.0, nullptr);
    EXPECT_NEAR(totalArea(squareWithHole, triangles), 12.0, 1e-12);
    for (const Triangle& t : triangles) {
        EXPECT_GT(signedArea(squareWithHole, t), 0.0) << "not counter-clockwise";
        const Vector2 c = centroid(squareWithHole, t);
        EXPECT_FALSE(c.x > 1 && c.x < 3 && c.y > 1 && c.y < 3) << "a triangle in the hole at " << c.x << ", " << c.y;
    }
    EXPECT_EQ(callback.calls, 1);

    Cdt cdt;
    insert_loops(cdt, squareWithHole.data(), 8, squareWithHoleEnds, 2);
    // The test expects mark_domains to return exactly one seed point, and it must lie inside the
    // hole.
    const std::vector<Vector2> seeds = mark_domains(cdt);
    ASSERT_EQ(seeds.size(), 1u);
    EXPECT_TRUE(seeds[0].x > 1 && seeds[0].x < 3 && seeds[0].y > 1 && seeds[0].y < 3);
}

TEST(Triangulate, CrossingLoopsAreCoveredByFansAroundTheCrossings)
{
    // Where the two squares' edges cross, insert_loops creates vertices at (1, 2) and (2, 1); they
    // are not input points, so they carry index −1.
    Cdt crossings;
    insert_loops(crossings, crossingSquares.data(), 8, crossingSquaresEnds, 2);
    std::vector<std::pair<double, double>> unindexed;
    for (const Cdt::Vertex_handle v : crossings.finite_vertex_handles())
        if (v->info().index == -1)
            unindexed.emplace_back(CGAL::to_double(v->point().x()), CGAL::to_double(v->point().y()));
    std::sort(unindexed.begin(), unindexed.end());
    EXPECT_EQ(unindexed, (std::vector<std::pair<double, double>>{{1, 2}, {2, 1}}));

    // The squares as given (cocircular corners, so the insertion order picks the diagonals) and
    // moved a little, each corner on its own.
    const Vector2 moves[][8] = {
        {},
        {{0.1, -0.05}, {0.02, 0.1}, {-0.1, 0.04}, {0.06, 0.1}, {0.1, 0.03}, {-0.07, -0.1}, {0.05, 0.1}, {-0.1, 0.08}},
        {{-0.1, 0.1},
         {0.1, 0.07},
         {0.03, -0.1},
         {-0.05, -0.08},
         {-0.1, -0.02},
         {0.04, 0.1},
         {-0.1, -0.06},
         {0.09, -0.1}},
    };
    // The first row of moves is value-initialised, so the squares go in unmoved.
    for (const auto& move : moves) {
        std::vector<Vector2> points = crossingSquares;
        for (int i = 0; i < 8; ++i)
            points[i] = points[i] + move[i];
        RecordingCallback callback;
        const std::vector<Triangle> triangles =
            triangulate_region(points.data(), 8, crossingSquaresEnds, 2, false, callback.function(), 0.0, nullptr);
        // Fans use only input corners, never the index −1 crossing vertices, so every output index
        // is below 8.
        for (const Triangle& t : triangles)
            for (const unsigned i : t)
                EXPECT_LT(i, 8u);
        // The first pass stays, the fans come after it.
        ASSERT_GT(triangles.size(), callback.given.size());
        // The first pass is kept as given, at the front of the output, and the fans follow it.
        EXPECT_TRUE(std::equal(callback.given.begin(), callback.given.end(), triangles.begin()));
        // Every region face at a crossing, which the first pass left out, lies under a fan.
        Cdt cdt;
        insert_loops(cdt, points.data(), 8, crossingSquaresEnds, 2);
        mark_domains(cdt);
        int replaced = 0;
        for (const Cdt::Face_handle f : cdt.finite_face_handles()) {
            // A face is skipped unless it is in the domain and has at least one crossing vertex
            // (index −1); those are the faces the fans must cover.
            if (!f->info().in_domain() || (f->vertex(0)->info().index != -1 && f->vertex(1)->info().index != -1 &&
                                           f->vertex(2)->info().index != -1))
                continue;
            ++replaced;
            Vector2 c;
            for (int i = 0; i < 3; ++i)
                c = c +
                    Vector2(CGAL::to_double(f->vertex(i)->point().x()), CGAL::to_double(f->vertex(i)->point().y())) *
                        (1.0 / 3.0);
            // The centroid is covered when it lies strictly on the same side of all three edges of
            // some fan triangle, whichever way that triangle winds.
            const bool covered =
                std::any_of(triangles.begin() + callback.given.size(), triangles.end(), [&](const Triangle& t) {
                    const auto side = [&](int i, int j) {
                        const Vector2 u = points[t[i]], v = points[t[j]];
                        return (v.x - u.x) * (c.y - u.y) - (v.y - u.y) * (c.x - u.x) > 0;
                    };
                    return side(0, 1) == side(1, 2) && side(1, 2) == side(2, 0);
                });
            EXPECT_TRUE(covered) << "no fan over the face at " << c.x << ", " << c.y;
        }
        // For each of the three placements, the test expects exactly four in-domain faces touching
        // the crossing vertices.
        EXPECT_EQ(replaced, 4);
    }
}

// A curve that bulges across the chord of a second boundary piece ending at the same point, as a
// face curve does where it touches the sampled complex boundary: the region pinches at the crossing,
// and the fan over it must run its edges against the triangles around it.
TEST(Triangulate, AFanOverAPinchedRegionIsWoundLikeItsNeighbours)
{
    const std::vector<Vector2> curve = {{-0.089, 0.53}, {-0.034, 0.399}, {0.005, 0.278}, {0.043, 0.114},
                                        {0.063, -0.036}, {0.071, -0.231}, {0.061, -0.405}, {0.031, -0.598},
                                        {0.031, 0.616},  {-0.669, 1.596}};
    // Point 7 ends the first piece and starts the second (9 → 8 → 7); the piece 9 → 0 closes the
    // region.
    const std::vector<std::vector<int>> pieces = {{0, 1, 2, 3, 4, 5, 6, 7}, {9, 8, 7}, {9, 0}};
    // Mirroring in x reverses the region's turning, so the fan's winding is checked both ways
    // round.
    for (const double mirror : {1.0, -1.0}) {
        SCOPED_TRACE(testing::Message() << "mirror " << mirror);
        std::vector<Vector2> points = curve;
        for (Vector2& p : points)
            p.x *= mirror;
        RecordingCallback callback;
        const std::vector<Triangle> triangles =
            triangulate_and_refine(points.data(), 10, pieces, false, false, callback.function(), 0.0, nullptr);
        ASSERT_GT(triangles.size(), callback.given.size());
        EXPECT_TRUE(std::equal(callback.given.begin(), callback.given.end(), triangles.begin()));
        // Each directed edge may appear only once: two triangles running a shared edge the same
        // way would have opposite windings.
        std::map<std::pair<unsigned, unsigned>, int> directed;
        for (const Triangle& t : triangles)
            for (int k = 0; k < 3; ++k) {
                ASSERT_LT(t[k], 10u);
                EXPECT_EQ(++directed[std::make_pair(t[k], t[(k + 1) % 3])], 1) << t[k] << " " << t[(k + 1) % 3];
            }
        // The fan shares an edge with the triangles before it, run once each way.
        int shared = 0;
        // Counts pairs of a fan edge and a first-pass triangle holding both of its ends; at least
        // one shows the fan is joined to its neighbours.
        for (auto t = triangles.begin() + callback.given.size(); t != triangles.end(); ++t)
            for (int k = 0; k < 3; ++k)
                for (auto g = callback.given.begin(); g != callback.given.end(); ++g)
                    shared += std::count(g->begin(), g->end(), (*t)[k]) && std::count(g->begin(), g->end(), (*t)[(k + 1) % 3]);
        EXPECT_GT(shared, 0);
    }
}

// Each of the three insert paths must throw a logic_error with this message and leave the Cdt
// without vertices or constraints.
TEST(Triangulate, AnInfinitePointThrowsBeforeAnyConstraintExists)
{
    const std::vector<Vector2> points = {{0, 0}, {1, 0}, {1, 1}, {inf, 0}, {0, 1}};
    const int ends[] = {5};
    const std::vector<std::vector<int>> loops = {{0, 1, 2, 3, 4, 0}};
    const std::function<void(Cdt&)> inserters[] = {
        [&](Cdt& cdt) { insert_loops(cdt, points.data(), 5, ends, 1); },
        [&](Cdt& cdt) { insert_polygon(cdt, points.data(), 5, loops); },
        [&](Cdt& cdt) { insert_points(cdt, points.data(), 5); },
    };
    for (const auto& insert : inserters) {
        Cdt cdt;
        try {
            insert(cdt);
            ADD_FAILURE() << "no exception";
        } catch (const std::logic_error& e) {
            EXPECT_STREQ(e.what(), "triangulation fails, insert infinite point");
        }
        EXPECT_EQ(cdt.number_of_vertices(), 0u);
        EXPECT_TRUE(constrainedEdges(cdt).empty());
    }
    // triangulate_boundary must reject the infinite point with the same exception type.
    EXPECT_THROW(triangulate_boundary(points.data(), 5), std::logic_error);
}

TEST(Triangulate, NaNPointsAreLeftOut)
{
    // The NaN point sits inside the loop chain: the chain closes over the points on either side.
    const std::vector<Vector2> points = {{0, 0}, {2, 0}, {notANumber, 1}, {2, 2}, {0, 2}};
    const int ends[] = {5};
    Cdt cdt;
    insert_loops(cdt, points.data(), 5, ends, 1);
    // Four of the five points go in; insert_loops closes the chain from point 1 to point 3, so the
    // square keeps four constrained edges.
    EXPECT_EQ(cdt.number_of_vertices(), 4u);
    EXPECT_EQ(constrainedEdges(cdt).size(), 4u);
    RecordingCallback callback;
    const std::vector<Triangle> triangles =
        triangulate_region(points.data(), 5, ends, 1, false, callback.function(), 0.0, nullptr);
    // The square [0, 2]² has area 4, fully covered despite the skipped point.
    EXPECT_NEAR(totalArea(points, triangles), 4.0, 1e-12);

    const std::vector<std::vector<int>> loops = {{0, 1, 2, 3, 4, 0}};
    Cdt polygon;
    // insert_polygon does not bridge the gap at the NaN point, so of the loop's five edges only
    // three remain constrained.
    insert_polygon(polygon, points.data(), 5, loops);
    EXPECT_EQ(polygon.number_of_vertices(), 4u);
    EXPECT_EQ(constrainedEdges(polygon).size(), 3u); // the two edges at the NaN point are gone
}

// The end 6 lies beyond the 4 points; the loop is read up to point 3 only, and the square's area 4
// is still covered.
TEST(Triangulate, ALoopEndBeyondThePointsReadsNoFurther)
{
    const std::vector<Vector2> square = {{0, 0}, {2, 0}, {2, 2}, {0, 2}};
    const int ends[] = {6};
    RecordingCallback callback;
    const std::vector<Triangle> triangles =
        triangulate_region(square.data(), 4, ends, 1, false, callback.function(), 0.0, nullptr);
    EXPECT_NEAR(totalArea(square, triangles), 4.0, 1e-12);
}

// Two points and collinear points give no triangle; the NaN point is left out, so the square with
// it still gives two triangles of total area 1.
TEST(Triangulate, BoundaryTriangulationOfPlainPointSets)
{
    const struct {
        const char* name;
        std::vector<Vector2> points;
        std::size_t triangles;
    } cases[] = {
        {"two points", {{0, 0}, {1, 1}}, 0},
        {"collinear points", {{0, 0}, {1, 1}, {2, 2}, {3, 3}}, 0},
        {"a square", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 2},
        {"a square and a NaN point", {{0, 0}, {1, 0}, {notANumber, 0.5}, {1, 1}, {0, 1}}, 2},
    };
    for (const auto& c : cases) {
        const std::vector<Triangle> triangles = triangulate_boundary(c.points.data(), int(c.points.size()));
        EXPECT_EQ(triangles.size(), c.triangles) << c.name;
        for (const Triangle& t : triangles)
            for (const unsigned i : t) {
                ASSERT_LT(i, c.points.size()) << c.name;
                EXPECT_FALSE(std::isnan(c.points[i].x)) << c.name;
            }
        if (c.triangles > 0) {
            EXPECT_NEAR(totalArea(c.points, triangles), 1.0, 1e-12) << c.name;
        }
    }
}

TEST(Triangulate, CoincidingLoopPointsAreReportedAndSkipped)
{
    // Points 1 and 2 coincide.
    const std::vector<Vector2> points = {{0, 0}, {2, 0}, {2, 0}, {2, 2}, {0, 2}};
    const std::vector<std::vector<int>> loops = {{0, 1, 2, 3, 4, 0}};
    RecordingCallback callback;
    testing::internal::CaptureStderr();
    const std::vector<Triangle> triangles =
        triangulate_and_refine(points.data(), 5, loops, false, false, callback.function(), 0.0, nullptr);
    // The message names the loop index, its length and the two coinciding point indices; this loop
    // repeats point 0 at its end, so its length is 6.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "triangulation fails, insert same handle 0 boundary(6) 1 - 2");
    // Skipping the duplicate still leaves the square of area 4 covered.
    EXPECT_NEAR(totalArea(points, triangles), 4.0, 1e-12);

    const int ends[] = {5};
    testing::internal::CaptureStderr();
    triangulate_region(points.data(), 5, ends, 1, false, callback.function(), 0.0, nullptr);
    // Here the loop is given by its end 5, so the reported length is 5.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "triangulation fails, insert same handle 0 boundary(5) 1 - 2");
}

TEST(Triangulate, ACallbackThatAddsNothingKeepsTheFirstPassInCounterClockwiseOrder)
{
    // Points 5 and 6 lie inside the pentagon but belong to no loop.
    const std::vector<Vector2> points = {{0, 0}, {3, 0}, {3, 2}, {1, 3}, {0, 2}, {1, 1}, {2, 1.5}};
    const std::vector<std::vector<int>> loops = {{0, 1, 2, 3, 4, 0}};
    RecordingCallback callback;
    const std::vector<Triangle> triangles =
        triangulate_and_refine(points.data(), 7, loops, false, false, callback.function(), 0.0, nullptr);
    EXPECT_EQ(callback.calls, 1);
    // Without added points, the output is exactly what the callback was handed, each triangle
    // counter-clockwise.
    EXPECT_EQ(triangles, callback.given);
    for (const Triangle& t : triangles)
        EXPECT_GT(signedArea(points, t), 0.0);
}

TEST(Triangulate, AddedPointsAreNumberedFromN)
{
    const std::vector<Vector2> square = {{0, 0}, {2, 0}, {2, 2}, {0, 2}};
    const std::vector<Vector2> added = {{1, 1}, {0.5, 1.5}};
    const std::vector<std::vector<int>> loops = {{0, 1, 2, 3, 0}};
    // Points the callback returns are numbered from n, here 4 and 5. Six vertices with four on the
    // hull give 2 · 6 − 4 − 2 = 6 triangles.
    const std::vector<Triangle> triangles = triangulate_and_refine(
        square.data(), 4, loops, false, false, [&](const Triangle*, std::size_t) { return added; }, 0.0, nullptr);
    std::vector<Vector2> all = square;
    all.insert(all.end(), added.begin(), added.end());
    EXPECT_EQ(triangles.size(), 6u);
    EXPECT_NEAR(totalArea(all, triangles), 4.0, 1e-12);
    for (const Triangle& t : triangles)
        EXPECT_GT(signedArea(all, t), 0.0);
}

// The size is passed squared. quality.second is the longest squared chord between the corners
// lifted onto the sphere, divided by size².
TEST(SphereSizeCriteria, BadnessOfTriangles)
{
    const struct {
        const char* name;
        std::vector<Vector2> corners;
        double size;
        CGAL::Mesh_2::Face_badness badness;
    } cases[] = {
        {"small equilateral", {{0, 0}, {0.01, 0}, {0.005, 0.00866}}, 0.1, CGAL::Mesh_2::NOT_BAD},
        {"the same, a chord longer than size",
         {{0, 0}, {0.01, 0}, {0.005, 0.00866}},
         0.01,
         CGAL::Mesh_2::IMPERATIVELY_BAD},
        {"thin with short chords", {{0, 0}, {0.01, 0}, {0.005, 0.0005}}, 0.1, CGAL::Mesh_2::BAD},
        {"thin with a long chord", {{0, 0}, {1, 0}, {0.5, 0.05}}, 0.1, CGAL::Mesh_2::IMPERATIVELY_BAD},
    };
    for (const auto& c : cases) {
        Cdt cdt;
        insert_points(cdt, c.corners.data(), 3);
        ASSERT_EQ(cdt.number_of_faces(), 1u) << c.name;
        SphereSizeCriteria::Quality quality;
        EXPECT_EQ(SphereSizeCriteria(0.125, c.size * c.size).is_bad_object()(cdt.finite_faces_begin(), quality),
                  c.badness)
            << c.name;
        double longest = 0.0;
        for (int i = 0; i < 3; ++i) {
            const Vector2 a = c.corners[i], b = c.corners[(i + 1) % 3];
            longest =
                std::max(longest, (inverse_stereographic(a.x, a.y) - inverse_stereographic(b.x, b.y)).lengthSquared());
        }
        EXPECT_NEAR(quality.second, longest / (c.size * c.size), 1e-9 * quality.second) << c.name;
    }
}

namespace {

// The square [-1, 1]² of the plane, a quarter of the sphere around (0, 0, −1), as one closed chain.
const std::vector<Vector2> planeSquare = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
// The chain repeats point 0 at its end to close.
const std::vector<std::vector<int>> planeSquareLoop = {{0, 1, 2, 3, 0}};
// The longest chord on the sphere the refinement may leave between two triangle corners.
constexpr double refineSize = 0.3;

} // namespace

// When every offered vertex is rejected, the triangulation must end as it began: n, the vertex
// positions and the constraints unchanged, and the Cdt valid.
TEST(RefineMesh, RejectingEveryVertexLeavesTheTriangulationAsItWas)
{
    Cdt cdt;
    insert_polygon(cdt, planeSquare.data(), 4, planeSquareLoop);
    const auto positionsBefore = vertexPositions(cdt);
    const auto constraintsBefore = constrainedEdges(cdt);
    int offered = 0, onConstraint = 0;
    int n = 4;
    refine_mesh(
        cdt, n, refineSize,
        [&](const Vector3& p) {
            ++offered;
            EXPECT_NEAR(p.length(), 1.0, 1e-12);
            const Vector2 q = stereographic_project(p);
            // A point with |x| or |y| equal to 1 lies on a square edge, which is a constraint; at
            // least one such offer is needed to cover removal there.
            if (std::abs(std::abs(q.x) - 1) < 1e-9 || std::abs(std::abs(q.y) - 1) < 1e-9)
                ++onConstraint;
            return false;
        },
        false);
    EXPECT_GT(offered, 4);
    EXPECT_GT(onConstraint, 0) << "no mesher vertex on a constraint: the removal there is untested";
    EXPECT_EQ(n, 4);
    EXPECT_TRUE(cdt.is_valid());
    EXPECT_EQ(vertexPositions(cdt), positionsBefore);
    EXPECT_EQ(constrainedEdges(cdt), constraintsBefore);
}

TEST(RefineMesh, KeptVerticesAreNumberedConsecutivelyInVertexOrder)
{
    Cdt cdt;
    insert_polygon(cdt, planeSquare.data(), 4, planeSquareLoop);
    int n = 4;
    std::vector<Vector3> offered;
    refine_mesh(
        cdt, n, refineSize,
        [&](const Vector3& p) {
            offered.push_back(p);
            // Keeps the 1st, 3rd, 5th, … offers, so (offered + 1) / 2 are kept: 7 offers keep 4,
            // and n becomes 8.
            return offered.size() % 2 == 1; // every other one kept
        },
        false);
    EXPECT_EQ(n, 4 + int(offered.size() + 1) / 2);
    std::vector<int> indices;
    for (const Cdt::Vertex_handle v : cdt.finite_vertex_handles())
        if (v->info().index >= 4)
            indices.push_back(v->info().index);
    ASSERT_EQ(int(indices.size()), n - 4);
    // The test expects the kept vertices to come out of finite_vertex_handles in index order 4, 5,
    // 6, ….
    for (std::size_t k = 0; k < indices.size(); ++k) {
        EXPECT_EQ(indices[k], 4 + int(k));
    }
    for (const Cdt::Vertex_handle v : cdt.finite_vertex_handles()) {
        const int index = v->info().index;
        if (index < 4)
            continue;
        // The kept vertex is the one the callback was offered at that turn.
        const Vector3 expected = offered[2 * (index - 4)];
        const Vector3 at = inverse_stereographic(CGAL::to_double(v->point().x()), CGAL::to_double(v->point().y()));
        EXPECT_NEAR((at - expected).length(), 0.0, 1e-12);
    }
}

TEST(RefineMesh, AcceptingEveryVertexMeetsTheSphereSize)
{
    // The square, and the equator: a circle of nearly cocircular points, on which exact
    // circumcentres of circumcentres would make the mesher crawl.
    std::vector<Vector2> equator;
    // Sixty points evenly spaced on the unit circle.
    for (int i = 0; i < 60; ++i)
        equator.emplace_back(std::cos(i * QuonMath::twoPi / 60), std::sin(i * QuonMath::twoPi / 60));
    for (const std::vector<Vector2>& loop : {planeSquare, equator}) {
        const int count = int(loop.size());
        std::vector<std::vector<int>> loops(1);
        // Closes the loop by repeating index 0 after the last point.
        for (int i = 0; i <= count; ++i)
            loops[0].push_back(i % count);
        int accepted = 0;
        const std::vector<Triangle> triangles =
            triangulate_and_refine(loop.data(), count, loops, true, false, nullptr, refineSize, [&](const Vector3& p) {
                EXPECT_NEAR(p.length(), 1.0, 1e-12);
                // Always true, so every vertex is kept while being counted.
                return ++accepted > 0;
            });
        ASSERT_GT(accepted, 0);
        // The plane positions of the kept vertices, in their numbering: refinement is deterministic.
        Cdt cdt;
        insert_polygon(cdt, loop.data(), count, loops);
        int n = count;
        // A second run with every vertex kept must add the same number of vertices. Its positions,
        // placed by info().index, then stand for the points the first run's triangles index.
        refine_mesh(
            cdt, n, refineSize, [](const Vector3&) { return true; }, false);
        ASSERT_EQ(n, count + accepted);
        std::vector<Vector2> points(n);
        for (const Cdt::Vertex_handle v : cdt.finite_vertex_handles())
            points[v->info().index] = {CGAL::to_double(v->point().x()), CGAL::to_double(v->point().y())};
        double loopArea = 0.0;
        // Shoelace formula: the loop's own area (4 for the square), which the triangles must cover
        // exactly.
        for (int i = 0; i < count; ++i)
            loopArea += 0.5 * (loop[i].x * loop[(i + 1) % count].y - loop[(i + 1) % count].x * loop[i].y);
        EXPECT_NEAR(totalArea(points, triangles), loopArea, 1e-9);
        for (const Triangle& t : triangles) {
            EXPECT_GT(signedArea(points, t), 0.0);
            for (int i = 0; i < 3; ++i) {
                const Vector2 a = points[t[i]], b = points[t[(i + 1) % 3]];
                // Each triangle edge, lifted onto the sphere, must be no longer than refineSize.
                EXPECT_LE((inverse_stereographic(a.x, a.y) - inverse_stereographic(b.x, b.y)).length(), refineSize);
            }
        }
    }
}

TEST(RefineMesh, ASizeThatIsNotPositiveThrowsInsteadOfRefiningForever)
{
    // Zero, a negative size and NaN must each throw, and the Cdt must keep its four vertices.
    for (const double size : {0.0, -0.1, notANumber}) {
        Cdt cdt;
        insert_polygon(cdt, planeSquare.data(), 4, planeSquareLoop);
        int n = 4;
        EXPECT_THROW(refine_mesh(
                         cdt, n, size, [](const Vector3&) { return true; }, false),
                     std::logic_error)
            << size;
        EXPECT_EQ(cdt.number_of_vertices(), 4u);
    }
}

TEST(RefineMesh, VerticesWithoutIndexKeepMinusOneAndHolesStayUnrefined)
{
    Cdt cdt;
    // In the crossing squares, the overlap (1, 2)² is a hole; no vertex may be offered there.
    insert_loops(cdt, crossingSquares.data(), 8, crossingSquaresEnds, 2);
    int n = 8;
    int offered = 0;
    refine_mesh(
        cdt, n, 0.2,
        [&](const Vector3& p) {
            ++offered;
            const Vector2 q = stereographic_project(p);
            EXPECT_FALSE(q.x > 1 + 1e-9 && q.x < 2 - 1e-9 && q.y > 1 + 1e-9 && q.y < 2 - 1e-9)
                << "a vertex inside the hole at " << q.x << ", " << q.y;
            return true;
        },
        false);
    EXPECT_GT(offered, 0);
    // Every offer is accepted, so each one adds exactly one to n.
    EXPECT_EQ(n, 8 + offered);
    int unindexed = 0;
    for (const Cdt::Vertex_handle v : cdt.finite_vertex_handles()) {
        // After refinement, no finite vertex may hold index −2.
        EXPECT_NE(v->info().index, -2);
        if (v->info().index == -1) {
            ++unindexed;
            const double x = CGAL::to_double(v->point().x()), y = CGAL::to_double(v->point().y());
            EXPECT_TRUE((x == 2 && y == 1) || (x == 1 && y == 2)) << x << ", " << y;
        }
    }
    // Only the two crossing vertices, at (2, 1) and (1, 2), keep index −1.
    EXPECT_EQ(unindexed, 2);
}

TEST(TriangulateDump, LoopsAreAppendedToBoundaryTxt)
{
    TempFolder folder;
    // Works in a temporary folder set as the working directory, so boundary.txt starts out absent.
    const WorkingDirectory inFolder(folder.path(""));
    const std::vector<Vector2> points = {{0.5, 0.25}, {1, 2}};
    const std::vector<std::vector<int>> loops = {{0, 1}};
    RecordingCallback callback;
    triangulate_and_refine(points.data(), 2, loops, false, false, callback.function(), 0.0, nullptr);
    // With the dump flag false, nothing is written.
    EXPECT_FALSE(std::filesystem::exists("boundary.txt"));
    const std::string once = "boundary{1} = [0.5, 0.25;\n1, 2;\n];\n";
    // Each call with the dump flag appends one block, so the second call leaves two copies.
    for (const std::string& expected : {once, once + once}) {
        triangulate_and_refine(points.data(), 2, loops, false, true, callback.function(), 0.0, nullptr);
        std::ifstream in("boundary.txt");
        std::stringstream text;
        text << in.rdbuf();
        EXPECT_EQ(text.str(), expected);
    }
}

TEST(TriangulateDump, AddedAndKeptPointsFollowTheLoops)
{
    TempFolder folder;
    const WorkingDirectory inFolder(folder.path(""));
    const std::vector<Vector2> square = {{0, 0}, {2, 0}, {2, 2}, {0, 2}};
    const std::vector<std::vector<int>> loops = {{0, 1, 2, 3, 0}};
    const std::string loopText = "boundary{1} = [0, 0;\n2, 0;\n2, 2;\n0, 2;\n0, 0;\n];\n";
    const auto readDump = [] {
        std::ifstream in("boundary.txt");
        std::stringstream text;
        text << in.rdbuf();
        std::filesystem::remove("boundary.txt");
        return text.str();
    };

    triangulate_and_refine(
        square.data(), 4, loops, false, true,
        [](const Triangle*, std::size_t) {
            return std::vector<Vector2>{{1, 0.125}};
        },
        0.0, nullptr);
    // The callback's points follow the loop block under the name addedPoints0.
    EXPECT_EQ(readDump(), loopText + "addedPoints0 = [1, 0.125;\n];\n");

    // Kept refinement points: one line each, without a header, at 20 significant digits.
    std::vector<Vector3> kept;
    int offered = 0;
    triangulate_and_refine(square.data(), 4, loops, true, true, nullptr, 0.5, [&](const Vector3& p) {
        // Every second offer is rejected; only the kept points may appear in the dump.
        if (++offered % 2 == 0)
            return false;
        kept.push_back(p);
        return true;
    });
    ASSERT_FALSE(kept.empty());
    const std::string text = readDump();
    ASSERT_EQ(text.substr(0, loopText.size()), loopText);
    std::istringstream lines(text.substr(loopText.size()));
    for (const Vector3& p : kept) {
        double u = 0, v = 0;
        char comma = 0, semicolon = 0;
        ASSERT_TRUE(lines >> u >> comma >> v >> semicolon);
        EXPECT_EQ(comma, ',');
        EXPECT_EQ(semicolon, ';');
        // The line holds the plane position; lifting it back onto the sphere must give the kept
        // point.
        EXPECT_NEAR((inverse_stereographic(u, v) - p).length(), 0.0, 1e-15);
    }
    std::string rest;
    // Nothing may follow the last kept point.
    EXPECT_FALSE(lines >> rest) << rest;
}

TEST(Triangulate, CallsOnManyThreadsGiveWhatOneThreadGives)
{
    // As the surface passes call them: one region per element, crossing loops and refinement among them.
    constexpr int regions = 2048;
    std::mt19937 random(36);
    std::uniform_real_distribution<double> move(-0.1, 0.1);
    std::vector<std::vector<Vector2>> inputs(regions);
    for (std::vector<Vector2>& points : inputs)
        for (const Vector2& p : crossingSquares)
            points.emplace_back(p.x + move(random), p.y + move(random));
    const auto triangulateAll = [&](int threads) {
        const ThreadCount count(threads);
        std::vector<std::vector<Triangle>> results(regions);
        QuonMath::parallelFor(regions, [&](int i) {
            // Every fourth region is refined, so refinement and the fans over crossings both run
            // concurrently.
            const bool refine = i % 4 == 0;
            results[i] = triangulate_region(
                inputs[i].data(), 8, crossingSquaresEnds, 2, refine,
                [](const Triangle*, std::size_t) {
                    // Each region's callback adds the point (0.5, 0.5).
                    return std::vector<Vector2>{{0.5, 0.5}};
                },
                2.0, [](const Vector3& p) { return p.x > 0; });
        });
        return results;
    };
    const std::vector<std::vector<Triangle>> one = triangulateAll(1);
    // Compared whole, so each region's triangle order and corner order must match the
    // single-thread run.
    EXPECT_EQ(triangulateAll(4), one);
}
