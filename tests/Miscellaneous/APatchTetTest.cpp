// A-patch extraction over whole tetrahedra, with linear functions whose zero sets are planes.

#include "Miscellaneous/APatchTet.h"
#include "Miscellaneous/TetPiecewisePolyEvaluator.h"
#include "ShapeObjects/TetMeshFixtures.h"
#include "support/ConsoleCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using QuonMath::Vector3;

namespace {

// normal·p − offset at the point with the given barycentric weights of the loaded tetrahedron.
class PlaneEvaluator : public TetPiecewisePolyEvaluator {
public:
    PlaneEvaluator(Vector3 normal, double offset) : normal(normal), offset(offset) {}
    double evaluate(const Vector3& w) override
    {
        const Vector3 p = corners[0] * w.x + corners[1] * w.y + corners[2] * w.z + corners[3] * (1.0 - w.x - w.y - w.z);
        return Vector3::dot(normal, p) - offset;
    }
    void setTet(const Tet* tet) override
    {
        for (int k = 0; k < 4; ++k)
            corners[k] = tet->vertices[k]->position;
    }
    Vector3 normal;
    double offset;
    Vector3 corners[4];
};

struct PatchRun {
    std::unique_ptr<TetMesh> mesh = tetmesh_fixtures::makeUnitTet();
    APatchTet patch{mesh.get(), 3, 2};
    std::vector<std::string> lines;

    void rebuild(PlaneEvaluator evaluator)
    {
        ConsoleCapture console;
        patch.evaluator = &evaluator;
        patch.rebuild();
        patch.evaluator = nullptr;
        lines = console.lines();
    }
    std::vector<APatchHalfEdge*> loopOf(const APatchCell* cell) const
    {
        std::vector<APatchHalfEdge*> loop;
        for (APatchHalfEdge* h = cell->first; h && (loop.empty() || h != cell->first) && loop.size() < 100; h = h->next)
            loop.push_back(h);
        return loop;
    }
};

} // namespace

TEST(APatchTet, PlaneCuttingOneVertexOffIsOneTriangle)
{
    PatchRun run;
    const Vector3 normal(1, 1, 1);
    run.rebuild(PlaneEvaluator(normal * -1.0, -0.25));
    EXPECT_EQ(run.lines, std::vector<std::string>{"No subdivided Tet Apatch Tri"});
    ASSERT_EQ(run.patch.cells.size(), 1u);
    const APatchCell* cell = run.patch.cells[0].get();
    EXPECT_TRUE(cell->valid);
    EXPECT_EQ(cell->kind, 2);
    EXPECT_EQ(cell->apex, 0); // the origin, the tetrahedron's first vertex
    const std::vector<APatchHalfEdge*> loop = run.loopOf(cell);
    ASSERT_EQ(loop.size(), 3u);
    EXPECT_EQ(run.patch.points.size(), 3u);
    EXPECT_EQ(run.patch.edges.size(), 3u);
    for (const APatchHalfEdge* h : loop) {
        EXPECT_EQ(h->cell, cell);
        EXPECT_EQ(h->end, h->next->start);
        EXPECT_NEAR(Vector3::dot(normal, h->start->position), 0.25, 1e-12);
    }
    // The loop runs counter-clockwise seen from the positive side (the origin).
    const Vector3 turn = Vector3::cross(loop[0]->end->position - loop[0]->start->position,
                                        loop[1]->end->position - loop[1]->start->position);
    EXPECT_LT(Vector3::dot(turn, normal), 0.0);
    EXPECT_TRUE(run.patch.unresolvedTets.empty());
}

TEST(APatchTet, PlaneSeparatingTwoEdgesIsAQuadCutIntoTwoTriangles)
{
    PatchRun run;
    run.rebuild(PlaneEvaluator({1, 1, 0}, 0.5));
    EXPECT_EQ(run.lines, std::vector<std::string>{"No subdivided Tet Apatch Quad"});
    ASSERT_EQ(run.patch.cells.size(), 2u);
    EXPECT_EQ(run.patch.points.size(), 4u);
    // Four curve edges and the diagonal.
    ASSERT_EQ(run.patch.edges.size(), 5u);
    const APatchEdge* diagonal = run.patch.edges.back().get();
    EXPECT_EQ(diagonal->subFace, nullptr);
    for (const auto& cell : run.patch.cells) {
        EXPECT_TRUE(cell->valid);
        EXPECT_EQ(cell->kind, 3);
        const std::vector<APatchHalfEdge*> loop = run.loopOf(cell.get());
        ASSERT_EQ(loop.size(), 3u);
        for (const APatchHalfEdge* h : loop) {
            EXPECT_EQ(h->cell, cell.get());
            EXPECT_EQ(h->end, h->next->start);
        }
    }
    EXPECT_NE(diagonal->halves[0].cell, diagonal->halves[1].cell);
    // The layer planes of the quad: the four faces and two quadrilaterals.
    ASSERT_EQ(run.patch.polygons.size(), 6u);
    EXPECT_EQ(run.patch.polygons[4].points.size(), 4u);
}

TEST(APatchTet, TetrahedronWithoutZeroRecordsOnlyItsRootGeometry)
{
    PatchRun run;
    run.rebuild(PlaneEvaluator({1, 1, 1}, -1.0));
    EXPECT_TRUE(run.lines.empty());
    EXPECT_TRUE(run.patch.cells.empty());
    EXPECT_TRUE(run.patch.edges.empty());
    EXPECT_TRUE(run.patch.points.empty());
    ASSERT_EQ(run.patch.polygons.size(), 4u);
    ASSERT_EQ(run.patch.controlPoints.size(), 20u);
    for (const APatchControlPoint& c : run.patch.controlPoints)
        EXPECT_EQ(c.sign, 1);
    // Control points sit at the domain points: the corners are among them.
    EXPECT_TRUE(
        std::any_of(run.patch.controlPoints.begin(), run.patch.controlPoints.end(),
                    [](const APatchControlPoint& c) { return (c.position - Vector3(0, 0, 1)).length() < 1e-12; }));
}

TEST(APatchTet, OneVertexPatchRecordsLayerTrianglesAndSignedControlPoints)
{
    PatchRun run;
    // Positive at vertex (1, 0, 0) only.
    run.rebuild(PlaneEvaluator({1, 0, 0}, 0.5));
    ASSERT_EQ(run.patch.polygons.size(), 6u);
    for (size_t i = 4; i < 6; ++i) {
        const APatchPolygon& layer = run.patch.polygons[i];
        ASSERT_EQ(layer.points.size(), 3u);
        // Layer I lies at weight I/3 on the apex.
        for (const Vector3& p : layer.points)
            EXPECT_NEAR(p.x, (i - 3) / 3.0, 1e-12);
        EXPECT_NEAR(std::fabs(layer.normal.x), 1.0, 1e-12);
    }
    int positive = 0;
    for (const APatchControlPoint& c : run.patch.controlPoints)
        positive += c.sign > 0;
    // Coefficients x − 0.5 at the domain points: positive for x = 2/3 and 1.
    EXPECT_EQ(positive, 4);
}

TEST(APatchTet, RebuildReplacesEveryRecord)
{
    PatchRun run;
    run.rebuild(PlaneEvaluator({1, 1, 0}, 0.5));
    run.rebuild(PlaneEvaluator({1, 1, 1}, 0.25));
    EXPECT_EQ(run.patch.cells.size(), 1u);
    EXPECT_EQ(run.patch.edges.size(), 3u);
    EXPECT_EQ(run.patch.points.size(), 3u);
    // Three positive vertices: the faces only, no layer planes.
    EXPECT_EQ(run.patch.polygons.size(), 4u);
    EXPECT_EQ(run.patch.controlPoints.size(), 20u);
}

TEST(APatchTet, TwoSheetsRefineIntoCellsThatShareTheirEdges)
{
    // −(s − 0.3)(s − 0.7) with s = x + y + z: negative at every vertex, positive between the
    // two planes, so the root cell is refined.
    struct TwoPlanes : PlaneEvaluator {
        TwoPlanes() : PlaneEvaluator({1, 1, 1}, 0) {}
        double evaluate(const Vector3& w) override
        {
            const double s = PlaneEvaluator::evaluate(w);
            return -(s - 0.3) * (s - 0.7);
        }
    } evaluator;
    PatchRun run;
    ConsoleCapture console;
    run.patch.evaluator = &evaluator;
    run.patch.rebuild();
    EXPECT_EQ(console.text(), "");
    EXPECT_GT(run.patch.cells.size(), 4u);
    for (const auto& cell : run.patch.cells) {
        ASSERT_TRUE(cell->valid);
        const std::vector<APatchHalfEdge*> loop = run.loopOf(cell.get());
        ASSERT_EQ(loop.size(), 3u);
        for (const APatchHalfEdge* h : loop) {
            const double s = h->start->position.x + h->start->position.y + h->start->position.z;
            EXPECT_NEAR(std::min(std::fabs(s - 0.3), std::fabs(s - 0.7)), 0.0, 1e-9);
            // Inside the tetrahedron every edge has a cell on both sides.
            if (h->edge->meshFace < 0) {
                EXPECT_NE(h->twin->cell, nullptr);
                EXPECT_NE(h->twin->cell, cell.get());
            }
        }
    }
}
