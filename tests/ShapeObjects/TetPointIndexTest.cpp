#include "ShapeObjects/TetMesh.h"
#include "TetGridFixture.h"
#include "TetMeshFixtures.h"
#include "support/ConsoleCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

using QuonMath::Vector3;
using namespace tetmesh_fixtures;

namespace {

// What locatePoint must agree with: the first tetrahedron in list order that accepts the point.
Tet* firstContaining(const TetMesh& mesh, const Vector3& p)
{
    double lambda[4];
    for (Tet* t : mesh.tets)
        if (t->barycentric(p, lambda))
            return t;
    return nullptr;
}

// Points where several tetrahedra meet (vertices, edge midpoints, face centroids), interiors,
// and random points in and around the mesh's box.
std::vector<Vector3> probePoints(const TetMesh& mesh, unsigned seed)
{
    std::vector<Vector3> points;
    for (const TetVert* v : mesh.vertices)
        points.push_back(v->position);
    for (const TetEdge* e : mesh.edges)
        points.push_back((e->v0->position + e->v1->position) * 0.5);
    for (const TetFace* f : mesh.faces)
        points.push_back(f->centroid());
    for (const Tet* t : mesh.tets)
        points.push_back(t->centroid());
    // Random points over the mesh's box grown by 30 % each way, wherever the mesh is.
    Vector3 lo = mesh.vertices[0]->position, hi = lo;
    for (const TetVert* v : mesh.vertices)
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], v->position[k]);
            hi[k] = std::max(hi[k], v->position[k]);
        }
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> unit(-0.3, 1.3);
    for (int i = 0; i < 3000; ++i) {
        Vector3 p;
        for (int k = 0; k < 3; ++k)
            p[k] = lo[k] + unit(random) * (hi[k] - lo[k]);
        points.push_back(p);
    }
    return points;
}

void expectSameAsListSearch(const TetMesh& mesh, const std::vector<Vector3>& points, const char* when)
{
    for (const Vector3& p : points)
        ASSERT_EQ(mesh.locatePoint(p), firstContaining(mesh, p))
            << when << ": (" << p.x << ", " << p.y << ", " << p.z << ")";
}

} // namespace

TEST(TetPointIndex, LocatesTheLowestIndexTetrahedronLikeTheListSearchAlsoAfterMovingTheMesh)
{
    ConsoleCapture console;
    auto mesh = cubeTetMesh(5);
    // Uneven cells, so tetrahedra of all shapes and sizes overlap the grid's cells.
    std::mt19937 random(2);
    std::uniform_real_distribution<double> jitter(-0.12, 0.12);
    for (TetVert* v : mesh->vertices) {
        bool inside = true;
        for (int k = 0; k < 3; ++k)
            inside = inside && std::abs(v->position[k]) < 0.99;
        if (inside)
            v->position += Vector3(jitter(random), jitter(random), jitter(random));
    }
    mesh->build();
    expectSameAsListSearch(*mesh, probePoints(*mesh, 1), "built");
    // The mesh moves to coordinates well away from its normalised box and back; the index
    // follows it.
    mesh->center = Vector3(3.0, -2.0, 0.5);
    mesh->radius = 2.5;
    mesh->denormalize();
    expectSameAsListSearch(*mesh, probePoints(*mesh, 2), "denormalised");
    mesh->normalize();
    expectSameAsListSearch(*mesh, probePoints(*mesh, 3), "normalised again");
}

TEST(TetPointIndex, FlatTetrahedronIsTriedWhereverThePointIs)
{
    // A flat tetrahedron's barycentric test accepts points of its plane far from it; the list
    // search finds it there, so the index must too.
    ConsoleCapture console;
    auto mesh = makeTetMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}}, {{0, 1, 2, 3}, {0, 1, 2, 4}});
    mesh->build();
    ASSERT_TRUE(mesh->tets[1]->isFlat());
    int foundFlat = 0;
    for (const Vector3& p : probePoints(*mesh, 4)) {
        for (const Vector3& q : {p, Vector3(p.x * 3.0, p.y * 3.0, mesh->tets[1]->vertices[0]->position.z)}) {
            Tet* expected = firstContaining(*mesh, q);
            ASSERT_EQ(mesh->locatePoint(q), expected) << "(" << q.x << ", " << q.y << ", " << q.z << ")";
            foundFlat += expected == mesh->tets[1];
        }
    }
    EXPECT_GT(foundFlat, 0);
}
