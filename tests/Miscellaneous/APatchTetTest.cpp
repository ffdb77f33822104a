// A-patch extraction over whole tetrahedra with linear functions whose zero sets are planes, over
// two tetrahedra that refine to different levels, and with template surfaces.

#include "Miscellaneous/APatchTet.h"
#include "Miscellaneous/APatchSurfaceCheck.h"
#include "Miscellaneous/TetPiecewisePolyEvaluator.h"
#include "ShapeObjects/TetMeshFixtures.h"
#include "support/ConsoleCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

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

namespace {

using apatch_checks::APatchSurface;
using apatch_checks::checkAPatchSurface;

// x − 0.4 in the unit tetrahedron and, in its mirror image across the face x + y + z = 1, bent
// by a term that vanishes on that face, plus a jump: a cubic in each. Without the jump the
// function is continuous across the face, its zero set a plane on the one side and curved on the
// other.
class BentPlane : public TetPiecewisePolyEvaluator {
public:
    explicit BentPlane(double bend, double jump = 0.0) : bend(bend), jump(jump) {}
    double evaluate(const Vector3& w) override
    {
        const Vector3 p = corners[0] * w.x + corners[1] * w.y + corners[2] * w.z + corners[3] * (1.0 - w.x - w.y - w.z);
        const double beyond = p.x + p.y + p.z - 1.0;
        return p.x - 0.4 + (mirrored ? bend * beyond * (p.y - p.z) * (p.y - p.z) + jump : 0.0);
    }
    void setTet(const Tet* tet) override
    {
        mirrored = false;
        for (int k = 0; k < 4; ++k) {
            corners[k] = tet->vertices[k]->position;
            mirrored = mirrored || corners[k].x + corners[k].y + corners[k].z > 1.5;
        }
    }
    double bend;
    double jump;
    bool mirrored = false;
    Vector3 corners[4];
};

// The unit tetrahedron and its mirror image across x + y + z = 1, connected, the mirror image
// first or second.
std::unique_ptr<TetMesh> twoTets(bool mirrorFirst)
{
    std::vector<Vector3> points = tetmesh_fixtures::unitTetPoints;
    points.push_back({2.0 / 3.0, 2.0 / 3.0, 2.0 / 3.0});
    const tetmesh_fixtures::Quad unit = {0, 1, 2, 3}, mirror = {4, 3, 2, 1};
    auto mesh =
        tetmesh_fixtures::makeTetMesh(points, mirrorFirst ? std::vector{mirror, unit} : std::vector{unit, mirror});
    ConsoleCapture quiet;
    mesh->build();
    // The build moves the mesh into the unit box; the functions are given where it was.
    mesh->denormalize();
    return mesh;
}

struct Extraction {
    std::unique_ptr<TetMesh> mesh;
    std::unique_ptr<APatchTet> patch;
    std::vector<std::string> lines;
};

Extraction extract(std::unique_ptr<TetMesh> mesh, int levels, TetPiecewisePolyEvaluator& f,
                   const std::function<void(APatchTet&)>& setUp = {})
{
    Extraction run{std::move(mesh), nullptr, {}};
    run.patch = std::make_unique<APatchTet>(run.mesh.get(), 3, levels);
    if (setUp)
        setUp(*run.patch);
    ConsoleCapture console;
    run.patch->evaluator = &f;
    run.patch->rebuild();
    run.patch->evaluator = nullptr;
    run.lines = console.lines();
    return run;
}

bool hasLine(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

} // namespace

TEST(APatchTet, NeighboursRefinedToDifferentLevelsFormOneSurfaceThroughTheHandOver)
{
    struct Case {
        double bend;
        bool mirrorFirst;
        bool stop;
        bool receive;
    };
    const Case cases[] = {
        // The bent side refines to levels 2, 3 and 4; the coarse side comes first or second.
        {1.0, false, false, true},
        {1.0, true, false, true},
        {2.0, false, false, true},
        {2.0, true, false, true},
        {-4.0, false, false, true},
        {-4.0, true, false, true},
        // The stop switch set, or nothing received: the plain side keeps its one edge on the face.
        {2.0, false, true, true},
        {2.0, true, true, true},
        {2.0, false, false, false},
        {2.0, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "bend " << c.bend << (c.mirrorFirst ? ", bent side first" : "")
                                        << (c.stop ? ", stop set" : "") << (c.receive ? "" : ", nothing received"));
        BentPlane f(c.bend);
        const Extraction run = extract(twoTets(c.mirrorFirst), 4, f, [&c](APatchTet& patch) {
            patch.handOverStop = c.stop;
            patch.crossFaceHandOver = c.receive;
        });
        const int plain = c.mirrorFirst ? 1 : 0;
        // Only the plain side is accepted whole, and every cell closes its loop.
        EXPECT_EQ(run.lines, std::vector<std::string>{"No subdivided Tet Apatch Tri"});
        int plainCells = 0, deepest = 0;
        for (const auto& cell : run.patch->cells) {
            if (cell->tetIndex == plain) {
                ++plainCells;
                EXPECT_EQ(cell->subTet->level, 0);
            } else {
                deepest = std::max(deepest, static_cast<int>(cell->subTet->level));
            }
        }
        EXPECT_GE(deepest, 2);
        const APatchSurface s = checkAPatchSurface(*run.patch, *run.mesh, f);
        EXPECT_EQ(s.invalidCells, 0);
        EXPECT_EQ(s.badLoops, 0);
        EXPECT_EQ(s.repeatedSides, 0);
        // The roots of a cubic, to the root finder's accuracy.
        EXPECT_LT(s.worstRelativeValue, 1e-9);
        if (!c.stop && c.receive) {
            EXPECT_EQ(s.openSides, 0);
            // The plain side's root loop runs through the bent side's points on the face.
            EXPECT_GT(plainCells, 1);
        } else {
            EXPECT_GT(s.cracks, 0);
            EXPECT_EQ(plainCells, 1);
        }
    }
}

TEST(APatchTet, FaceEdgesTheNeighbourCannotContinueAreReported)
{
    {
        // Without refinement the bent side stays unresolved: the plain side's edge on the face has
        // a twin there that no cell uses.
        BentPlane f(4.0);
        const Extraction run = extract(twoTets(false), 0, f);
        EXPECT_EQ(run.patch->unresolvedTets, std::vector<int>{1});
        EXPECT_TRUE(hasLine(run.lines, "Edge with adjacent tet twin not on root tet face!!!"));
        EXPECT_TRUE(hasLine(run.lines, "A-patch: cells left without a surface in tetrahedra 1"));
    }
    {
        // A function that jumps across the face: the handed edge finds no sign change beyond it.
        BentPlane f(0.0, 10.0);
        const Extraction run = extract(twoTets(false), 2, f);
        EXPECT_EQ(run.lines, (std::vector<std::string>{"No subdivided Tet Apatch Tri",
                                                       "A-patch: 1 curve edges handed over to tetrahedron 1 have "
                                                       "no match there"}));
    }
}

TEST(APatchTet, TemplateSurfacesLieOnTheZeroSetAndFaceItsPositiveSide)
{
    struct Case {
        const char* name;
        std::function<std::unique_ptr<TetMesh>()> mesh;
        std::function<std::unique_ptr<TetPiecewisePolyEvaluator>()> function;
        // Of a whole patch in one root cell; −1 where cells are refined.
        int vertices;
        int triangles;
    };
    const auto unitTet = [] {
        auto mesh = tetmesh_fixtures::makeUnitTet();
        ConsoleCapture quiet;
        mesh->build();
        mesh->denormalize();
        return mesh;
    };
    const Case cases[] = {
        {"plane cutting one vertex off", unitTet,
         [] { return std::make_unique<PlaneEvaluator>(Vector3(-1, -1, -1), -0.25); }, 15, 16},
        {"plane separating two edges", unitTet, [] { return std::make_unique<PlaneEvaluator>(Vector3(1, 1, 0), 0.5); },
         25, 32},
        {"bent across two tetrahedra", [] { return twoTets(false); }, [] { return std::make_unique<BentPlane>(2.0); },
         -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<TetPiecewisePolyEvaluator> f = c.function();
        const Extraction run = extract(c.mesh(), 4, *f, [](APatchTet& patch) {
            patch.templateMode = true;
            patch.recordCells = true;
        });
        const APatchTet& patch = *run.patch;
        const TetMesh& mesh = *run.mesh;
        EXPECT_TRUE(patch.cells.empty());
        EXPECT_TRUE(patch.edges.empty());
        ASSERT_FALSE(patch.templateTriangles.empty());
        if (c.vertices >= 0) {
            EXPECT_EQ(patch.templateVertices.size(), static_cast<size_t>(c.vertices));
            EXPECT_EQ(patch.templateTriangles.size(), static_cast<size_t>(c.triangles));
            EXPECT_EQ(patch.recordedCells.size(), 1u);
        }
        // The tetrahedron that holds p, and the function there (a cubic piece, so also beside it).
        const auto holder = [&mesh](const Vector3& p) {
            double lambda[4];
            for (const Tet* t : mesh.tets)
                if (t->barycentric(p, lambda))
                    return t;
            return static_cast<const Tet*>(nullptr);
        };
        double range = 0.0;
        for (const Tet* t : mesh.tets)
            for (const TetVert* v : t->vertices)
                range = std::max(range, std::fabs(apatch_checks::valueAt(*f, t, v->position)));
        for (const Vector3& v : patch.templateVertices) {
            const Tet* t = holder(v);
            ASSERT_NE(t, nullptr);
            // Roots to the root finder's accuracy, well inside 1e-9 of the function's range.
            EXPECT_LT(std::fabs(apatch_checks::valueAt(*f, t, v)), 1e-9 * range);
            EXPECT_TRUE(std::any_of(patch.recordedCells.begin(), patch.recordedCells.end(),
                                    [&v](const auto& cell) { return apatch_checks::insideCorners(cell, v); }));
        }
        for (const std::array<int, 3>& tri : patch.templateTriangles) {
            const Vector3 a = patch.templateVertices[tri[0]], b = patch.templateVertices[tri[1]];
            const Vector3 e = patch.templateVertices[tri[2]];
            const Vector3 centre = (a + b + e) / 3.0;
            const Tet* t = holder(centre);
            ASSERT_NE(t, nullptr);
            Vector3 gradient;
            constexpr double h = 1e-6;
            for (int k = 0; k < 3; ++k) {
                Vector3 step;
                step[k] = h;
                gradient[k] =
                    (apatch_checks::valueAt(*f, t, centre + step) - apatch_checks::valueAt(*f, t, centre - step)) /
                    (2.0 * h);
            }
            EXPECT_GT(Vector3::dot(Vector3::cross(b - a, e - a), gradient), 0.0);
        }
    }
}
