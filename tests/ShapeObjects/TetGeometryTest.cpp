#include "ShapeObjects/AngleFrame.h"
#include "ShapeObjects/Tet.h"
#include "ShapeObjects/TetFace.h"
#include "ShapeObjects/TetVert.h"
#include "ShapeObjects/TetWalks.h"

#include "TetGridFixture.h"
#include "TetMeshFixtures.h"
#include "support/ConsoleCapture.h"

#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <random>
#include <vector>

using QuonMath::Vector3;
using namespace tetmesh_fixtures;

namespace {
// Exact inputs give results within a few rounding steps.
constexpr double tight = 1e-14;

void expectVector(const Vector3& actual, const Vector3& expected)
{
    EXPECT_NEAR((actual - expected).length(), 0.0, tight)
        << "<" << actual.x << " " << actual.y << " " << actual.z << ">";
}

// A free-standing unit tetrahedron with its face opposite v3 (normal +z).
struct LooseTet {
    std::vector<std::unique_ptr<TetVert>> v;
    Tet tet;
    TetFace bottom;
    LooseTet()
    {
        for (const Vector3& p : unitTetPoints)
            v.push_back(std::make_unique<TetVert>(p));
        tet = Tet(v[0].get(), v[1].get(), v[2].get(), v[3].get());
        bottom = TetFace(v[0].get(), v[1].get(), v[2].get());
        bottom.normal = {0, 0, 1};
    }
};

// Moves the vertices inside the cube [−1, 1]³ by up to ±amount along each axis: uneven cells,
// so that segments between probes pass through no other vertex or edge.
void jitterInterior(TetMesh& mesh, std::mt19937& random, double amount)
{
    std::uniform_real_distribution<double> jitter(-amount, amount);
    for (TetVert* v : mesh.vertices) {
        if (std::abs(v->position.x) < 0.99 && std::abs(v->position.y) < 0.99 && std::abs(v->position.z) < 0.99)
            v->position += Vector3(jitter(random), jitter(random), jitter(random));
    }
}
} // namespace

TEST(AngleFrame, ZeroAnglesGiveTheFixedDirections)
{
    const AngleFrame frame;
    expectVector(frame.directions[0], {0, 0, 1});
    expectVector(frame.directions[1], {0, 1, 0});
    expectVector(frame.directions[2], {-1, 0, 0});
    for (int i = 0; i < 3; ++i)
        expectVector(frame.directions[i + 3], -frame.directions[i]);
}

TEST(Tet, FrameOfTheUnitTetrahedron)
{
    const LooseTet t;
    const TetFrame f = t.tet.frame();
    expectVector(f.origin, {0, 0, 0});
    expectVector(f.axisU, {1, 0, 0});
    expectVector(f.axisV, {0, -1, 0});
    expectVector(f.axisW, {0, 0, -1});
    expectVector(Vector3::cross(f.axisU, f.axisV), f.axisW);
    const Vector3 local[4] = {{0, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 0, -1}};
    for (int i = 0; i < 4; ++i)
        expectVector(f.localCoords[i], local[i]);
    expectVector(t.tet.centroid(), {0.25, 0.25, 0.25});
}

TEST(Tet, BarycentricCoordinatesAndTheInsideWindow)
{
    const LooseTet t;
    double lambda[4];
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(t.tet.barycentric(unitTetPoints[i], lambda));
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(lambda[k], k == i ? 1.0 : 0.0, tight);
    }
    ASSERT_TRUE(t.tet.barycentric(t.tet.centroid(), lambda));
    for (double l : lambda)
        EXPECT_NEAR(l, 0.25, tight);
    struct Case {
        double below;
        bool inside;
    };
    for (const Case c : {Case{1e-14, true}, Case{1e-12, false}})
        EXPECT_EQ(t.tet.barycentric(0.25, 0.25, -c.below, lambda), c.inside) << c.below << " below the face z = 0";
}

TEST(Tet, FlatTetrahedronGivesUndividedCoordinates)
{
    std::vector<std::unique_ptr<TetVert>> v;
    for (const Vector3& p : std::vector<Vector3>{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}})
        v.push_back(std::make_unique<TetVert>(p));
    const Tet flat(v[0].get(), v[1].get(), v[2].get(), v[3].get());
    double lambda[4];
    flat.barycentric(0.5, 0.5, 1.0, lambda);
    for (double l : lambda)
        EXPECT_TRUE(std::isfinite(l));
}

TEST(TetFace, BarycentricInAndOffThePlane)
{
    const LooseTet t;
    double lambda[3];
    ASSERT_TRUE(t.bottom.barycentric({0.2, 0.3, 0.0}, lambda));
    EXPECT_NEAR(lambda[0], 0.5, tight);
    EXPECT_NEAR(lambda[1], 0.2, tight);
    EXPECT_NEAR(lambda[2], 0.3, tight);
    EXPECT_FALSE(t.bottom.barycentric({0.2, 0.3, 2e-12}, lambda));
    for (double l : lambda)
        EXPECT_EQ(l, -1.0);
    EXPECT_FALSE(t.bottom.barycentric({0.8, 0.3, 0.0}, lambda));
}

TEST(TetFace, DirectionInThePlaneGivesTheSecondTetrahedronOrNone)
{
    auto mesh = makeTwoTets();
    mesh->build();
    for (const TetFace* f : mesh->faces) {
        const Vector3 inPlane = f->vertices[1]->position - f->vertices[0]->position;
        EXPECT_EQ(f->tetInDirection(inPlane), f->tets.size() == 2 ? f->tets[1] : nullptr);
        const Vector3 intoFirst = f->tets[0]->centroid() - f->centroid();
        EXPECT_EQ(f->tetInDirection(intoFirst), f->tets[0]);
    }
}

TEST(TetFace, OtherTetIsAcrossTheSharedFaceAndNoneOnTheBoundary)
{
    auto mesh = makeTwoTets();
    mesh->build();
    int shared = 0;
    for (const TetFace* f : mesh->faces) {
        if (f->tets.size() == 2) {
            ++shared;
            EXPECT_EQ(f->otherTet(f->tets[0]), f->tets[1]);
            EXPECT_EQ(f->otherTet(f->tets[1]), f->tets[0]);
        } else {
            EXPECT_EQ(f->otherTet(f->tets[0]), nullptr);
        }
    }
    EXPECT_EQ(shared, 1);
}

TEST(TetWalks, RotateAroundTheSharedEdge)
{
    auto mesh = makeTwoTets();
    mesh->build();
    Tet* first = mesh->tets[0];
    const TetEdge* e = first->edge(3); // v1v2, on the shared face
    TetFace* face = nullptr;
    Tet* next = nullptr;
    rotateAroundEdge(e, nullptr, first, face, next);
    ASSERT_NE(face, nullptr);
    EXPECT_TRUE(face->contains(e->v0) && face->contains(e->v1));
    if (face->tets.size() == 2) {
        EXPECT_EQ(next, mesh->tets[1]);
    } else {
        EXPECT_EQ(next, nullptr);
    }
    TetFace* other = nullptr;
    rotateAroundEdge(e, face, first, other, next);
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, face);
}

TEST(TetWalks, WalkCases)
{
    ConsoleCapture console;
    auto mesh = makeTwoTets();
    mesh->build();
    Tet* first = mesh->tets[0];
    Tet* second = mesh->tets[1];
    const TetFace* shared = first->faces[0];
    ASSERT_EQ(shared->tets.size(), 2u);
    const Vector3 onShared = shared->centroid();
    const Vector3 beyond = first->centroid() + (first->centroid() - shared->centroid()) * 4.0;
    struct Case {
        const char* name;
        Vector3 start;
        Vector3 target;
        Tet* expected;
        bool leaves;
    };
    const Case cases[] = {
        {"target in the start tet", first->centroid(), (first->centroid() + first->vertices[0]->position) * 0.5, first,
         false},
        {"across the shared face", first->centroid(), second->centroid(), second, false},
        {"from the shared face to the other side", onShared, second->centroid(), second, false},
        {"out of the mesh", first->centroid(), beyond, nullptr, true},
    };
    for (const Case& c : cases) {
        Tet* tet = first;
        TetFace* exit = nullptr;
        ASSERT_TRUE(walkToContainingTet(*mesh, c.start, first, c.target, tet, exit)) << c.name;
        EXPECT_EQ(tet, c.expected) << c.name;
        if (c.leaves) {
            ASSERT_NE(exit, nullptr) << c.name;
            EXPECT_EQ(exit->tets.size(), 1u);
            EXPECT_NE(exit, shared);
        } else {
            EXPECT_EQ(exit, nullptr) << c.name;
        }
    }
    EXPECT_FALSE(console.contains("point not in tet!"));
    Tet* tet = nullptr;
    TetFace* exit = nullptr;
    EXPECT_FALSE(walkToContainingTet(*mesh, second->centroid(), first, first->centroid(), tet, exit));
    EXPECT_TRUE(console.contains("point not in tet!"));
    EXPECT_EQ(tet, nullptr);
}

// Segments through grid vertices and along grid edges meet faces exactly at their borders,
// where rounding can leave no crossing inside the window; the walk must still end in the
// tetrahedron that contains the target.
TEST(TetWalks, WalksThroughVerticesAndEdgesEndInTheTargetTet)
{
    ConsoleCapture console;
    auto mesh = cubeTetMesh(4);
    mesh->build();
    const Vector3 targets[] = {{0.9, 0.9, 0.9}, {0.9, -0.8, 0.7}, {0.0, 0.0, 0.95}, {-0.95, 0.95, 0.0}};
    for (Tet* start : {mesh->tets[0], mesh->tets[mesh->tets.size() / 2]}) {
        for (const Vector3& target : targets) {
            // Starting at a grid vertex of the start tet aims the segment through grid points.
            const Vector3 from = start->vertices[0]->position;
            Tet* tet = nullptr;
            TetFace* exit = nullptr;
            ASSERT_TRUE(walkToContainingTet(*mesh, from, start, target, tet, exit));
            ASSERT_NE(tet, nullptr);
            EXPECT_TRUE(tet->contains(target));
        }
    }
}

// One walk along a polyline: every crossing lies on the face it reports, each segment ends in
// the tetrahedron containing its end, and the last segment leaves the cube through a boundary face
// on the plane x = 1.
TEST(TetWalks, OneWalkFollowsAPolylineAndLeavesThroughTheBoundary)
{
    ConsoleCapture console;
    auto mesh = cubeTetMesh(4);
    mesh->build();
    const Vector3 points[] = {{-0.83, -0.71, -0.52}, {0.37, -0.22, 0.61}, {0.12, 0.77, -0.35}, {1.6, 0.41, 0.13}};
    TetWalk walk(*mesh, mesh->locatePoint(points[0]));
    ASSERT_NE(walk.tet, nullptr);
    int crossings = 0;
    for (size_t i = 0; i + 1 < std::size(points); ++i) {
        walk.beginSegment(points[i], points[i + 1]);
        while (walk.tet && !walk.tet->contains(points[i + 1])) {
            ASSERT_NE(walk.step(), TetWalk::Step::Stalled) << "segment " << i;
            ++crossings;
            const TetFace* f = walk.face;
            EXPECT_NEAR(Vector3::dot(walk.crossing() - f->vertices[0]->position, f->normal), 0.0, 1e-12);
        }
        if (i + 2 < std::size(points)) {
            EXPECT_EQ(walk.tet, mesh->locatePoint(points[i + 1])) << "segment " << i;
        }
    }
    EXPECT_GT(crossings, 6);
    EXPECT_EQ(walk.tet, nullptr);
    ASSERT_NE(walk.face, nullptr);
    EXPECT_EQ(walk.face->tets.size(), 1u);
    EXPECT_NEAR(walk.crossing().x, 1.0, 1e-12);
}

// A walk that starts on a vertex, an edge or a face of its tetrahedron first steps into the
// tetrahedron around it that the segment enters, so it needs no search of the mesh.
TEST(TetWalks, WalksFromVerticesEdgesAndFacesReachTheTargetWithoutSearching)
{
    ConsoleCapture console;
    auto mesh = cubeTetMesh(6);
    std::mt19937 random(8);
    jitterInterior(*mesh, random, 0.08);
    std::uniform_real_distribution<double> coordinate(-0.9, 0.9);
    mesh->build();
    struct Start {
        const char* name;
        Vector3 (*point)(const Tet*, int);
    };
    const Start starts[] = {
        {"vertex", [](const Tet* t, int k) { return t->vertices[k % 4]->position; }},
        {"edge",
         [](const Tet* t, int k) { return (t->vertices[k % 4]->position + t->vertices[(k + 1) % 4]->position) * 0.5; }},
        {"face", [](const Tet* t, int k) { return t->faces[k % 4]->centroid(); }},
    };
    std::uniform_int_distribution<int> pick(0, static_cast<int>(mesh->tets.size()) - 1);
    for (const Start& s : starts) {
        const long before = walkSearchFallbacks();
        for (int i = 0; i < 300; ++i) {
            Tet* startTet = mesh->tets[pick(random)];
            const Vector3 from = s.point(startTet, i);
            const Vector3 target(coordinate(random), coordinate(random), coordinate(random));
            Tet* tet = nullptr;
            TetFace* exit = nullptr;
            ASSERT_TRUE(walkToContainingTet(*mesh, from, startTet, target, tet, exit)) << s.name;
            ASSERT_NE(tet, nullptr) << s.name << " walk " << i;
            EXPECT_TRUE(tet->contains(target)) << s.name << " walk " << i;
        }
        EXPECT_EQ(walkSearchFallbacks() - before, 0) << "walks from a " << s.name << " that fell back to a search";
    }
}

// A segment that starts on a face and runs nearly along it, slightly into one of its two
// tetrahedra, meets that face again a rounding error after its start; that face never counts
// as crossed (the walk would step back across it into the wrong tetrahedron).
TEST(TetWalks, WalksAlongTheFaceTheyStartOnNeverCrossIt)
{
    ConsoleCapture console;
    auto mesh = cubeTetMesh(6);
    std::mt19937 random(3);
    jitterInterior(*mesh, random, 0.08);
    mesh->build();
    const long before = walkSearchFallbacks();
    int walks = 0;
    int firstSteps = 0;
    for (const TetFace* f : mesh->faces) {
        if (f->tets.size() != 2)
            continue;
        const Vector3 from = f->centroid();
        for (int side = 0; side < 2; ++side) {
            Vector3 inward = f->normal;
            if (Vector3::dot(inward, f->oppositeVertices()[side]->position - from) < 0.0)
                inward = -inward;
            for (const double slope : {1e-4, 1e-3, 1e-2}) {
                const Vector3 along = f->vertices[walks % 3]->position - from;
                // Past the face's vertex, so the walk leaves the start tetrahedron.
                const Vector3 target = from + (along + inward * (slope * along.length())) * 1.5;
                if (!mesh->locatePoint(target))
                    continue;
                TetWalk walk(*mesh, tetEnteredFrom(*mesh, from, f->tets[side], target - from));
                ASSERT_EQ(walk.tet, f->tets[side]);
                walk.beginSegment(from, target);
                if (!walk.tet->contains(target)) {
                    walk.step();
                    EXPECT_NE(walk.face, f) << "face " << f->index << " slope " << slope;
                    ++firstSteps;
                }
                Tet* tet = nullptr;
                TetFace* exit = nullptr;
                ASSERT_TRUE(walkToContainingTet(*mesh, from, f->tets[side], target, tet, exit));
                ASSERT_NE(tet, nullptr) << "face " << f->index;
                EXPECT_TRUE(tet->contains(target)) << "face " << f->index;
                ++walks;
            }
        }
    }
    EXPECT_GT(firstSteps, 1000);
    EXPECT_EQ(walkSearchFallbacks() - before, 0) << "of " << walks << " walks fell back to a search";
}

// The walk reads the mesh packed into flat arrays. Every step must cross the face that exitFace
// finds on the element records, at the same parameter, into the tetrahedron on the face's other
// side, also on the boundary and after the mesh has moved to its own coordinates; and walks
// from vertices must end in the tetrahedron that contains the target by the records' test.
TEST(TetWalks, StepsCrossTheFacesTheElementRecordsGiveAlsoAfterTheMeshMoves)
{
    ConsoleCapture console;
    auto mesh = cubeTetMesh(5);
    std::mt19937 random(11);
    jitterInterior(*mesh, random, 0.1);
    // Away from the unit box, so that build normalises and denormalize moves the mesh.
    for (TetVert* v : mesh->vertices)
        v->position = v->position * 2.5 + Vector3(3.0, -2.0, 0.5);
    std::uniform_real_distribution<double> coordinate(-1.3, 1.3);
    mesh->build();
    std::uniform_int_distribution<int> pick(0, static_cast<int>(mesh->tets.size()) - 1);
    for (const bool moved : {false, true}) {
        if (moved)
            mesh->denormalize();
        const Vector3 center = moved ? mesh->center : Vector3();
        const double scale = moved ? mesh->radius : 1.0;
        int leftMesh = 0;
        int crossings = 0;
        for (int i = 0; i < 400; ++i) {
            Tet* startTet = mesh->tets[pick(random)];
            const Vector3 from = startTet->centroid();
            const Vector3 to = Vector3(coordinate(random), coordinate(random), coordinate(random)) * scale + center;
            TetWalk walk(*mesh, startTet);
            walk.beginSegment(from, to);
            const TetFace* lastCrossed = nullptr;
            while (walk.tet && !walk.tet->contains(to)) {
                Tet* left = walk.tet;
                double s = 0.0;
                TetFace* expected = exitFace(left, lastCrossed, from, to - from, s);
                const TetWalk::Step step = walk.step();
                ASSERT_EQ(walk.face, expected) << "walk " << i << (moved ? " (moved)" : "");
                if (!expected) {
                    EXPECT_EQ(step, TetWalk::Step::Stalled);
                    break;
                }
                EXPECT_EQ(walk.tet, expected->otherTet(left));
                const Vector3 at = from + (to - from) * s;
                EXPECT_TRUE(walk.crossing() == at) << "walk " << i;
                lastCrossed = expected;
                ++crossings;
                leftMesh += step == TetWalk::Step::LeftMesh;
            }
        }
        EXPECT_GT(crossings, 1000);
        EXPECT_GT(leftMesh, 50) << "walks that left through the boundary";

        const long before = walkSearchFallbacks();
        for (int i = 0; i < 300; ++i) {
            Tet* startTet = mesh->tets[pick(random)];
            const Vector3 from = startTet->vertices[i % 4]->position;
            const Vector3 target =
                Vector3(coordinate(random), coordinate(random), coordinate(random)) * (scale * 0.7) + center;
            Tet* tet = nullptr;
            TetFace* exit = nullptr;
            ASSERT_TRUE(walkToContainingTet(*mesh, from, startTet, target, tet, exit));
            ASSERT_NE(tet, nullptr) << "walk " << i << (moved ? " (moved)" : "");
            EXPECT_TRUE(tet->contains(target)) << "walk " << i << (moved ? " (moved)" : "");
        }
        EXPECT_EQ(walkSearchFallbacks() - before, 0);
    }
}
