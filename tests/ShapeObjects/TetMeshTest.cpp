#include "ShapeObjects/TetMesh.h"

#include "ShapeObjects/TriMesh.h"
#include "TetMeshFixtures.h"
#include "TriMeshFixtures.h"
#include "support/ConsoleCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using QuonMath::Vector3;
using namespace tetmesh_fixtures;

namespace {
// Coordinates pass through a few additions and one division by the radius.
constexpr double positionTolerance = 1e-12;

double signedVolume(const Tet* t)
{
    const Vector3& p0 = t->vertices[0]->position;
    return Vector3::dot(t->vertices[1]->position - p0,
                        Vector3::cross(t->vertices[2]->position - p0, t->vertices[3]->position - p0)) /
           6.0;
}

int eulerCharacteristic(const TetMesh& m)
{
    return static_cast<int>(m.vertices.size()) - static_cast<int>(m.edges.size()) +
           static_cast<int>(m.faces.size()) - static_cast<int>(m.tets.size());
}

void expectOutwardBoundaryNormals(const TetMesh& m)
{
    for (const TetFace* f : m.faces) {
        if (f->tets.size() != 1)
            continue;
        EXPECT_EQ(f->boundary, 1);
        EXPECT_NEAR(f->normal.length(), 1.0, 1e-12);
        EXPECT_LT(Vector3::dot(f->normal, f->tets[0]->centroid - f->centroid()), 0.0) << "face " << f->index;
    }
}
} // namespace

TEST(TetMesh, OneTetrahedronIsAllBoundaryWithOutwardNormals)
{
    ConsoleCapture console;
    auto mesh = makeUnitTet();
    mesh->build();
    EXPECT_EQ(mesh->vertices.size(), 4u);
    EXPECT_EQ(mesh->edges.size(), 6u);
    EXPECT_EQ(mesh->faces.size(), 4u);
    EXPECT_EQ(mesh->tets.size(), 1u);
    EXPECT_EQ(eulerCharacteristic(*mesh), 1);
    EXPECT_TRUE(console.contains("Euler Characteristic = 1"));
    EXPECT_TRUE(console.contains("TetMesh created:"));
    for (const char* phase : {"connecting... ", "computing normals... ", "determining visibility... "})
        EXPECT_TRUE(console.contains(phase)) << phase;
    expectOutwardBoundaryNormals(*mesh);
    for (const TetVert* v : mesh->vertices) {
        EXPECT_EQ(v->boundary, 1);
        EXPECT_EQ(v->neighbors.size(), 3u);
        EXPECT_FLOAT_EQ(v->boundaryDistance, 0.0f);
    }
    const Tet* t = mesh->tets[0];
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(t->faces[i]->contains(t->vertices[i])) << "face " << i << " is opposite vertex " << i;
    const TetVert* v = t->vertices[0];
    for (size_t i = 0; i < v->edges.size(); ++i) {
        const TetEdge* e = v->edges[i];
        EXPECT_EQ(e->v0 == v ? e->v1 : e->v0, v->neighbors[i]);
    }
    EXPECT_FALSE(console.contains("ERROR"));
}

TEST(TetMesh, TwoTetrahedraShareOneFaceInTheFirstOnesOrder)
{
    ConsoleCapture console;
    auto mesh = makeTwoTets();
    const TetVert* first[3] = {mesh->vertices[1], mesh->vertices[2], mesh->vertices[3]};
    mesh->build();
    EXPECT_EQ(mesh->vertices.size(), 5u);
    EXPECT_EQ(mesh->edges.size(), 9u);
    EXPECT_EQ(mesh->faces.size(), 7u);
    EXPECT_EQ(mesh->tets.size(), 2u);
    EXPECT_EQ(eulerCharacteristic(*mesh), 1);
    const auto shared = std::find_if(mesh->faces.begin(), mesh->faces.end(),
                                     [](const TetFace* f) { return f->tets.size() == 2; });
    ASSERT_NE(shared, mesh->faces.end());
    const TetFace* f = *shared;
    EXPECT_EQ(f->boundary, 0);
    EXPECT_EQ(f->oppositeVertices.size(), 2u);
    EXPECT_EQ(f->oppositeVertices[0], mesh->vertices[0]);
    EXPECT_EQ(f->oppositeVertices[1], mesh->vertices[4]);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(f->vertices[k], first[k]);
    EXPECT_EQ(std::count_if(mesh->faces.begin(), mesh->faces.end(), [](const TetFace* g) { return g->boundary; }), 6);
    expectOutwardBoundaryNormals(*mesh);
    EXPECT_FALSE(console.contains("ERROR"));
}

TEST(TetMesh, BuildNormalisesIntoTheUnitBoxAndDenormaliseUndoesIt)
{
    ConsoleCapture console;
    auto mesh = makeTetMesh({{2, 3, 4}, {6, 3, 4}, {2, 5, 4}, {2, 3, 5}}, {{0, 1, 2, 3}});
    mesh->build();
    EXPECT_EQ(mesh->center, Vector3(4, 4, 4.5));
    EXPECT_DOUBLE_EQ(mesh->radius, 2.0);
    double lo = 1e9, hi = -1e9;
    for (const TetVert* v : mesh->vertices) {
        lo = std::min(lo, v->position.x);
        hi = std::max(hi, v->position.x);
    }
    EXPECT_DOUBLE_EQ(lo, -1.0);
    EXPECT_DOUBLE_EQ(hi, 1.0);

    std::vector<Vector3> normalised;
    for (const TetVert* v : mesh->vertices)
        normalised.push_back(v->position);
    mesh->denormalize();
    EXPECT_NEAR((mesh->vertices[1]->position - Vector3(6, 3, 4)).length(), 0.0, positionTolerance);
    mesh->normalize();
    for (size_t i = 0; i < normalised.size(); ++i)
        EXPECT_NEAR((mesh->vertices[i]->position - normalised[i]).length(), 0.0, positionTolerance);
}

TEST(TetMesh, ClosedIcosphereTetrahedralisesIntoItsEnclosedVolume)
{
    ConsoleCapture console;
    auto surface = trimesh_fixtures::makeIcosphere(2);
    surface->build(false);
    double enclosed = 0.0;
    for (const Triangle* t : surface->triangles) {
        const Vector3& a = t->vertices[0]->position;
        enclosed += Vector3::dot(a, Vector3::cross(t->vertices[1]->position, t->vertices[2]->position)) / 6.0;
    }
    enclosed = std::abs(enclosed);

    TetMesh mesh(0.01, surface.get());
    ASSERT_TRUE(mesh.isValid());
    ASSERT_GT(mesh.tets.size(), 0u);
    EXPECT_EQ(eulerCharacteristic(mesh), 1);
    double volume = 0.0;
    for (const Tet* t : mesh.tets) {
        EXPECT_GT(std::abs(signedVolume(t)), 0.0);
        volume += std::abs(signedVolume(t));
    }
    // The mesh is normalised by its own radius; TetGen keeps the surface vertices exactly.
    const double scale = mesh.radius * mesh.radius * mesh.radius * surface->radius * surface->radius * surface->radius;
    EXPECT_NEAR(volume * scale, enclosed, 1e-9 * enclosed);
    expectOutwardBoundaryNormals(mesh);
    ASSERT_NE(mesh.boundarySurface, nullptr);
    EXPECT_EQ(mesh.boundarySurface->triangles.size(), surface->triangles.size());
    EXPECT_FALSE(console.contains("ERROR"));
}

TEST(TetMesh, OpenSurfaceIsRefusedAndLeavesAnInvalidEmptyMesh)
{
    ConsoleCapture console;
    auto surface = trimesh_fixtures::makeIcosphere(1);
    delete surface->triangles.removeAt(0);
    surface->build(false);
    TetMesh mesh(0.01, surface.get());
    EXPECT_FALSE(mesh.isValid());
    EXPECT_TRUE(console.contains("Error: couldn't tetrahedralize"));
    EXPECT_FALSE(console.contains("TetMesh created:"));
    EXPECT_EQ(mesh.vertices.size(), 0u);
    EXPECT_EQ(mesh.tets.size(), 0u);
    EXPECT_EQ(mesh.boundarySurface, nullptr);
}

TEST(TetMesh, RetetrahedralisingABuiltMeshKeepsItsShape)
{
    ConsoleCapture console;
    auto surface = trimesh_fixtures::makeIcosphere(1);
    surface->build(false);
    TetMesh first(0.01, surface.get());
    first.isRoot = true;
    ASSERT_TRUE(first.isValid());
    std::unique_ptr<TetMesh> second(tetrahedralizeSurface(&first, 0.0001));
    ASSERT_TRUE(second->isValid());
    EXPECT_TRUE(second->isRoot);
    // The boundary surface is in the first mesh's normalised coordinates, scale 1.
    EXPECT_NEAR(second->radius, 1.0, 1e-12);
    EXPECT_NEAR(second->center.length(), 0.0, 1e-12);
    EXPECT_EQ(second->boundarySurface->vertices.size(), first.boundarySurface->vertices.size());
}

TEST(TetMesh, UnreadableFileLeavesAnInvalidUnbuiltMesh)
{
    for (const char* path : {"no/such/mesh.tetobj", "no/such/mesh.ele"}) {
        ConsoleCapture console;
        TetMesh mesh(path);
        EXPECT_FALSE(mesh.isValid()) << path;
        EXPECT_FALSE(console.contains("TetMesh created:")) << path;
        EXPECT_TRUE(console.contains("no/such/mesh")) << path;
    }
}
