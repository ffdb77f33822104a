/*
 * Tests for building tetrahedral meshes and making them from surfaces: connectivity counts and
 * face order after build, normalisation into the unit box and back, tetrahedralising closed
 * surfaces through TetGen, refusing surfaces it cannot take, merging coincident points, obeying a
 * work status's stop request, and refusing files that enclose no volume. Meshes come either from
 * the fixtures, which must be built before edges, faces or normals are read, or from the
 * TetMesh(0.01, surface) constructor and the file loaders, which build themselves. Each test
 * captures the console with ConsoleCapture and checks the progress, statistics and error lines as
 * well as the mesh. The helpers compute signed volumes, the Euler characteristic and the outward
 * direction of boundary normals.
 */
#include "ShapeObjects/TetMesh.h"

#include "ShapeObjects/TetGenAdapter.h"
#include "ShapeObjects/TriMesh.h"
#include "TetMeshFixtures.h"
#include "TriMeshFixtures.h"
#include "support/ConsoleCapture.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using QuonMath::Vector3;
using namespace tetmesh_fixtures;

namespace {
// Coordinates pass through a few additions and one division by the radius.
constexpr double positionTolerance = 1e-12;

// One sixth of the scalar triple product of the edges leaving vertex 0. For the unit tetrahedron
// the edges are x, y and z, with x·(y×z) = 1, which gives 1/6. The sign follows the corner order.
double signedVolume(const Tet* t)
{
    const Vector3& p0 = t->vertices[0]->position;
    return Vector3::dot(t->vertices[1]->position - p0,
                        Vector3::cross(t->vertices[2]->position - p0, t->vertices[3]->position - p0)) /
           6.0;
}

// V − E + F − T. It is 1 for any of the meshes here: one tetrahedron gives 4 − 6 + 4 − 1, and two
// sharing a face give 5 − 9 + 7 − 2.
int eulerCharacteristic(const TetMesh& m)
{
    return static_cast<int>(m.vertices.size()) - static_cast<int>(m.edges.size()) + static_cast<int>(m.faces.size()) -
           static_cast<int>(m.tets.size());
}

// A boundary face's normal points outward when it points away from the one tetrahedron behind it,
// so its dot product with the vector from the face centroid to that tetrahedron's centroid must be
// negative.
void expectOutwardBoundaryNormals(const TetMesh& m)
{
    for (const TetFace* f : m.faces) {
        // Faces shared by two tetrahedra have no outside, so only faces with a single tetrahedron
        // are checked.
        if (f->tets.size() != 1)
            continue;
        EXPECT_EQ(f->boundary, 1);
        EXPECT_NEAR(f->normal.length(), 1.0, 1e-12);
        EXPECT_LT(Vector3::dot(f->normal, f->tets[0]->centroid() - f->centroid()), 0.0) << "face " << f->index;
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
    // 4 − 6 + 4 − 1 = 1, which build also prints.
    EXPECT_EQ(eulerCharacteristic(*mesh), 1);
    EXPECT_TRUE(console.contains("Euler Characteristic = 1"));
    EXPECT_TRUE(console.contains("TetMesh created:"));
    for (const char* phase : {"connecting... ", "computing normals... ", "determining visibility... "})
        EXPECT_TRUE(console.contains(phase)) << phase;
    expectOutwardBoundaryNormals(*mesh);
    // The boundary distances are made when asked for, not by the build.
    for (const TetVert* v : mesh->vertices)
        EXPECT_EQ(v->boundaryDistance, -1.0f);
    // Every vertex of a lone tetrahedron is on the boundary, so every distance comes out 0.
    mesh->computeBoundaryDistance();
    for (const TetVert* v : mesh->vertices) {
        EXPECT_EQ(v->boundary, 1);
        // Each corner is joined to the other three.
        EXPECT_EQ(v->neighbors.size(), 3u);
        EXPECT_FLOAT_EQ(v->boundaryDistance, 0.0f);
    }
    const Tet* t = mesh->tets[0];
    // Face slot i is the face opposite corner slot i.
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(t->faces[i]->contains(t->vertices[i])) << "face " << i << " is opposite vertex " << i;
    const TetVert* v = t->vertices[0];
    // A vertex's edges and neighbours are parallel lists: neighbours[i] is the far end of
    // edges[i].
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
    // Pointers to vertices 1, 2 and 3 in the first tetrahedron's order. The second tetrahedron
    // lists the same face as (3, 2, 1).
    const TetVert* first[3] = {mesh->vertices[1], mesh->vertices[2], mesh->vertices[3]};
    mesh->build();
    EXPECT_EQ(mesh->vertices.size(), 5u);
    // The new vertex 4 adds three edges to the six, and three faces to the four.
    EXPECT_EQ(mesh->edges.size(), 9u);
    EXPECT_EQ(mesh->faces.size(), 7u);
    EXPECT_EQ(mesh->tets.size(), 2u);
    EXPECT_EQ(eulerCharacteristic(*mesh), 1);
    const auto shared =
        std::find_if(mesh->faces.begin(), mesh->faces.end(), [](const TetFace* f) { return f->tets.size() == 2; });
    ASSERT_NE(shared, mesh->faces.end());
    const TetFace* f = *shared;
    EXPECT_EQ(f->boundary, 0);
    // The opposite vertices follow the order of the face's tetrahedra: vertex 0 of the first, then
    // vertex 4 of the second.
    EXPECT_EQ(f->oppositeVertices().size(), 2u);
    EXPECT_EQ(f->oppositeVertices()[0], mesh->vertices[0]);
    EXPECT_EQ(f->oppositeVertices()[1], mesh->vertices[4]);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(f->vertices[k], first[k]);
    // Seven faces minus the shared one.
    EXPECT_EQ(std::count_if(mesh->faces.begin(), mesh->faces.end(), [](const TetFace* g) { return g->boundary; }), 6);
    expectOutwardBoundaryNormals(*mesh);
    EXPECT_FALSE(console.contains("ERROR"));
}

// The bounding box runs over x 2..6, y 3..5 and z 4..5. Its middle, (4, 4, 4.5), becomes the
// centre, and half the widest side (4 / 2 = 2) becomes the radius. So x = 2 maps to (2 − 4) / 2 =
// −1 and x = 6 maps to 1.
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
    // denormalize followed by normalize must give back the built positions to within rounding.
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
    // The enclosed volume is the sum of the signed volumes of the tetrahedra spanned by the origin
    // and each triangle. Taking the absolute value makes the result independent of the winding.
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
        // No tetrahedron is degenerate.
        EXPECT_GT(std::abs(signedVolume(t)), 0.0);
        volume += std::abs(signedVolume(t));
    }
    // The mesh is normalised by its own radius; TetGen keeps the surface vertices exactly.
    const double scale = mesh.radius * mesh.radius * mesh.radius * surface->radius * surface->radius * surface->radius;
    // The tolerance is relative: 1e-9 of the enclosed volume.
    EXPECT_NEAR(volume * scale, enclosed, 1e-9 * enclosed);
    expectOutwardBoundaryNormals(mesh);
    ASSERT_NE(mesh.boundarySurface, nullptr);
    // The boundary keeps exactly the input's triangle count, so the surface triangles were not
    // split.
    EXPECT_EQ(mesh.boundarySurface->triangles.size(), surface->triangles.size());
    EXPECT_FALSE(console.contains("ERROR"));
    // TetGen runs quiet; its statistics are this one line.
    const std::vector<std::string> lines = console.lines();
    // Exactly one line starts with the TetGen prefix.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) { return line.rfind("TetGen: ", 0) == 0; }),
              1);
    EXPECT_TRUE(console.contains("TetGen: " + std::to_string(mesh.vertices.size()) + " points, " +
                                 std::to_string(mesh.tets.size()) + " tetrahedra in "))
        << console.text();
}

TEST(TetMesh, OpenSurfaceIsRefusedAndLeavesAnInvalidEmptyMesh)
{
    ConsoleCapture console;
    auto surface = trimesh_fixtures::makeIcosphere(1);
    // removeAt hands back the removed triangle, which is deleted here. build runs afterwards, so
    // the connectivity sees the hole.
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

// Two regular tetrahedra, the second shifted by `offset` (and its vertices listed after the
// first's): each closed on its own.
std::unique_ptr<TriMesh> twoTetrahedra(const Vector3& offset)
{
    // The corners of a regular tetrahedron inscribed in the cube [−1, 1]³. Each face triple below
    // is wound the same way in both copies.
    const std::vector<Vector3> corners = {{1, 1, 1}, {1, -1, -1}, {-1, 1, -1}, {-1, -1, 1}};
    std::vector<Vector3> points = corners;
    for (const Vector3& c : corners)
        points.push_back(c + offset);
    std::vector<trimesh_fixtures::Triple> faces;
    // k shifts the indices onto the second copy's vertices 4..7.
    for (int k : {0, 4})
        for (const trimesh_fixtures::Triple& f :
             std::vector<trimesh_fixtures::Triple>{{0, 1, 2}, {0, 3, 1}, {0, 2, 3}, {1, 3, 2}})
            faces.push_back({f[0] + k, f[1] + k, f[2] + k});
    return trimesh_fixtures::makeMesh(points, faces);
}

TEST(TetMesh, SurfacesTetGenCannotTakeAreRefusedWithOneReason)
{
    const struct {
        const char* what;
        std::function<std::unique_ptr<TriMesh>()> surface;
        const char* reason;
    } cases[] = {
        {"no triangles (a point cloud)",
         [] {
             // The expected message counts 0 points although five positions are given, so the
             // count reported is not the number of raw positions.
             return trimesh_fixtures::makeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}}, {});
         },
         "Error: couldn't tetrahedralize: the surface has 0 points and 0 triangles"},
        {"a triangle glued back to back",
         [] {
             // The same three points wound both ways: every side has a neighbour, yet nothing is
             // enclosed.
             return trimesh_fixtures::makeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}, {0, 2, 1}});
         },
         "Error: couldn't tetrahedralize: the surface has 3 points and 2 triangles"},
        {"two tetrahedra passing through each other",
         [] {
             // An offset much smaller than the tetrahedron's size, so the two overlap.
             return twoTetrahedra({0.5, 0.25, 0.125});
         },
         "Error: couldn't tetrahedralize: the surface intersects itself"},
    };
    for (const auto& c : cases) {
        ConsoleCapture console;
        auto surface = c.surface();
        surface->build(false);
        TetMesh mesh(0.01, surface.get());
        EXPECT_FALSE(mesh.isValid()) << c.what;
        EXPECT_TRUE(console.contains(c.reason)) << c.what << "\n" << console.text();
        const std::string text = console.text();
        // The first and last occurrences coincide, so together with the check above the phrase
        // appears exactly once.
        EXPECT_EQ(text.find("couldn't tetrahedralize"), text.rfind("couldn't tetrahedralize")) << c.what;
        EXPECT_EQ(mesh.tets.size(), 0u) << c.what;
    }
}

TEST(TetMesh, ExactlyCoincidentVerticesAreMergedAndReported)
{
    // The second tetrahedron's corner 3 lies on the first's corner 0: once merged, the two
    // touch in that point, which the self-intersection test refuses before TetGen sees it.
    ConsoleCapture console;
    // Corner 3 of the second copy is (−1, −1, 1) + (2, 2, 0) = (1, 1, 1), which is corner 0 of the
    // first.
    auto surface = twoTetrahedra({2, 2, 0});
    surface->build(false);
    TetMesh mesh(0.01, surface.get());
    EXPECT_FALSE(mesh.isValid());
    const std::vector<std::string> lines = console.lines();
    const auto merged = std::find(lines.begin(), lines.end(), "Merged 1 coincident vertices before tetrahedralising");
    ASSERT_NE(merged, lines.end()) << console.text();
    // This guards merged[1], which is read on the next line.
    ASSERT_NE(merged + 1, lines.end());
    // The intersection refusal must be the very next line after the merge report.
    EXPECT_EQ(merged[1], "Error: couldn't tetrahedralize: the surface intersects itself");
}

// The unit cube whose faces carry their own copies of their corners (two triangles each, wound
// outwards), as many exporters write it; the faces of `missing` are left out.
std::unique_ptr<TriMesh> cubeOfSeparateFaces(int missing)
{
    // The bits of a corner index give its coordinates: bit 0 is x, bit 1 is y, bit 2 is z. Face 0
    // is z = 0, face 1 is z = 1 and face 2 is y = 0.
    const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    std::vector<Vector3> points;
    std::vector<trimesh_fixtures::Triple> triangles;
    // Starting at `missing` drops the first faces. Each kept face adds four fresh points, so the
    // full cube has 24 points that merge into 8, which is 16 merges.
    for (int f = missing; f < 6; ++f) {
        const int first = static_cast<int>(points.size());
        for (int corner : faces[f])
            points.push_back(Vector3(corner & 1, (corner >> 1) & 1, corner >> 2));
        // Each quad is split along its first-to-third-corner diagonal.
        triangles.push_back({first, first + 1, first + 2});
        triangles.push_back({first, first + 2, first + 3});
    }
    return trimesh_fixtures::makeMesh(points, triangles);
}

TEST(TetMesh, ClosednessIsCheckedOnTheMergedSurface)
{
    const struct {
        int missingFaces;
        const char* merged;
        const char* reason;
    } cases[] = {
        {0, "Merged 16 coincident vertices before tetrahedralising", nullptr},
        {1, "Merged 12 coincident vertices before tetrahedralising",
         "Error: couldn't tetrahedralize: the surface is not closed (4 triangle sides have no neighbour)"},
        {3, "Merged 4 coincident vertices before tetrahedralising",
         "Error: couldn't tetrahedralize: the surface is not closed (8 triangle sides have no neighbour)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.missingFaces);
        ConsoleCapture console;
        auto surface = cubeOfSeparateFaces(c.missingFaces);
        surface->build(false);
        TetMesh mesh(0.01, surface.get());
        const std::vector<std::string> lines = console.lines();
        EXPECT_NE(std::find(lines.begin(), lines.end(), c.merged), lines.end()) << console.text();
        if (c.reason) {
            EXPECT_FALSE(mesh.isValid());
            EXPECT_NE(std::find(lines.begin(), lines.end(), c.reason), lines.end()) << console.text();
        } else {
            ASSERT_TRUE(mesh.isValid()) << console.text();
            EXPECT_EQ(mesh.vertices.size(), 8u);
            EXPECT_EQ(mesh.boundarySurface->triangles.size(), 12u);
        }
    }
}

// On failure the adapter returns false, fills error and leaves `out` as it was. The one seeded
// position shows it was not touched.
TEST(TetGenAdapter, ACrashOfTetGenIsReportedAndTheCallerGoesOn)
{
    // TetGen dereferences nothing it checked on an empty point set and crashes.
    MeshArrays nothing;
    MeshArrays out;
    out.positions = {{1, 2, 3}};
    std::string error;
    EXPECT_FALSE(tetgenTetrahedralize(nothing, out, error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(out.positions.size(), 1u);
    // The same process tetrahedralises a good surface afterwards.
    auto surface = trimesh_fixtures::makeTetrahedron(true);
    MeshArrays tetrahedron;
    tetrahedron.positions = {{1, 1, 1}, {1, -1, -1}, {-1, 1, -1}, {-1, -1, 1}};
    tetrahedron.triangles = {{0, 1, 2}, {0, 3, 1}, {0, 2, 3}, {1, 3, 2}};
    // The same process can still use the adapter after the failure.
    ASSERT_TRUE(tetgenTetrahedralize(tetrahedron, out, error)) << error;
    EXPECT_EQ(out.positions.size(), 4u);
    EXPECT_EQ(out.tets.size(), 1u);
}

TEST(TetGenAdapter, TheCheckBesideTetGenDecidesAndLeavesNoChildBehind)
{
    MeshArrays tetrahedron;
    tetrahedron.positions = {{1, 1, 1}, {1, -1, -1}, {-1, 1, -1}, {-1, -1, 1}};
    tetrahedron.triangles = {{0, 1, 2}, {0, 3, 1}, {0, 2, 3}, {1, 3, 2}};
    const MeshArrays nothing;
    const auto refuse = [](std::string& why) {
        why = "refused beside TetGen";
        return false;
    };
    const auto pass = [](std::string&) { return true; };
    const struct {
        const char* what;
        // A reference to the local surfaces declared above, which outlive the loop.
        const MeshArrays& surface;
        std::function<bool(std::string&)> check;
        bool stop;
        bool made;
        const char* error;
    } cases[] = {
        {"a passing check keeps TetGen's result", tetrahedron, pass, false, true, ""},
        {"a refusing check stops a TetGen that would succeed", tetrahedron, refuse, false, false,
         "refused beside TetGen"},
        // The empty point set crashes TetGen: the check's refusal is still the reason given.
        {"a refusing check outranks TetGen's crash", nothing, refuse, false, false, "refused beside TetGen"},
        // The user's Cancel: TetGen's process is ended, whatever it would have answered.
        {"a requested stop ends TetGen", tetrahedron, pass, true, false, "stopped"},
    };
    for (const auto& c : cases) {
        MeshArrays out;
        // The seeded position shows whether a failed call left the output untouched.
        out.positions = {{7, 8, 9}};
        std::string error;
        QuonMath::WorkStatus status;
        // The stop is requested before the call begins.
        if (c.stop)
            status.requestStop();
        EXPECT_EQ(tetgenTetrahedralize(c.surface, out, error, c.check, &status), c.made) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
        EXPECT_EQ(out.positions.size(), c.made ? 4u : 1u) << c.what;
        EXPECT_EQ(out.tets.size(), c.made ? 1u : 0u) << c.what;
        // The stopped child was waited for: no child of this process is left.
        EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1) << c.what;
        EXPECT_EQ(errno, ECHILD) << c.what;
    }
}

TEST(TetMesh, RetetrahedralisingABuiltMeshKeepsItsShape)
{
    ConsoleCapture console;
    auto surface = trimesh_fixtures::makeIcosphere(1);
    surface->build(false);
    TetMesh first(0.01, surface.get());
    first.isRoot = true;
    ASSERT_TRUE(first.isValid());
    // The second mesh is made from the first mesh's boundary surface and inherits isRoot.
    std::unique_ptr<TetMesh> second(tetrahedralizeSurface(&first, 0.0001));
    ASSERT_TRUE(second->isValid());
    EXPECT_TRUE(second->isRoot);
    // The boundary surface is in the first mesh's normalised coordinates, scale 1.
    EXPECT_NEAR(second->radius, 1.0, 1e-12);
    EXPECT_NEAR(second->center.length(), 0.0, 1e-12);
    EXPECT_EQ(second->boundarySurface->vertices.size(), first.boundarySurface->vertices.size());
}

// The work of File > Open and "Tetrahedralize" on a worker thread: it names its stages for the
// progress dialog, and a stop requested through its status (Cancel) makes no mesh and no error line.
TEST(TetMesh, MeshesMadeUnderAWorkStatusFollowItsStopRequest)
{
    TempFolder folder;
    // An OFF file holding the regular tetrahedron's four corners and its four outward faces.
    const std::string surfacePath = folder.write("tetrahedron.off", "OFF\n4 4 0\n1 1 1\n1 -1 -1\n-1 1 -1\n-1 -1 1\n"
                                                                    "3 0 1 2\n3 0 3 1\n3 0 2 3\n3 1 3 2\n");
    // `t` lines index the `v` lines from 1.
    const std::string meshPath = folder.write("tetrahedron.tetobj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\nt 1 2 3 4\n");
    const struct {
        const char* what;
        std::function<bool(QuonMath::WorkStatus&)> make;
    } makers[] = {
        {"surface file",
         [&](QuonMath::WorkStatus& status) {
             const std::unique_ptr<TetMesh> mesh = tetrahedralizeSurfaceFile(surfacePath.c_str(), 0.01, &status);
             EXPECT_TRUE(!mesh || (mesh->isRoot && mesh->tets.size() == 1 && mesh->boundarySurface));
             return mesh != nullptr;
         }},
        {"tetrahedral mesh file",
         [&](QuonMath::WorkStatus& status) {
             const TetMesh mesh(meshPath.c_str(), &status);
             return mesh.isValid();
         }},
        {"tetrahedralising arrays, then building",
         [&](QuonMath::WorkStatus& status) {
             MeshArrays surface;
             surface.positions = {{1, 1, 1}, {1, -1, -1}, {-1, 1, -1}, {-1, -1, 1}};
             surface.triangles = {{0, 1, 2}, {0, 3, 1}, {0, 2, 3}, {1, 3, 2}};
             TetMesh mesh;
             const bool made = mesh.tetrahedralize(0.01, surface, 1.0, &status) && mesh.build(&status);
             // A stop before TetGen changes nothing.
             EXPECT_TRUE(made || mesh.tets.empty());
             return made;
         }},
        {"building", [](QuonMath::WorkStatus& status) { return makeUnitTet()->build(&status); }},
    };
    // Each maker runs twice, without and then with a stop requested beforehand. It must succeed
    // exactly when no stop was asked for.
    for (const auto& maker : makers) {
        for (const bool stop : {false, true}) {
            SCOPED_TRACE(std::string(maker.what) + (stop ? ", stopped" : ""));
            ConsoleCapture console;
            QuonMath::WorkStatus status;
            if (stop)
                status.requestStop();
            EXPECT_EQ(maker.make(status), !stop) << console.text();
            EXPECT_EQ(console.contains("TetMesh created:"), !stop);
            // "rror" matches both "Error" and "ERROR".
            EXPECT_FALSE(console.contains("rror")) << console.text();
            // The stage a dialog shows: the build's last, or the first where the stop was seen.
            EXPECT_STRNE(status.stage(), "");
            if (!stop) {
                EXPECT_STREQ(status.stage(), "Visibility and the boundary surface");
            }
        }
    }
}

TEST(TetMesh, UnreadableFileLeavesAnInvalidUnbuiltMesh)
{
    // Both loaders, chosen by extension, must name the missing path.
    for (const char* path : {"no/such/mesh.tetobj", "no/such/mesh.ele"}) {
        ConsoleCapture console;
        TetMesh mesh(path);
        EXPECT_FALSE(mesh.isValid()) << path;
        EXPECT_FALSE(console.contains("TetMesh created:")) << path;
        EXPECT_TRUE(console.contains("no/such/mesh")) << path;
    }
}

// A box as OBJ text: corner o and edges a, b, c, its six faces as quads, numbered after `first`
// vertices.
std::string objBox(const Vector3& o, const Vector3& a, const Vector3& b, const Vector3& c, int first)
{
    std::string text;
    char line[128];
    for (int i = 0; i < 8; ++i) {
        // The bits of i choose which of a, b and c are added to the corner o, in the same order as
        // the cube fixture.
        const Vector3 p = o + a * (i & 1) + b * ((i >> 1) & 1) + c * (i >> 2);
        // 17 significant digits let every double be read back exactly.
        std::snprintf(line, sizeof line, "v %.17g %.17g %.17g\n", p.x, p.y, p.z);
        text += line;
    }
    for (const auto& f :
         {std::array<int, 4>{1, 3, 4, 2}, {5, 6, 8, 7}, {1, 2, 6, 5}, {3, 7, 8, 4}, {1, 5, 7, 3}, {2, 4, 8, 6}}) {
        // OBJ indices start at 1. `first` moves them past the vertices of boxes written earlier.
        std::snprintf(line, sizeof line, "f %d %d %d %d\n", f[0] + first, f[1] + first, f[2] + first, f[3] + first);
        text += line;
    }
    return text;
}

// A mesh that encloses no volume is refused in one line naming the file, as the surface importer
// refuses degenerate input: a flat surface before TetGen (which crashes on the flattest), a surface
// each of whose parts is a sheet whose two sides lie on one another before it too (TetGen made a
// bent one into a sliver or two), one that TetGen fills with flat tetrahedra only after it, and a
// tetrahedral file whose every tetrahedron is flat, all relative to the mesh's size. Thin shapes
// and slivers among sound tetrahedra still load.
TEST(TetMesh, MeshesThatEncloseNoVolumeAreRefusedInOneLine)
{
    TempFolder folder;
    const Vector3 x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
    // Each box is only 1e-6 thick, along a different axis. Taken together their points are far
    // from one plane, but TetGen's tetrahedra are flat relative to the mesh.
    const std::string twoFlatBoxes = objBox({0, 0, 0}, x, y, z * 1e-6, 0) + objBox({5, 0, 0}, x * 1e-6, y, z, 8);
    // A bent quad (the reader fans it around its centre), then cut along a diagonal again: the two
    // sides lie a fraction of the bend apart, which makes the volume of a box as thin as the bend.
    const auto bentQuad = [](const std::string& bend) {
        // A single quad whose corner 3 is lifted by `bend`. The triangles appended after it cover
        // the same square again.
        return "v 0 0 0\nv 1 0 0\nv 1 1 " + bend + "\nv 0 1 0\nf 1 2 3 4\n";
    };
    const char* sheets = "the surface encloses no volume (in each of its parts the two sides lie on one another)";
    const struct {
        const char* name;
        std::string text;
        // The reason after "Cannot load the mesh <path>: ", or null when the mesh loads.
        const char* reason;
    } cases[] = {
        {"flat.obj", objBox({0, 0, 0}, x, y, z * 0.0, 0),
         "the surface encloses no volume (its points lie in one plane)"},
        {"rounded.obj", objBox({0, 0, 0}, x, y, z * 1e-8, 0),
         "the surface encloses no volume (its points lie in one plane)"},
        {"slanted.off", "OFF\n4 4 0\n0 0 0\n1 0 1\n0 1 1\n0.25 0.25 0.5\n3 0 2 1\n3 0 1 3\n3 1 2 3\n3 2 0 3\n",
         "the surface encloses no volume (its points lie in one plane)"},
        {"flat-boxes.obj", twoFlatBoxes, "the surface encloses no volume (TetGen made "},
        {"doubled.obj", bentQuad("0.0004") + "f 1 2 3\nf 1 3 4\n", sheets},
        {"doubled-turned.obj", bentQuad("0.0004") + "f 3 2 1\nf 4 3 1\n", sheets},
        {"doubled-other-diagonal.obj", bentQuad("-0.0004") + "f 2 4 1\nf 4 2 3\n", sheets},
        {"doubled-beside-a-box.obj", bentQuad("0.0004") + "f 1 2 3\nf 1 3 4\n" + objBox({3, 0, 0}, x, y, z, 4),
         nullptr},
        {"thin.obj", objBox({0, 0, 0}, x, y, z * 1e-4, 0), nullptr},
        {"flat.tetobj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\nv 0.5 0.5 0\nt 1 2 5 3\nt 2 4 3 5\n",
         "its 2 tetrahedra are all flat and enclose no volume"},
        {"rounded.tetobj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0.00000001\nt 1 2 3 4\n",
         "its 1 tetrahedra are all flat and enclose no volume"},
        {"flat.ele", "1 4 0\n0 0 1 2 3\n", "its 1 tetrahedra are all flat and enclose no volume"},
        {"sliver.tetobj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\nv 0.5 0.5 0\nt 1 2 3 4\nt 2 3 5 4\n", nullptr},
    };
    // The node file that flat.ele refers to: four points, all with z = 0, indexed from 0.
    folder.write("flat.node", "4 3 0 0\n0 0 0 0\n1 1 0 0\n2 0 1 0\n3 1 1 0\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.write(c.name, c.text);
        // Names containing .tet or .ele go to the tetrahedral loader, and the rest are
        // tetrahedralised as surfaces.
        const bool surface = std::string(c.name).find(".tet") == std::string::npos &&
                             std::string(c.name).find(".ele") == std::string::npos;
        ConsoleCapture console;
        std::unique_ptr<TetMesh> mesh =
            surface ? tetrahedralizeSurfaceFile(path.c_str(), 0.01) : std::make_unique<TetMesh>(path.c_str());
        const bool loaded = mesh && mesh->isValid();
        EXPECT_EQ(loaded, c.reason == nullptr) << console.text();
        EXPECT_EQ(console.contains("TetMesh created:"), loaded);
        if (c.reason) {
            const std::vector<std::string> lines = console.lines();
            // The refusal is matched as a prefix, so a reason such as "TetGen made " may be the
            // start of a longer message.
            const std::string refusal = "ERROR [quonError]: Cannot load the mesh " + path + ": " + c.reason;
            EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                    [&](const std::string& l) { return l.rfind(refusal, 0) == 0; }),
                      1)
                << console.text();
            EXPECT_FALSE(console.contains("couldn't tetrahedralize")) << console.text();
            // Refused before TetGen, but for what only TetGen's tetrahedra show.
            EXPECT_EQ(console.contains("TetGen:"), std::string(c.reason).find("TetGen made") != std::string::npos)
                << console.text();
            // The surface path can return no mesh at all. A mesh that does exist must be left
            // empty.
            if (mesh) {
                EXPECT_TRUE(mesh->vertices.empty() && mesh->tets.empty());
            }
        }
    }
}
