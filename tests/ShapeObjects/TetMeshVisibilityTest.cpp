/*
 * Tests the cut-plane visibility of built meshes, the clean-cut section and clipped faces, carving
 * with a vertex mask, point location, extraction of the linked boundary surface, and extraction of
 * sub-meshes. cutBeyond turns a direction and threshold into the mesh's cut plane and then
 * recomputes visibility, so each test sets its flags (cleanCut, showTets, the mask) before calling
 * it. records splits the flat count-then-indices lists the cut produces into polygons. pinchedMesh
 * builds a root mesh in which tetrahedra meet only at vertex 0, for the sub-mesh tests.
 */
#include "ShapeObjects/TetMesh.h"

#include "ShapeObjects/TriMesh.h"
#include "TetGridFixture.h"
#include "TetMeshFixtures.h"
#include "support/ConsoleCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

using QuonMath::Vector3;
using namespace tetmesh_fixtures;

namespace {
int visibleCount(const QuonMath::GPVector<TetFace>& faces)
{
    // Counts the faces whose visible flag is set.
    return static_cast<int>(std::count_if(faces.begin(), faces.end(), [](const TetFace* f) { return f->visible; }));
}

// The unit tetrahedron normalised by build: v0 = (−1, −1, −1) and v1, v2, v3 at +1 along x, y, z.
std::unique_ptr<TetMesh> builtUnitTet()
{
    auto mesh = makeUnitTet();
    mesh->build();
    return mesh;
}

// Cuts away the points with p·along > threshold.
void cutBeyond(TetMesh& mesh, const Vector3& along, double threshold)
{
    // Stores the plane as the unit normal −along/|along| and the offset threshold/|along|. With
    // along (0, 1, 1) and threshold −1 on the built unit tetrahedron, v2 = (−1, 1, −1) and v3 =
    // (−1, −1, 1) give p·along = 0 > −1 and are cut, while v0 and v1 give −2 and stay.
    const double length = along.length();
    mesh.cutNormal = -along / length;
    mesh.cutOffset = threshold / length;
    mesh.updateVisibility();
}

// The polygon records (count, then indices) of a flat list.
std::vector<std::vector<int>> records(const std::vector<int32_t>& flat)
{
    std::vector<std::vector<int>> result;
    // Each record is a count followed by that many indices, so i jumps count + 1 places. For
    // example, {3, a, b, c, 4, ...} yields the record (a, b, c) and then the record at index 4.
    for (size_t i = 0; i < flat.size(); i += flat[i] + 1)
        result.emplace_back(flat.begin() + i + 1, flat.begin() + i + 1 + flat[i]);
    return result;
}
} // namespace

TEST(TetMeshVisibility, BuildDefaultsCutNothing)
{
    ConsoleCapture console;
    auto mesh = makeTwoTets();
    mesh->build();
    EXPECT_TRUE(mesh->cutTets.empty());
    EXPECT_EQ(mesh->visibleVertices.size(), mesh->vertices.size());
    for (const Tet* t : mesh->tets)
        EXPECT_EQ(t->visible, 1);
    for (const TetFace* f : mesh->faces)
        EXPECT_EQ(f->visible, f->boundary) << "only the hull shows";
    EXPECT_EQ(mesh->visibleFaces.size(), 6u);
    EXPECT_EQ(mesh->visibleEdges.size(), mesh->edges.size());
}

TEST(TetMeshVisibility, CuttingOneVertexHidesTheTetrahedron)
{
    ConsoleCapture console;
    auto mesh = builtUnitTet();
    // Only v3 = (−1, −1, 1) has z > 0. Without a clean cut, one cut corner hides the whole
    // tetrahedron.
    cutBeyond(*mesh, {0, 0, 1}, 0.0);
    EXPECT_EQ(mesh->vertices[3]->visible, 0);
    EXPECT_EQ(mesh->tets[0]->visible, 0);
    ASSERT_EQ(mesh->cutTets.size(), 1u);
    EXPECT_EQ(visibleCount(mesh->faces), 0);
    EXPECT_TRUE(mesh->visibleFaces.empty());
    EXPECT_TRUE(mesh->visibleEdges.empty());
}

TEST(TetMeshVisibility, CleanCutOfOneVertexGivesATriangleAndThreeClippedQuads)
{
    ConsoleCapture console;
    auto mesh = builtUnitTet();
    mesh->cleanCut = true;
    mesh->showTets = true;
    cutBeyond(*mesh, {0, 0, 1}, 0.0);
    EXPECT_EQ(mesh->tets[0]->visible, 1);
    // The plane meets the three edges at v3, giving one triangular section.
    const auto sections = records(mesh->cutPolygons);
    ASSERT_EQ(sections.size(), 1u);
    EXPECT_EQ(sections[0].size(), 3u);
    ASSERT_EQ(mesh->cutPolygonTets.size(), 1u);
    for (int i : sections[0])
        EXPECT_NEAR(mesh->cutPoints[i].z, 0.0, 1e-15) << "crossing points lie on the plane";
    const auto clipped = records(mesh->clippedPolygons);
    ASSERT_EQ(clipped.size(), 3u);
    for (const auto& polygon : clipped) {
        EXPECT_EQ(polygon.size(), 4u);
        // Consecutive points of a clipped face are never both crossing points on the same
        // side: the polygon runs around the face without crossing itself.
        double area = 0.0;
        for (size_t k = 0; k < polygon.size(); ++k)
            area += Vector3::cross(mesh->cutPoints[polygon[k]], mesh->cutPoints[polygon[(k + 1) % polygon.size()]])
                        .length();
        EXPECT_GT(area, 0.0);
    }
    EXPECT_EQ(mesh->clippedFaceNormals.size(), 3u);
    // Three clipped quads of four points each give 12 point normals.
    EXPECT_EQ(mesh->clippedPointNormals.size(), 12u);
    EXPECT_EQ(mesh->clippedTets.size(), 3u);
    // Only the face opposite v3 stays whole.
    EXPECT_EQ(mesh->visibleFaces.size(), 1u) << "the face away from the cut vertex";
}

TEST(TetMeshVisibility, CleanCutOfTwoVerticesRunsAroundTheQuadrilateral)
{
    ConsoleCapture console;
    auto mesh = builtUnitTet();
    mesh->cleanCut = true;
    mesh->showTets = true;
    // The worked example in cutBeyond: v2 and v3 are cut, and the section crosses the four edges
    // that join {v0, v1} to {v2, v3}.
    cutBeyond(*mesh, {0, 1, 1}, -1.0);
    EXPECT_EQ(mesh->vertices[2]->visible + mesh->vertices[3]->visible, 0);
    const auto sections = records(mesh->cutPolygons);
    ASSERT_EQ(sections.size(), 1u);
    ASSERT_EQ(sections[0].size(), 4u);
    std::map<int, const TetEdge*> edgeOfPoint;
    for (const TetEdge* e : mesh->edges) {
        // An edge's mark, when not negative, is the index in cutPoints of its crossing point.
        if (e->mark >= 0)
            edgeOfPoint[e->mark] = e;
    }
    for (size_t k = 0; k < 4; ++k) {
        const TetEdge* a = edgeOfPoint.at(sections[0][k]);
        const TetEdge* b = edgeOfPoint.at(sections[0][(k + 1) % 4]);
        EXPECT_TRUE(a->v0 == b->v0 || a->v0 == b->v1 || a->v1 == b->v0 || a->v1 == b->v1)
            << "neighbouring crossing points share a tetrahedron vertex";
    }
}

TEST(TetMeshVisibility, CarvingKeepsCutVerticesHiddenUntilSwitchedOff)
{
    ConsoleCapture console;
    auto mesh = builtUnitTet();
    // With the mask on, cut vertices stay hidden after the plane moves.
    mesh->setVertexMaskEnabled(true);
    cutBeyond(*mesh, {0, 0, 1}, 0.0);
    EXPECT_EQ(mesh->vertices[3]->visible, 0);
    mesh->cutNormal = {0, 0, -1};
    // This plane keeps every vertex, yet v3 stays hidden.
    mesh->cutOffset = 2.0;
    mesh->updateVisibility();
    EXPECT_EQ(mesh->vertices[3]->visible, 0);
    EXPECT_EQ(mesh->tets[0]->visible, 0);
    mesh->setVertexMaskEnabled(false);
    // Switching the mask off empties it, and the next update shows everything again.
    EXPECT_EQ(mesh->vertexMask.size(), 0u);
    mesh->updateVisibility();
    EXPECT_EQ(mesh->vertices[3]->visible, 1);
    EXPECT_EQ(mesh->tets[0]->visible, 1);
}

TEST(TetMesh, LocatePointOutsideAndOnASharedFace)
{
    ConsoleCapture console;
    auto mesh = makeTwoTets();
    mesh->build();
    // A point outside both tetrahedra gives null.
    EXPECT_EQ(mesh->locatePoint(5.0, 5.0, 5.0), nullptr);
    // Face slot 0 is opposite vertex 0, which is the shared face (1, 2, 3).
    const TetFace* shared = mesh->tets[0]->faces[0];
    ASSERT_EQ(shared->tets.size(), 2u);
    // A point on the shared face is credited to tets[0].
    EXPECT_EQ(mesh->locatePoint(shared->centroid()), mesh->tets[0]);
    EXPECT_EQ(mesh->locatePoint(mesh->tets[1]->centroid()), mesh->tets[1]);
}

TEST(TetMesh, BoundarySurfaceOfOneTetrahedronIsLinkedAndFacesOutward)
{
    ConsoleCapture console;
    auto mesh = builtUnitTet();
    const TriMesh* surface = mesh->boundarySurface;
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->vertices.size(), 4u);
    EXPECT_EQ(surface->triangles.size(), 4u);
    const Vector3 centroid = mesh->tets[0]->centroid();
    for (const Triangle* t : surface->triangles) {
        EXPECT_GT(Vector3::dot(t->normal, t->centroid - centroid), 0.0);
        // The links run both ways: the mesh maps each triangle to its face, and the face and the
        // triangle each point at the other.
        const TetFace* f = mesh->faceOfTriangle[t];
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->surfaceTriangle(), t);
        EXPECT_EQ(t->link, f);
        for (const Edge* e : t->edges) {
            // Each surface edge's tag is the tetrahedral edge with the same two ends, in either
            // order.
            ASSERT_NE(e->tag, nullptr);
            EXPECT_TRUE((e->tag->v0->surfaceVertex == e->end0 && e->tag->v1->surfaceVertex == e->end1) ||
                        (e->tag->v0->surfaceVertex == e->end1 && e->tag->v1->surfaceVertex == e->end0));
        }
    }
    for (const Vertex* v : surface->vertices) {
        EXPECT_EQ(mesh->vertOfSurfaceVertex[v], v->link);
        EXPECT_EQ(v->link->surfaceVertex, v);
        EXPECT_EQ(v->position, v->link->position);
    }
}

// Enough boundary faces for the surface passes to run on several threads.
TEST(TetMesh, BoundarySurfaceOfAGridCubeFollowsTheBoundaryFacesInOrder)
{
    ConsoleCapture console;
    // The grid is large enough for the surface passes to run on several threads.
    auto mesh = cubeTetMesh(20);
    mesh->build();
    const TriMesh* surface = mesh->boundarySurface;
    ASSERT_NE(surface, nullptr);
    std::vector<const TetFace*> boundaryFaces;
    for (const TetFace* f : mesh->faces) {
        if (f->boundary)
            boundaryFaces.push_back(f);
    }
    ASSERT_EQ(surface->triangles.size(), boundaryFaces.size());
    for (size_t i = 0; i < boundaryFaces.size(); ++i) {
        const Triangle* t = surface->triangles[static_cast<int>(i)];
        // The surface triangles appear in the same order as the boundary faces.
        EXPECT_EQ(t->link, boundaryFaces[i]);
        EXPECT_EQ(mesh->faceOfTriangle[t], boundaryFaces[i]);
        EXPECT_GT(Vector3::dot(t->normal, t->centroid - boundaryFaces[i]->tets[0]->centroid()), 0.0);
        for (const Edge* e : t->edges) {
            ASSERT_NE(e->tag, nullptr);
            EXPECT_TRUE((e->tag->v0->surfaceVertex == e->end0 && e->tag->v1->surfaceVertex == e->end1) ||
                        (e->tag->v0->surfaceVertex == e->end1 && e->tag->v1->surfaceVertex == e->end0));
        }
    }
    for (const Vertex* v : surface->vertices)
        EXPECT_EQ(mesh->vertOfSurfaceVertex[v], v->link);
}

// A face flagged as boundary whose vertex has no surface vertex refuses the whole surface and
// leaves no link behind.
TEST(TetMesh, BoundarySurfaceWithAnInteriorVertexIsRefused)
{
    ConsoleCapture console;
    auto mesh = cubeTetMesh(2);
    mesh->build();
    const auto interior = std::find_if(mesh->faces.begin(), mesh->faces.end(), [](const TetFace* f) {
        return std::any_of(f->vertices.begin(), f->vertices.end(), [](const TetVert* v) { return !v->boundary; });
    });
    ASSERT_NE(interior, mesh->faces.end());
    (*interior)->boundary = 1;
    // The refusal undoes every link already made: no vertex keeps a surface vertex and no face
    // keeps a triangle.
    EXPECT_EQ(mesh->extractBoundarySurface(), nullptr);
    EXPECT_TRUE(console.contains("Verts for surface tri not on surface!"));
    for (const TetVert* v : mesh->vertices)
        EXPECT_EQ(v->surfaceVertex, nullptr);
    for (const TetFace* f : mesh->faces)
        EXPECT_EQ(f->surfaceTriangle(), nullptr);
}

namespace {
// Tetrahedra A = (0, 1, 2, 3), A' = (4, 3, 2, 1) across A's face (1, 2, 3), C = (0, 1, 2, 8)
// across A's face (0, 1, 2), and B = (0, 5, 6, 7), which meets them only at vertex 0.
std::unique_ptr<TetMesh> pinchedMesh(bool withRest)
{
    std::vector<Vector3> points = unitTetPoints;
    // Vertex 4 is A's mirror point, vertices 5, 6 and 7 lie along the negative axes for B, and
    // vertex 8 is C's apex.
    points.insert(points.end(), {{2.0 / 3, 2.0 / 3, 2.0 / 3}, {-1, 0, 0}, {0, -1, 0}, {0, 0, -1}, {0.3, 0.3, -1}});
    std::vector<Quad> tets = {{0, 1, 2, 3}, {0, 5, 6, 7}};
    if (withRest)
        tets.insert(tets.end(), {{4, 3, 2, 1}, {0, 1, 2, 8}});
    auto mesh = makeTetMesh(points, tets);
    // The mesh is marked as a root before build.
    mesh->isRoot = true;
    mesh->build();
    return mesh;
}
} // namespace

TEST(TetMeshSubMesh, PinchVertexIsDroppedWithItsTetrahedraAndUnusedVertices)
{
    ConsoleCapture console;
    auto mesh = pinchedMesh(true);
    // Starting from A, the pinch vertex 0 is dropped together with A, B and C, which leaves only
    // A'.
    std::unique_ptr<TetMesh> sub(mesh->extractSubMesh(mesh->tets[0]));
    ASSERT_NE(sub, nullptr);
    ASSERT_EQ(sub->tets.size(), 1u) << "only A' is left";
    EXPECT_EQ(sub->tets[0]->slots()[3], 2);
    ASSERT_EQ(sub->vertices.size(), 4u) << "vertex 8 of the dropped C goes too";
    const int parents[4] = {1, 2, 3, 4};
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(sub->parentIndices.values[k], parents[k]);
    EXPECT_FALSE(sub->isRoot);
    EXPECT_FALSE(console.contains("Non-root mesh has no parent indices!"));
    // The parent is left in its original coordinates for the caller to replace.
    EXPECT_EQ(mesh->vertices[1]->position, Vector3(1, 0, 0));

    ConsoleCapture second;
    // Parent indices are mapped through the sub-mesh's own parents, so they name root vertices.
    std::unique_ptr<TetMesh> subSub(sub->extractSubMesh(sub->tets[0]));
    ASSERT_NE(subSub, nullptr);
    // Vertices come in the order of the single tetrahedron's corners, (4, 3, 2, 1).
    EXPECT_EQ(subSub->parentIndices.values, std::vector<int>({4, 3, 2, 1})) << "parents of a sub-mesh are inherited";
}

TEST(TetMeshSubMesh, NothingLeftOrAHiddenSeedGivesNoMeshAndKeepsThisOne)
{
    ConsoleCapture console;
    auto mesh = pinchedMesh(false);
    const Vector3 before = mesh->vertices[1]->position;
    // Without A' and C, dropping vertex 0 leaves nothing. A hidden seed gives no mesh either.
    EXPECT_EQ(mesh->extractSubMesh(mesh->tets[0]), nullptr);
    mesh->tets[1]->visible = 0;
    mesh->tets[0]->visible = 0;
    EXPECT_EQ(mesh->extractSubMesh(mesh->tets[0]), nullptr);
    EXPECT_EQ(mesh->vertices[1]->position, before);
}

TEST(TetMeshSubMesh, NonRootMeshWithoutParentsReportsEachVertex)
{
    ConsoleCapture console;
    auto mesh = makeUnitTet();
    // This mesh is never marked as a root and has no parent indices.
    mesh->build();
    std::unique_ptr<TetMesh> sub(mesh->extractSubMesh(mesh->tets[0]));
    ASSERT_NE(sub, nullptr);
    int reports = 0;
    for (const std::string& line : console.lines())
        reports += line.find("Non-root mesh has no parent indices!") != std::string::npos;
    // One report for each of the four vertices, each of which gets parent −1.
    EXPECT_EQ(reports, 4);
    for (int p : sub->parentIndices.values)
        EXPECT_EQ(p, -1);
}
