#include "ShapeObjects/TetFastMarching.h"

#include "ShapeObjects/TetMesh.h"
#include "TetGridFixture.h"
#include "TetMeshFixtures.h"
#include "support/ConsoleCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

using QuonMath::Vector3;
using namespace tetmesh_fixtures;

namespace {
// The tetrahedra of the grid cube whose corners all lie in the unit ball, as a built mesh.
std::unique_ptr<TetMesh> gridBall(int n)
{
    auto cube = cubeTetMesh(n);
    std::vector<Vector3> points;
    std::vector<Quad> tets;
    std::vector<int> renumbered(cube->vertices.size(), -1);
    for (const Tet* t : cube->tets) {
        const bool inside = std::all_of(t->vertices.begin(), t->vertices.end(),
                                        [](const TetVert* v) { return v->position.length() <= 1.0 + 1e-12; });
        if (!inside)
            continue;
        Quad q;
        for (int k = 0; k < 4; ++k) {
            int& id = renumbered[t->vertices[k]->index];
            if (id < 0) {
                id = static_cast<int>(points.size());
                points.push_back(t->vertices[k]->position);
            }
            q[k] = id;
        }
        tets.push_back(q);
    }
    auto ball = makeTetMesh(points, tets);
    ball->build();
    return ball;
}

struct LooseVert {
    TetVert v;
    LooseVert(const Vector3& p, double key) : v(p) { v.key = key; }
};

} // namespace

TEST(TetFastMarching, BoundaryOfOneTetrahedronIsAllZeroAndOwnSources)
{
    ConsoleCapture console;
    auto mesh = makeUnitTet();
    mesh->build();
    TetFastMarching marching(mesh.get());
    marching.seedBoundary();
    marching.march();
    EXPECT_EQ(marching.touched.size(), 4u);
    for (const TetVert* v : mesh->vertices) {
        EXPECT_EQ(marching.distance[v], 0.0);
        EXPECT_EQ(marching.source[v], v->index);
        EXPECT_EQ(marching.state[v], TetFastMarching::alive);
    }
}

TEST(TetFastMarching, EdgeUpdateAndItsFallback)
{
    auto mesh = makeUnitTet();
    TetFastMarching marching(mesh.get());
    struct Case {
        double tb;
        double expected;
    };
    // |AB| = 2, X at distance 1 above the middle: the front along the edge gives 1; with
    // TB − TA larger than |AB| no front exists and X is reached straight from A.
    for (const Case c : {Case{0.0, 1.0}, Case{3.0, std::sqrt(2.0)}}) {
        const LooseVert a({-1, 0, 0}, 0.0), b({1, 0, 0}, c.tb), x({0, 1, 0}, 0.0);
        EXPECT_NEAR(marching.updateFromEdge(&a.v, &b.v, &x.v), c.expected, 1e-15) << "TB = " << c.tb;
    }
    const LooseVert a({0, 0, 0}, 0.0), same({0, 0, 0}, 0.0), x({0, 1, 0}, 0.0);
    EXPECT_NEAR(marching.updateFromEdge(&a.v, &same.v, &x.v), 1.0, 1e-15) << "a zero-length edge falls back";
}

TEST(TetFastMarching, TriangleUpdateOfAPlanarFrontAndOfADegenerateTriangle)
{
    auto mesh = makeUnitTet();
    TetFastMarching marching(mesh.get());
    // A front lying in the plane z = 0 reaches a point at height 1 above the triangle after 1.
    const LooseVert a({0, 0, 0}, 0.0), b({2, 0, 0}, 0.0), c({0, 2, 0}, 0.0), x({0.5, 0.5, 1.0}, 0.0);
    EXPECT_NEAR(marching.updateFromTriangle(&a.v, &b.v, &c.v, &x.v), 1.0, 1e-12);
    // Collinear corners: only the edge and vertex candidates remain.
    const LooseVert d({1, 0, 0}, 0.0), e({2, 0, 0}, 0.0), y({1, 1, 0}, 0.0);
    EXPECT_NEAR(marching.updateFromTriangle(&a.v, &d.v, &e.v, &y.v), 1.0, 1e-12);
}

TEST(TetFastMarching, EveryTriangleUpdateWhoseCharacteristicCrossesTheTriangleReproducesAPlanarFront)
{
    auto mesh = makeUnitTet();
    TetFastMarching marching(mesh.get());
    std::mt19937 random(5);
    std::uniform_real_distribution<double> coordinate(-1.0, 1.0);
    const auto randomPoint = [&] { return Vector3(coordinate(random), coordinate(random), coordinate(random)); };
    int crossing = 0;
    for (const double speed : {1.0, 2.5}) {
        marching.speed = speed;
        for (int i = 0; i < 4000; ++i) {
            Vector3 k = randomPoint();
            if (k.length() < 0.1)
                continue;
            k = k.normalized();
            // Keys of a plane front moving along k, as fast marching would settle them.
            const auto front = [&](const Vector3& p) { return speed * Vector3::dot(k, p) + 0.3; };
            const Vector3 pa = randomPoint(), pb = randomPoint(), pc = randomPoint(), px = randomPoint();
            const LooseVert a(pa, front(pa)), b(pb, front(pb)), c(pc, front(pc)), x(px, 0.0);
            const double update = marching.updateFromTriangle(&a.v, &b.v, &c.v, &x.v);
            // No candidate can undercut the front itself.
            EXPECT_GE(update, front(px) - 1e-12);

            // Follow the front back from X to the triangle's plane; away from the triangle's
            // edges and from grazing angles the triangle alone must give X's exact value.
            const Vector3 normal = Vector3::cross(pb - pa, pc - pa);
            const double area2 = normal.length();
            if (area2 < 0.05 || std::abs(Vector3::dot(normal, k)) < 0.2 * area2)
                continue;
            const double back = Vector3::dot(normal, px - pa) / Vector3::dot(normal, k);
            if (back <= 0.0)
                continue;
            const Vector3 foot = px - k * back;
            const double wa = Vector3::dot(Vector3::cross(pb - foot, pc - foot), normal) / (area2 * area2);
            const double wb = Vector3::dot(Vector3::cross(pc - foot, pa - foot), normal) / (area2 * area2);
            if (std::min({wa, wb, 1.0 - wa - wb}) < 1e-3)
                continue;
            ++crossing;
            EXPECT_NEAR(update, front(px), 1e-10) << "speed " << speed << ", case " << i;
        }
    }
    EXPECT_GT(crossing, 200) << "too few characteristics crossed their triangle to check anything";
}

TEST(TetFastMarching, SingleSourceInOneTetrahedronFollowsItsEdges)
{
    auto mesh = makeUnitTet();
    ConsoleCapture console;
    mesh->build();
    TetFastMarching marching(mesh.get());
    TetVert* s = mesh->vertices[0];
    marching.addTrial(s, -1, 0.0);
    marching.march();
    for (const TetVert* v : mesh->vertices) {
        EXPECT_NEAR(marching.distance[v], (v->position - s->position).length(), 1e-14);
        EXPECT_EQ(marching.source[v], s->index);
    }
}

TEST(TetFastMarching, DistanceFromTheBoundaryOfABallIsOneMinusRadius)
{
    ConsoleCapture console;
    auto ball = gridBall(16);
    ball->computeBoundaryDistance();
    // The grid's boundary lies up to one cell diagonal (√3·2/16 ≈ 0.22) inside the unit sphere,
    // and the marching front overestimates by a fraction of a cell: 0.25 bounds both.
    constexpr double tolerance = 0.25;
    double worst = 0.0;
    for (const TetVert* v : ball->vertices) {
        const double expected = 1.0 - v->position.length();
        worst = std::max(worst, std::abs(v->boundaryDistance - expected));
    }
    EXPECT_LT(worst, tolerance);
    const auto centre = std::min_element(ball->vertices.begin(), ball->vertices.end(), [](const TetVert* a, const TetVert* b) {
        return a->position.length() < b->position.length();
    });
    EXPECT_GT((*centre)->boundaryDistance, 0.75);
}
