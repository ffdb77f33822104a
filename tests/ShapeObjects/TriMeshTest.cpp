/*
 * Exercises TriMesh::build and the orientation, normal and normalisation work around it on the
 * fixture meshes. Each test makes an unbuilt mesh, sometimes alters its triangles or positions,
 * builds it, then checks the edge, corner and vertex lists, the Euler characteristic, orientation,
 * normals and the report lines caught by ConsoleCapture. Two helpers check the corner table and
 * face orientation without relying on computeNormals. The last test builds on several threads and
 * compares every list with what one ordered pass over the triangles gives.
 */
#include "ShapeObjects/TriMesh.h"
#include "TriMeshFixtures.h"
#include "math/Constants.h"
#include "support/ConsoleCapture.h"
#include "support/ThreadCount.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

using QuonMath::Vector3;
using namespace trimesh_fixtures;

namespace {

// Every corner sits opposite its own edge, and paired corners share that edge.
void expectConsistentCornerTable(const TriMesh& mesh)
{
    for (const Corner* c : mesh.corners) {
        const Edge* e = c->edge;
        // Edges keep no direction, so either order of the corner's next and prev vertices is
        // accepted.
        const bool oppositeEnds = (e->end0 == c->next->vertex && e->end1 == c->prev->vertex) ||
                                  (e->end1 == c->next->vertex && e->end0 == c->prev->vertex);
        EXPECT_TRUE(oppositeEnds) << "corner " << c->index;
        // A null opposite is a side with no partner triangle; only paired corners must point back
        // at each other across the same edge.
        if (c->opposite) {
            EXPECT_EQ(c->opposite->opposite, c);
            EXPECT_EQ(c->opposite->edge, e);
        }
    }
}

// Orientation check independent of computeNormals: (V1 − V0) × (V2 − V0) points away from the
// origin for a convex mesh around it.
bool runsCounterClockwiseOutward(const Triangle* t)
{
    const Vector3& p0 = t->vertices[0]->position;
    const Vector3 n = Vector3::cross(t->vertices[1]->position - p0, t->vertices[2]->position - p0);
    // Tetrahedron face {0,1,2}: p0 = (1,1,1), the sides are (0,−2,−2) and (−2,0,−2), their cross
    // is (4,4,−4) and its dot with p0 is 4, so the face counts as outward.
    return Vector3::dot(n, p0) > 0.0;
}

} // namespace

TEST(TriMesh, ClosedTetrahedronIsConnectedWithEulerCharacteristicTwo)
{
    ConsoleCapture console;
    auto mesh = makeTetrahedron(true);
    mesh->build(false);
    // V − E + F = 4 − 6 + 4 = 2.
    EXPECT_EQ(mesh->eulerCharacteristic, 2);
    EXPECT_TRUE(console.contains("Euler Characteristic: 2\n"));
    EXPECT_TRUE(console.contains("P: 4, E: 6, V: 4\n"));
    ASSERT_EQ(mesh->edges.size(), 6u);
    for (const Edge* e : mesh->edges) {
        ASSERT_EQ(e->corners.size(), 2u);
        EXPECT_EQ(e->corners[0]->opposite, e->corners[1]);
        EXPECT_EQ(e->corners[1]->opposite, e->corners[0]);
    }
    // Every tetrahedron edge has length √8; (1,1,1) to (1,−1,−1) differs by (0,−2,−2).
    EXPECT_NEAR(mesh->meanEdgeLength, std::sqrt(8.0), 1e-12);
    EXPECT_EQ(mesh->corners.size(), 12u);
    // Corners are numbered three per triangle in triangle order: corner i is at position i % 3 of
    // triangle i / 3.
    for (unsigned i = 0; i < mesh->corners.size(); ++i) {
        EXPECT_EQ(mesh->corners[i]->index, static_cast<int>(i));
        EXPECT_EQ(mesh->corners[i]->triangle, mesh->triangles[i / 3]);
        EXPECT_EQ(mesh->corners[i]->localIndex, static_cast<int>(i % 3));
    }
    for (const Vertex* v : mesh->vertices) {
        EXPECT_EQ(v->edges.size(), 3u);
        EXPECT_FALSE(v->isBoundary());
        EXPECT_NEAR(v->meanNeighborDistance, std::sqrt(8.0), 1e-12);
    }
    expectConsistentCornerTable(*mesh);
    EXPECT_EQ(mesh->sparseField.size(), 4u);
    EXPECT_EQ(mesh->matchings.size(), 12u);
}

// The benchmarks' large spheres: any subdivision frequency gives a closed sphere.
TEST(TriMesh, GeodesicSphereIsClosedWithTheIcosphereCounts)
{
    for (const int frequency : {1, 3, 4}) {
        ConsoleCapture console;
        auto mesh = makeGeodesicSphere(frequency);
        mesh->build(false);
        // Frequency 3 gives 92 vertices and 180 triangles; with Euler characteristic 2 the edge
        // count is 30·frequency², here 270.
        EXPECT_EQ(mesh->vertices.size(), 10u * frequency * frequency + 2) << frequency;
        EXPECT_EQ(mesh->triangles.size(), 20u * frequency * frequency);
        EXPECT_EQ(mesh->eulerCharacteristic, 2);
        // Two triangles on every edge means the sphere has no boundary and no non-manifold edge.
        for (const Edge* e : mesh->edges)
            ASSERT_EQ(e->triangles.size(), 2u);
        for (const Vertex* v : mesh->vertices)
            EXPECT_NEAR(v->position.length(), 1.0, 1e-15);
        expectConsistentCornerTable(*mesh);
    }
    ConsoleCapture console;
    // Frequency 4 = 2² matches icosphere level 2: 162 vertices, 320 triangles and so 480 edges on
    // both.
    auto geodesic = makeGeodesicSphere(4);
    auto icosphere = makeIcosphere(2);
    geodesic->build(false);
    icosphere->build(false);
    EXPECT_EQ(geodesic->edges.size(), icosphere->edges.size());
}

TEST(TriMesh, SingleTriangleHasBoundaryEdgesAndAnglesSummingToPi)
{
    auto mesh = makeMesh({{0, 0, 0}, {2, 0, 0}, {0.5, 1, 0}}, {{0, 1, 2}});
    mesh->build(false);
    ASSERT_EQ(mesh->edges.size(), 3u);
    for (const Edge* e : mesh->edges)
        EXPECT_EQ(e->triangles.size(), 1u);
    double angleSum = 0.0;
    // With one triangle each side has a single triangle, so every opposite is null.
    for (const Corner* c : mesh->corners) {
        EXPECT_EQ(c->opposite, nullptr);
        angleSum += c->angle;
    }
    EXPECT_NEAR(angleSum, QuonMath::pi, 1e-12);
    // 3 − 3 + 1 = 1 for a single disc.
    EXPECT_EQ(mesh->eulerCharacteristic, 1);
    expectConsistentCornerTable(*mesh);
}

TEST(TriMesh, ClockwiseClosedMeshIsRepairedToOutwardNormals)
{
    auto mesh = makeTetrahedron(false);
    // runsCounterClockwiseOutward checks the vertex order build leaves behind, the dot with the
    // centroid checks the stored normal.
    mesh->build(false);
    for (const Triangle* t : mesh->triangles) {
        EXPECT_TRUE(runsCounterClockwiseOutward(t)) << "triangle " << t->index;
        EXPECT_GT(Vector3::dot(t->normal, t->centroid), 0.0) << "triangle " << t->index;
    }
    for (const Vertex* v : mesh->vertices)
        EXPECT_NEAR(Vector3::dot(v->normal, v->position.normalized()), 1.0, 1e-12);
    // The flips happen after the edges exist; the corner table must still match them.
    expectConsistentCornerTable(*mesh);
}

TEST(TriMesh, MixedOrientationOnOneComponentIsMadeConsistent)
{
    auto mesh = makeIcosphere(1);
    // Reverse every other triangle before building.
    for (unsigned i = 1; i < mesh->triangles.size(); i += 2)
        std::swap(mesh->triangles[i]->vertices[1], mesh->triangles[i]->vertices[2]);
    mesh->build(false);
    for (const Triangle* t : mesh->triangles)
        EXPECT_TRUE(runsCounterClockwiseOutward(t)) << "triangle " << t->index;
    expectConsistentCornerTable(*mesh);
}

TEST(TriMesh, SecondComputeNormalsKeepsOrientation)
{
    auto mesh = makeTetrahedron(false);
    mesh->build(false);
    // A second call must not reverse the already consistent faces, and vertex normals stay unit
    // length.
    mesh->computeNormals();
    for (const Triangle* t : mesh->triangles) {
        EXPECT_TRUE(runsCounterClockwiseOutward(t));
        EXPECT_GT(Vector3::dot(t->normal, t->centroid), 0.0);
    }
    for (const Vertex* v : mesh->vertices)
        EXPECT_NEAR(v->normal.length(), 1.0, 1e-12);
}

// The reference tetrahedron moves its corners and asks for its normals again: the vertex normals
// must be those of the moved shape alone, not mixed with the ones it had.
TEST(TriMesh, NormalsAfterTheCornersMoveAreThoseOfAFreshBuild)
{
    const auto moveCorners = [](TriMesh& mesh) {
        mesh.vertices[0]->position = Vector3(0.1, 0.2, 3.0);
        mesh.vertices[2]->position = Vector3(-0.2, 0.1, -0.05);
    };
    auto moved = makeTetrahedron(true);
    moved->build(false);
    moveCorners(*moved);
    // The moved mesh was built before its corners moved; its normals must match those of a mesh
    // built from the moved positions, to 1e-15.
    moved->computeNormals();
    auto fresh = makeTetrahedron(true);
    moveCorners(*fresh);
    fresh->build(false);
    for (size_t i = 0; i < fresh->vertices.size(); ++i) {
        const Vector3 a = moved->vertices[i]->normal;
        const Vector3 b = fresh->vertices[i]->normal;
        EXPECT_NEAR((a - b).length(), 0.0, 1e-15) << "vertex " << i;
    }
}

TEST(TriMesh, DanglingVertexIsRemovedAndLastVertexTakesItsPlace)
{
    ConsoleCapture console;
    // Vertex 1 at (5, 5, 5) is in no triangle.
    auto mesh = makeMesh({{0, 0, 0}, {5, 5, 5}, {1, 0, 0}, {0, 1, 0}}, {{0, 2, 3}});
    Vertex* last = mesh->vertices[3];
    mesh->build(false);
    EXPECT_TRUE(console.contains("Dangling verts: 1 removed\n"));
    ASSERT_EQ(mesh->vertices.size(), 3u);
    // The freed slot is filled by the last vertex, whose index becomes 1, instead of shifting the
    // rest down.
    EXPECT_EQ(mesh->vertices[1], last);
    EXPECT_EQ(last->index, 1);
    EXPECT_TRUE(console.contains("P: 1, E: 3, V: 3\n"));
}

TEST(TriMesh, ManyDanglingVerticesAreReportedInOneLine)
{
    ConsoleCapture console;
    auto mesh = makeMesh({{0, 0, 0}, {5, 5, 5}, {1, 0, 0}, {0, 1, 0}, {7, 7, 7}, {8, 8, 8}}, {{0, 2, 3}});
    mesh->build(false);
    EXPECT_EQ(mesh->vertices.size(), 3u);
    const std::string text = console.text();
    EXPECT_NE(text.find("Dangling verts: 3 removed\n"), std::string::npos) << text;
    // find equal to rfind means the word appears once: three removals share one summary line.
    EXPECT_EQ(text.find("Dangling"), text.rfind("Dangling")) << text;
}

TEST(TriMesh, ThreeTrianglesOnOneEdgeAreReportedNonManifold)
{
    ConsoleCapture console;
    // All three triangles hold vertices 0 and 1, so edge 0, the first side made, has three
    // triangles.
    auto mesh = makeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}}, {{0, 1, 2}, {1, 0, 3}, {0, 1, 4}});
    mesh->build(false);
    ASSERT_EQ(mesh->edges[0]->triangles.size(), 3u);
    EXPECT_TRUE(console.contains("Non-manifold edge 0\n"));
    // Every triangle touches the shared edge, so orientation has no start.
    EXPECT_TRUE(console.contains("no manifold triangle to start orientation fixing\n"));
}

TEST(TriMesh, OrientationStartsFromAManifoldTriangleAndReportsCrowdedNeighbourhoods)
{
    ConsoleCapture console;
    // Four triangles on the edge 0–1; triangle 4 shares only the edge 1–2 with triangle 0.
    auto mesh = makeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {1, 1, 0}, {0, 0, -1}},
                         {{0, 1, 2}, {1, 0, 3}, {0, 1, 4}, {0, 1, 6}, {2, 1, 5}});
    mesh->build(false);
    EXPECT_FALSE(console.contains("no manifold triangle"));
    EXPECT_TRUE(console.contains("Triangle 0 has 4 edge adjacent tris\n"));
    EXPECT_TRUE(console.contains("Non-manifold edge 0\n"));
    // Triangle 0 was made consistent with the start triangle across their shared edge.
    const Triangle* start = mesh->triangles[4];
    const Triangle* t0 = mesh->triangles[0];
    const auto position = [](const Triangle* t, const Vertex* v) {
        return std::find(t->vertices.begin(), t->vertices.end(), v) - t->vertices.begin();
    };
    const Vertex* a = mesh->vertices[1];
    const Vertex* b = mesh->vertices[2];
    // position gives a vertex's slot in a triangle; a side runs forward when the second vertex
    // follows the first cyclically.
    const bool forwardInStart = (position(start, a) + 1) % 3 == position(start, b);
    const bool forwardInT0 = (position(t0, a) + 1) % 3 == position(t0, b);
    EXPECT_NE(forwardInStart, forwardInT0);
}

TEST(TriMesh, NormalizeOnBuildCentresTheBoxWithMargin)
{
    auto mesh =
        makeMesh({{1, 2, 3}, {5, 2, 3}, {1, 4, 3}, {1, 2, 4}}, {{0, 1, 2}, {0, 3, 1}, {0, 2, 3}, {1, 3, 2}}, true);
    // The box runs from (1,2,3) to (5,4,4): centre (3,3,3.5), largest half-extent 2 along x,
    // radius 2.4 = 2·1.2, so x ends at 2/2.4 = 1/1.2.
    mesh->build(false);
    Vector3 lo(1e9, 1e9, 1e9), hi(-1e9, -1e9, -1e9);
    for (const Vertex* v : mesh->vertices) {
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], v->position[k]);
            hi[k] = std::max(hi[k], v->position[k]);
        }
    }
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(lo[k] + hi[k], 0.0, 1e-12);
    EXPECT_NEAR(std::max({hi.x, hi.y, hi.z}), 1.0 / 1.2, 1e-12);
    EXPECT_NEAR(mesh->radius, 2.4, 1e-12);
    EXPECT_EQ(mesh->center, Vector3(3, 3, 3.5));
    // Positions map back to the model coordinates.
    const Vector3 back = mesh->vertices[1]->position * mesh->radius + mesh->center;
    EXPECT_NEAR((back - Vector3(5, 2, 3)).length(), 0.0, 1e-12);
    // Recomputing the centre from the normalised positions overwrites the model centre.
    EXPECT_NEAR(mesh->updateCenter().length(), 0.0, 1e-12);
    EXPECT_NEAR(mesh->center.length(), 0.0, 1e-12);
}

TEST(TriMesh, ListConstructorTakesOverTheElementsAndBuildsGeometry)
{
    auto source = makeIcosphere(1);
    QuonMath::GPVector<Vertex> vertexList;
    QuonMath::GPVector<Triangle> triangleList;
    for (Vertex* v : source->vertices)
        vertexList.add(v);
    for (Triangle* t : source->triangles)
        triangleList.add(t);
    // The source lists are emptied so the elements are held by the new mesh alone.
    source->vertices.clear();
    source->triangles.clear();
    ConsoleCapture console;
    TriMesh mesh(vertexList, triangleList, false, true);
    EXPECT_EQ(mesh.geometryReady, 1);
    // The line-field smoothing reads the mean-value weights; they must exist before it runs.
    EXPECT_FALSE(console.contains("Convergence Failure"));
    for (const Vertex* v : mesh.vertices) {
        // Each vertex gets a unit principal direction and a unit tangent lying in its tangent
        // plane.
        EXPECT_NEAR(v->principalDir1Tangent.length(), 1.0, 1e-12);
        EXPECT_NEAR(v->tangentU.length(), 1.0, 1e-12);
        EXPECT_NEAR(QuonMath::Vector3::dot(v->tangentU, v->normal), 0.0, 1e-12);
    }
    EXPECT_EQ(mesh.eulerCharacteristic, 2);
    for (unsigned i = 0; i < mesh.vertices.size(); ++i)
        EXPECT_EQ(mesh.vertices[i]->index, static_cast<int>(i));
}

// The edge and corner lists and the vertex normals are made per triangle, per edge and per vertex
// on all threads; they must hold what one pass over the triangles in order gives, also where a
// triangle holds a vertex twice (an edge from the vertex to itself and an edge twice), where three
// triangles share an edge and where a triangle holds a vertex that is not in the mesh's list.
TEST(TriMesh, ConnectivityListsFollowTheTrianglesWithRepeatedAndUnlistedVertices)
{
    // Level 4 gives 2562 vertices and 5120 triangles; held copies the vertex list before any
    // triangle is added.
    auto mesh = makeIcosphere(4);
    std::vector<Vertex*> held(mesh->vertices.begin(), mesh->vertices.end());
    // Vertex 0 twice gives sides 0→0, 0→1 and 1→0, so this triangle meets the existing edge 0–1 on
    // two sides.
    mesh->triangles.add(new Triangle(held[0], held[0], held[1]));
    const Triangle* shared = mesh->triangles[9];
    // Triangle 9's first side reversed, with a third vertex, adds one more triangle on that edge.
    mesh->triangles.add(new Triangle(shared->vertices[1], shared->vertices[0], held[40]));
    // The mesh's vertex list never holds this vertex; the unique_ptr keeps it, and held lets the
    // checks reach it.
    auto unlisted = std::make_unique<Vertex>(2.0, 2.0, 2.0);
    mesh->triangles.add(new Triangle(held[7], unlisted.get(), held[8]));
    held.push_back(unlisted.get());
    {
        // At least four threads are used for the build only; the block ends before the checks.
        const ThreadCount threads(std::max(availableThreads(), 4));
        ConsoleCapture console;
        mesh->build(false);
    }
    // Side k of a triangle runs from vertex k to vertex k+1 and matches an edge in either
    // direction.
    const auto joins = [](const Triangle* t, int k, const Edge* e) {
        const Vertex* a = t->vertices[k];
        const Vertex* b = t->vertices[(k + 1) % 3];
        return (a == e->end0 && b == e->end1) || (a == e->end1 && b == e->end0);
    };
    ASSERT_EQ(mesh->corners.size(), 3 * mesh->triangles.size());
    for (const Edge* e : mesh->edges) {
        // A triangle is expected once per side on the edge, in triangle order, so the triangle
        // holding vertex 0 twice appears twice on edge 0–1.
        std::vector<Triangle*> expectedTriangles;
        for (Triangle* t : mesh->triangles) {
            for (int k = 0; k < 3; ++k) {
                if (joins(t, k, e))
                    expectedTriangles.push_back(t);
            }
        }
        EXPECT_EQ(std::vector<Triangle*>(e->triangles.begin(), e->triangles.end()), expectedTriangles)
            << "edge " << e->index;
        std::vector<Corner*> expectedCorners;
        for (Corner* c : mesh->corners) {
            if (c->edge == e)
                expectedCorners.push_back(c);
        }
        EXPECT_EQ(std::vector<Corner*>(e->corners.begin(), e->corners.end()), expectedCorners) << "edge " << e->index;
    }
    for (const Triangle* t : mesh->triangles) {
        for (int k = 0; k < 3; ++k)
            EXPECT_TRUE(joins(t, k, t->edges[k])) << "triangle " << t->index << " side " << k;
    }
    // Edges are numbered in the order sides first join their ends, running as that side runs.
    int nextEdge = 0;
    for (const Triangle* t : mesh->triangles) {
        for (int k = 0; k < 3; ++k) {
            const Edge* e = t->edges[k];
            // Edges already seen have lower indices and are skipped; a new edge must take the next
            // index and start at the side's first vertex.
            if (e->index < nextEdge)
                continue;
            EXPECT_EQ(e->index, nextEdge) << "triangle " << t->index << " side " << k;
            EXPECT_EQ(e->end0, t->vertices[k]) << "edge " << e->index;
            nextEdge = e->index + 1;
        }
    }
    EXPECT_EQ(nextEdge, static_cast<int>(mesh->edges.size()));
    for (const Vertex* v : held) {
        QuonMath::GPVector<Edge>::Items expectedEdges;
        QuonMath::GPVector<Vertex>::Items expectedNeighbors;
        // Edges and neighbours follow edge index order; the self-edge 0–0 lists itself twice and
        // vertex 0 as its own neighbour twice.
        for (Edge* e : mesh->edges) {
            for (Vertex* end : {e->end0, e->end1}) {
                if (end == v) {
                    expectedEdges.push_back(e);
                    expectedNeighbors.push_back(end == e->end0 ? e->end1 : e->end0);
                }
            }
        }
        EXPECT_EQ(v->edges.items, expectedEdges) << "vertex at " << v->position.x << ", " << v->position.y;
        EXPECT_EQ(v->neighbors.items, expectedNeighbors) << "vertex at " << v->position.x << ", " << v->position.y;
        QuonMath::GPVector<Corner>::Items expectedCorners;
        // A triangle adds its corners at v once per time v appears in it, so the triangle holding
        // vertex 0 twice adds 2·2 = 4.
        for (const Triangle* t : mesh->triangles) {
            for (const Vertex* w : t->vertices) {
                for (Corner* c : t->corners) {
                    if (w == v && c->vertex == v)
                        expectedCorners.push_back(c);
                }
            }
        }
        EXPECT_EQ(v->corners.items, expectedCorners) << "vertex at " << v->position.x << ", " << v->position.y;
    }
    // Vertex 0 is one of the icosahedron's corners (five triangles); the new triangle holds it twice.
    EXPECT_EQ(held[0]->corners.size(), 5u + 4u);
    EXPECT_EQ(unlisted->corners.size(), 1u);
    // The unlisted vertex is in one triangle, between held[7] and held[8].
    EXPECT_EQ(unlisted->neighbors.size(), 2u);
    expectConsistentCornerTable(*mesh);
    // Area-weighted triangle normals added in triangle order; only listed vertices are normalised.
    for (const Vertex* v : held) {
        Vector3 expected;
        for (const Triangle* t : mesh->triangles) {
            for (const Vertex* w : t->vertices) {
                // A triangle holding v twice adds its weighted normal twice.
                if (w == v)
                    expected += t->normal * t->area;
            }
        }
        if (v != unlisted.get())
            expected.normalize();
        // Exact equality needs the threads to add in the same triangle order as this loop, since
        // floating-point sums depend on order.
        EXPECT_EQ(v->normal.x, expected.x) << "vertex at " << v->position.x << ", " << v->position.y;
        EXPECT_EQ(v->normal.y, expected.y) << "vertex at " << v->position.x << ", " << v->position.y;
        EXPECT_EQ(v->normal.z, expected.z) << "vertex at " << v->position.x << ", " << v->position.y;
    }
}
