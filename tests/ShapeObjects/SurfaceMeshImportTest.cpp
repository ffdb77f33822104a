/*
 * Tests the surface-mesh import: OFF, OBJ and PLY files are read into a PolygonSoup, its polygons
 * are fanned into a TriMesh, and PolygonSoup::readTriangles reads the triangles straight from the
 * file for tetrahedralisation. Most tests write a file into a TempFolder and read it under a
 * ConsoleCapture, so the messages can be checked alongside the result. Several tests compare two
 * routes that must agree exactly: a serial and a parallel import, a fully built and a
 * geometry-free TriMesh, the soup route and readTriangles, and the file import and
 * tetrahedralising the TriMesh. The parameterised SurfaceMeshRejects suite runs each malformed
 * file in badSurfaces through readMeshFile, the soup and readTriangles, and expects one error line
 * and unchanged outputs. Direct reader calls fill GPVector lists that the test owns and must free
 * with deleteAll.
 */
#include "FileIO/MeshFileFixtures.h"
#include "ShapeObjects/MeshArraysElements.h"
#include "ShapeObjects/PolygonSoup.h"
#include "ShapeObjects/SurfaceMeshFiles.h"
#include "ShapeObjects/TetMesh.h"
#include "ShapeObjects/TriMesh.h"
#include "TriMeshFixtures.h"
#include "support/ConsoleCapture.h"
#include "support/ThreadCount.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

using QuonMath::GPVector;
using QuonMath::Vector3;

namespace {

// Two leading comment lines come before the OFF keyword; the counts line is 4 vertices, 1 face, 0
// edges, and the one face is a four-corner polygon.
const std::string quadOff = "# a unit square\n"
                            "# in the plane z = 0\n"
                            "OFF\n"
                            "4 1 0\n"
                            "0 0 0\n"
                            "1 0 0\n"
                            "1 1 0\n"
                            "0 1 0\n"
                            "4 0 1 2 3\n";

// The indices are returned in the triangle's stored order, so a comparison checks the orientation
// as well as which vertices are used.
std::vector<int> vertexIndices(const Triangle* t)
{
    return {t->vertices[0]->index, t->vertices[1]->index, t->vertices[2]->index};
}

TEST(SurfaceMesh, OffQuadBecomesAFanAroundItsCentroid)
{
    TempFolder folder;
    ConsoleCapture capture;
    // The constructor reads the file; folder.write returns the path that the file was written to.
    PolygonSoup soup(folder.write("square.off", quadOff).c_str());
    ASSERT_TRUE(soup.isLoaded()) << capture.text();
    ASSERT_EQ(soup.vertices.size(), 4u);
    ASSERT_EQ(soup.polygons.size(), 1u);
    EXPECT_EQ(soup.polygons[0]->vertices.size(), 4u);

    // The soup keeps its four corners as vertices 0 to 3 and appends the fan centre as vertex 4,
    // which gives 5 vertices and 4 triangles.
    const std::unique_ptr<TriMesh> mesh(soup.toTriMesh());
    ASSERT_TRUE(mesh);
    ASSERT_EQ(mesh->vertices.size(), 5u);
    ASSERT_EQ(mesh->triangles.size(), 4u);
    // The mesh is normalised into its bounds, which keeps the centre at the corners' mean.
    Vector3 mean;
    for (int i = 0; i < 4; ++i)
        mean += mesh->vertices[i]->position / 4.0;
    EXPECT_NEAR((mesh->vertices[4]->position - mean).length(), 0.0, 1e-12);
    // Triangle t joins corner t, the next corner (corner 3 wraps round to 0) and the centre, so
    // every triangle keeps the quad's winding.
    const std::vector<std::vector<int>> fan = {{0, 1, 4}, {1, 2, 4}, {2, 3, 4}, {3, 0, 4}};
    for (int t = 0; t < 4; ++t)
        EXPECT_EQ(vertexIndices(mesh->triangles[t]), fan[t]);
    // The name drops both the folder and the extension: "square.off" gives "square".
    EXPECT_EQ(mesh->name, "square");
    EXPECT_EQ(mesh->folder, soup.folder);
    EXPECT_EQ(mesh->path, soup.path);
}

// A triangle is kept as it is and an empty polygon makes nothing, even as the last polygon.
TEST(SurfaceMesh, TriangleNeedsNoCentreVertexAndAnEmptyPolygonNoTriangle)
{
    // Three vertices and one face; each case adds only to the header counts and the face lines
    // that follow.
    const std::string triangle = "0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n";
    const struct {
        std::string file;
        size_t triangles;
    } cases[] = {{"OFF\n3 1 0\n" + triangle, 1},
                 {"OFF\n3 2 0\n" + triangle + "0\n", 1},
                 {"OFF\n3 3 0\n" + triangle + "0\n3 2 1 0\n", 2}};
    // The second case ends on an empty polygon ("0") and still makes one triangle; the third adds
    // an empty polygon and then the reversed triangle 2 1 0, which makes a second triangle.
    for (const auto& c : cases) {
        TempFolder folder;
        ConsoleCapture capture;
        PolygonSoup soup(folder.write("tri.off", c.file).c_str());
        const std::unique_ptr<TriMesh> mesh(soup.toTriMesh());
        ASSERT_TRUE(mesh) << c.file;
        EXPECT_EQ(mesh->vertices.size(), 3u) << c.file;
        ASSERT_EQ(mesh->triangles.size(), c.triangles) << c.file;
        // Whatever follows it, the first triangle keeps its file order 0 1 2.
        EXPECT_EQ(vertexIndices(mesh->triangles[0]), (std::vector<int>{0, 1, 2})) << c.file;
    }
}

// An OFF grid of `side` × `side` cells, alternately one quad and two triangles, with a
// pentagon in the first cell: more elements than the import makes on one thread.
std::string mixedGridOff(int side)
{
    // Grid vertices are written row by row, so vertex (i, j) has index j * (side + 1) + i; z = (i
    // * j) % 7 * 0.1 makes the surface uneven.
    std::string vertices;
    std::string faces;
    int faceCount = 0;
    for (int j = 0; j <= side; ++j)
        for (int i = 0; i <= side; ++i)
            vertices += std::to_string(i) + " " + std::to_string(j) + " " + std::to_string((i * j) % 7 * 0.1) + "\n";
    // The index of the single vertex appended after the grid, which only the pentagon uses.
    const int extra = (side + 1) * (side + 1);
    vertices += "0.5 -0.5 0\n";
    for (int j = 0; j < side; ++j)
        for (int i = 0; i < side; ++i) {
            // a and b are the lower corners of cell (i, j) and c and d the upper ones, b and d one
            // step along i.
            const int a = j * (side + 1) + i, b = a + 1, c = a + side + 1, d = c + 1;
            // Appends one polygon line in OFF form (corner count, then indices) and counts it,
            // because the header needs the total.
            auto face = [&](std::vector<int> corners) {
                faces += std::to_string(corners.size());
                for (int k : corners)
                    faces += " " + std::to_string(k);
                faces += "\n";
                ++faceCount;
            };
            // Cell (0, 0) becomes the pentagon a, extra, b, d, c. Other cells with an even i + j
            // become quads, and the rest are split along a to d.
            if (i == 0 && j == 0) {
                face({a, extra, b, d, c});
            } else if ((i + j) % 2 == 0) {
                face({a, b, d, c});
            } else {
                face({a, b, d});
                face({a, d, c});
            }
        }
    // The header is put together last, once faceCount is known. For side 40 that is 1682 vertices
    // and 800 + 2 * 800 = 2400 faces.
    return "OFF\n" + std::to_string(extra + 1) + " " + std::to_string(faceCount) + " 0\n" + vertices + faces;
}

// Vertex positions and triangle corners of the file's TriMesh, with the console lines.
struct ImportResult {
    // positions holds x, y, z for each vertex in turn, and corners holds three vertex indices for
    // each triangle.
    std::vector<double> positions;
    std::vector<int> corners;
    std::vector<std::string> lines;
};

ImportResult importWithThreads(const std::string& path, int threads)
{
    // threadCount is created before the soup and lasts until the function returns, so it covers
    // both the read and the conversion.
    const ThreadCount threadCount(threads);
    ImportResult result;
    {
        ConsoleCapture console;
        const PolygonSoup soup(path.c_str());
        const std::unique_ptr<TriMesh> mesh(soup.toTriMesh());
        // The lines are taken after toTriMesh, so messages from both the read and the conversion
        // are compared.
        result.lines = console.lines();
        for (const Vertex* v : mesh->vertices)
            result.positions.insert(result.positions.end(), {v->position.x, v->position.y, v->position.z});
        for (const Triangle* t : mesh->triangles) {
            const std::vector<int> corners = vertexIndices(t);
            result.corners.insert(result.corners.end(), corners.begin(), corners.end());
        }
    }
    return result;
}

TEST(SurfaceMesh, ImportDoesNotDependOnThreadCount)
{
    TempFolder folder;
    const std::string path = folder.write("grid.off", mixedGridOff(40));
    const ImportResult serial = importWithThreads(path, 1);
    // std::max asks for at least two threads, so the second import differs from the serial one
    // even when availableThreads reports one.
    const ImportResult parallel = importWithThreads(path, std::max(availableThreads(), 2));
    // 1681 grid vertices, the pentagon's extra one and 800 quad centres.
    EXPECT_EQ(serial.positions.size(), 3u * (41 * 41 + 1 + 800));
    EXPECT_EQ(serial.positions, parallel.positions);
    EXPECT_EQ(serial.corners, parallel.corners);
    EXPECT_EQ(serial.lines, parallel.lines);
}

// A cube of quads, one of them split in two, whose corners the file lists clockwise or not: the
// conversion fans the quads and turns every triangle outward.
const std::string cubeOff = "OFF\n8 7 0\n"
                            "0 0 0\n1 0 0\n1 1 0\n0 1 0\n0 0 1\n1 0 1\n1 1 1\n0 1 1\n"
                            "4 0 1 2 3\n4 4 5 6 7\n4 0 1 5 4\n4 1 2 6 5\n4 2 3 7 6\n3 3 0 4\n3 3 4 7\n";

// The surface an import reads only for tetrahedralisation is built without curvature, frames and
// line field, and TetGen gets from it exactly what it gets from the fully built surface.
TEST(SurfaceMesh, ASurfaceForTetrahedralisationSkipsOnlyItsGeometry)
{
    TempFolder folder;
    const PolygonSoup soup(folder.write("cube.off", cubeOff).c_str());
    ConsoleCapture console;
    const std::unique_ptr<TriMesh> full(soup.toTriMesh());
    // toTriMesh(false) builds the mesh without its geometry, which geometryReady shows as 0
    // against 1 for the full build.
    const std::unique_ptr<TriMesh> plain(soup.toTriMesh(false));
    EXPECT_EQ(full->geometryReady, 1);
    EXPECT_EQ(plain->geometryReady, 0);
    const MeshArrays fullArrays = triMeshArrays(*full);
    const MeshArrays plainArrays = triMeshArrays(*plain);
    EXPECT_EQ(plainArrays.positions, fullArrays.positions);
    EXPECT_EQ(plainArrays.triangles, fullArrays.triangles);
    // The radius is compared exactly, so both builds must normalise the positions the same way.
    EXPECT_EQ(plain->radius, full->radius);
    ASSERT_EQ(plain->corners.size(), full->corners.size());
    // Corner tables are compared through the index of each corner's opposite, so the two adjacency
    // tables match one for one.
    for (unsigned i = 0; i < plain->corners.size(); ++i)
        EXPECT_EQ(plain->corners[i]->opposite->index, full->corners[i]->opposite->index) << "corner " << i;

    TetMesh fromFull, fromPlain;
    // Both surfaces go through tetrahedralize with the same 0.01 argument; any difference in the
    // output would come from the surfaces alone.
    ASSERT_TRUE(fromFull.tetrahedralize(0.01, full.get()));
    ASSERT_TRUE(fromPlain.tetrahedralize(0.01, plain.get()));
    // An empty face list, so the element arrays compare only vertices and tetrahedra.
    const GPVector<TetFace> noFaces;
    const MeshArrays a = tetElementArrays(fromFull.vertices, noFaces, fromFull.tets);
    const MeshArrays b = tetElementArrays(fromPlain.vertices, noFaces, fromPlain.tets);
    EXPECT_FALSE(a.tets.empty());
    EXPECT_EQ(b.positions, a.positions);
    EXPECT_EQ(b.tets, a.tets);
}

// An OFF file of the given positions and polygons, coordinates written to be read back exactly.
std::string offText(const std::vector<Vector3>& points, const std::vector<std::vector<int>>& polygons)
{
    // The header gives the point and polygon counts, with 0 edges.
    std::string text = "OFF\n" + std::to_string(points.size()) + " " + std::to_string(polygons.size()) + " 0\n";
    char line[96];
    for (const Vector3& p : points) {
        // %.17g prints enough significant digits for every double to read back unchanged; three
        // such numbers fit in the 96-byte buffer.
        std::snprintf(line, sizeof line, "%.17g %.17g %.17g\n", p.x, p.y, p.z);
        text += line;
    }
    for (const std::vector<int>& polygon : polygons) {
        text += std::to_string(polygon.size());
        for (const int v : polygon)
            text += " " + std::to_string(v);
        text += "\n";
    }
    return text;
}

// An icosphere of 1280 triangles as a file whose triangles come in a shuffled order, about a third
// of them clockwise, with unused points at the front, in the middle and at the end and a point
// listed twice.
std::string shuffledSphereOff()
{
    // This sphere only supplies positions and triangles; the file is written from them.
    const std::unique_ptr<TriMesh> sphere = trimesh_fixtures::makeIcosphere(3);
    // The point at index 0 is never referenced, so it is an unused point at the front.
    std::vector<Vector3> points = {{3, 3, 3}};
    for (const Vertex* v : sphere->vertices)
        points.push_back(v->position);
    // The unused point inserted at index 300 moves every later sphere point up by one.
    points.insert(points.begin() + 300, Vector3(-2, 0.5, 0));
    // A second copy of point 10 and a far point at the end; no polygon refers to either.
    points.push_back(points[10]);
    points.push_back({0, 0, -4});
    // Sphere vertex k sits at k + 1 because of the front point, and at k + 2 once k + 1 reaches
    // 300. Vertex 298 maps to 299 and vertex 299 maps to 301.
    auto index = [](const Vertex* v) { return v->index + 1 + (v->index + 1 >= 300 ? 1 : 0); };
    std::vector<std::vector<int>> polygons;
    for (const Triangle* t : sphere->triangles)
        polygons.push_back({index(t->vertices[0]), index(t->vertices[1]), index(t->vertices[2])});
    // The fixed seed makes the shuffle and the flips the same on every run.
    std::mt19937 random(81);
    std::shuffle(polygons.begin(), polygons.end(), random);
    // Swapping the first two corners reverses a triangle; random() % 3 == 0 picks roughly a third
    // of them.
    for (std::vector<int>& polygon : polygons)
        if (random() % 3 == 0)
            std::swap(polygon[0], polygon[1]);
    return offText(points, polygons);
}

// The arrays the import tetrahedralises are read straight from the file, without the soup's and
// the TriMesh's elements, and must be what toTriMesh(false)'s mesh lists, bit for bit: the same
// positions, normalised alike, in the same order after the dangling ones are dropped, and the
// triangles fanned and oriented alike (TetGen's output follows their order and orientation).
TEST(SurfaceMesh, TrianglesReadForTetrahedralisationAreTheTriMeshsOwn)
{
    // The square's four corners plus one apex above it and one below, for building small closed
    // and non-manifold cases.
    const std::vector<Vector3> square = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0.5, 0.5, 1}, {0.5, 0.5, -1}};
    const struct {
        const char* what;
        std::string file;
    } cases[] = {
        {"cube of quads listed either way", cubeOff},
        {"grid of quads, triangles and a pentagon", mixedGridOff(40)},
        {"shuffled sphere with flipped triangles and unused points", shuffledSphereOff()},
        // The walk starts at the first triangle off the edge three triangles share; it reaches a
        // triangle with more than three neighbours and ones it must look at again after a flip.
        {"three triangles on one edge first",
         offText(square, {{0, 1, 4}, {1, 0, 5}, {0, 1, 2}, {1, 2, 4}, {2, 1, 5}, {3, 2, 4}, {3, 2, 5}, {3, 0, 4},
                          {3, 0, 5}})},
        {"every triangle on a shared edge", offText(square, {{0, 1, 2}, {1, 0, 3}, {0, 1, 4}})},
        // The second triangle has four neighbours: the walk reaches the last through it alone,
        // before the third (which the last would run the same way as) can.
        {"a triangle with four neighbours",
         offText({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, -1, 0}, {1, 1, 1}, {-1, 1, 0}, {0, 1, 2}},
                 {{1, 0, 3}, {0, 1, 2}, {2, 1, 4}, {0, 2, 5}, {0, 2, 6}})},
        {"pentagon and heptagon at uneven points",
         offText({{0.1, 0.7, 0.3}, {1.3, 0.2, 0.9}, {2.9, 1.1, 0.7}, {2.3, 2.9, 0.1}, {0.7, 2.3, 1.9}, {-0.3, 1.7, 0.6},
                  {0.9, -0.7, 1.3}},
                 {{0, 1, 2, 3, 4}, {0, 1, 2, 3, 4, 5, 6}})},
        {"two tetrahedra, the second listed inside out",
         offText({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {5, 0, 0}, {6, 0, 0}, {5, 1, 0}, {5, 0, 1}},
                 {{0, 2, 1}, {0, 1, 3}, {1, 2, 3}, {0, 3, 2}, {4, 5, 6}, {4, 7, 5}, {5, 7, 6}, {4, 6, 7}})},
        {"polygons of one and two corners, a repeated corner and an empty one",
         offText(square, {{0, 1, 2}, {4}, {2, 4}, {1, 1, 3}, {}, {0, 2, 3, 5}, {3, 4, 4, 0}})},
        {"all points at one place", offText({{2, 2, 2}, {2, 2, 2}, {2, 2, 2}}, {{0, 1, 2}, {2, 1, 0}})},
    };
    // Every case rewrites the same surface.off in one folder, so each read sees only the current
    // case.
    TempFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = folder.write("surface.off", c.file);
        ConsoleCapture console;
        // The TriMesh built without geometry is the reference the direct read must reproduce.
        const std::unique_ptr<TriMesh> mesh(PolygonSoup(path.c_str()).toTriMesh(false));
        ASSERT_TRUE(mesh) << console.text();
        const MeshArrays expected = triMeshArrays(*mesh);
        MeshArrays read;
        double radius = 0.0;
        // readTriangles fills read and sets radius straight from the file.
        ASSERT_TRUE(PolygonSoup::readTriangles(path.c_str(), read, radius)) << console.text();
        // The exact radius shows that both routes scaled the positions by the same factor.
        EXPECT_EQ(radius, mesh->radius);
        ASSERT_EQ(read.positions.size(), expected.positions.size());
        // Bit for bit: the sign of a zero included.
        EXPECT_EQ(std::memcmp(read.positions.data(), expected.positions.data(),
                              sizeof(Vector3) * read.positions.size()),
                  0);
        // Equal triangle lists mean that both the fan order and each triangle's orientation agree.
        EXPECT_EQ(read.triangles, expected.triangles);
    }
}

// The import of a surface file makes the tetrahedral mesh its TriMesh would have made.
TEST(SurfaceMesh, ImportedFileMeshesAsItsTriMeshWould)
{
    TempFolder folder;
    const std::string path = folder.write("cube.off", cubeOff);
    ConsoleCapture console;
    // The import goes from the file to a TetMesh in one call and returns null on failure.
    const std::unique_ptr<TetMesh> imported = tetrahedralizeSurfaceFile(path.c_str(), 0.01);
    ASSERT_TRUE(imported) << console.text();
    const std::unique_ptr<TriMesh> surface(PolygonSoup(path.c_str()).toTriMesh(false));
    TetMesh fromTriMesh;
    // build() runs only if tetrahedralize succeeds, thanks to &&. The imported mesh is compared
    // with the result of both steps.
    ASSERT_TRUE(fromTriMesh.tetrahedralize(0.01, surface.get()) && fromTriMesh.build()) << console.text();
    const GPVector<TetFace> noFaces;
    const MeshArrays a = tetElementArrays(fromTriMesh.vertices, noFaces, fromTriMesh.tets);
    const MeshArrays b = tetElementArrays(imported->vertices, noFaces, imported->tets);
    EXPECT_FALSE(a.tets.empty());
    EXPECT_EQ(b.positions, a.positions);
    EXPECT_EQ(b.tets, a.tets);
}

// After the "nOFF" keyword comes a line holding the dimension (3), and only then the counts line.
TEST(SurfaceMesh, NOffHeaderSkipsTheDimensionLine)
{
    TempFolder folder;
    GPVector<Vertex> vertices;
    GPVector<SoupPolygon> polygons;
    ConsoleCapture capture;
    ASSERT_TRUE(readOffMesh(folder.write("d.off", "nOFF\n3\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n").c_str(), vertices,
                            polygons));
    EXPECT_EQ(vertices.size(), 3u);
    EXPECT_EQ(polygons.size(), 1u);
    // The readers add heap-allocated elements to the caller's lists, so the test frees them.
    vertices.deleteAll();
    polygons.deleteAll();
}

// The same tetrahedron in each format and letter case of the extension.
TEST(SurfaceMesh, ExtensionsInAnyLetterCase)
{
    // The same four triangles in every format; the OBJ indices are one-based, so "f 1 3 2" is
    // OFF's "3 0 2 1".
    const std::string offText = "OFF\n4 4 0\n0 0 0\n1 0 0\n0 1 0\n0 0 1\n3 0 2 1\n3 0 1 3\n3 1 2 3\n3 0 3 2\n";
    const std::string objText = "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\nf 1 3 2\nf 1 2 4\nf 2 3 4\nf 1 4 3\n";
    const std::string plyText = "ply\nformat ascii 1.0\nelement vertex 4\nproperty float x\nproperty float y\n"
                                "property float z\nelement face 4\nproperty list uchar int vertex_indices\n"
                                "end_header\n0 0 0\n1 0 0\n0 1 0\n0 0 1\n3 0 2 1\n3 0 1 3\n3 1 2 3\n3 0 3 2\n";
    // Extensions in upper, mixed and lower case must all select the right reader.
    const std::pair<const char*, const std::string*> files[] = {
        {"tet.PLY", &plyText}, {"tet.Obj", &objText}, {"tet.OFF", &offText}, {"tet.ply", &plyText}};
    TempFolder folder;
    for (const auto& [name, text] : files) {
        ConsoleCapture capture;
        PolygonSoup soup(folder.write(name, *text).c_str());
        ASSERT_TRUE(soup.isLoaded()) << name << ": " << capture.text();
        EXPECT_EQ(soup.vertices.size(), 4u) << name;
        ASSERT_EQ(soup.polygons.size(), 4u) << name;
        // In every format, the second corner of the fourth face refers to vertex 3.
        EXPECT_EQ(soup.polygons[3]->vertices[1], soup.vertices[3]) << name;
        const std::unique_ptr<TriMesh> mesh(soup.toTriMesh());
        // The tetrahedron's four triangles share their edges pairwise, so the mesh has 6 edges,
        // not 12.
        EXPECT_EQ(mesh->edges.size(), 6u) << name;
    }
}

// Properties the import does not use pass without a word, faces come under either list name,
// and only coordinates the vertices lack are named, in one line.
TEST(SurfaceMesh, PlyPropertiesTheImportDoesNotUseAreSkippedSilently)
{
    // Three shared vertex lines; the second case writes its own, because it adds columns after x,
    // y and z.
    const std::string points = "0 0 0\n1 0 0\n0 1 0\n";
    const struct {
        const char* what;
        std::string text;
        std::vector<std::string> lines;
    } cases[] = {
        {"positions only",
         "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\nproperty float z\n"
         "element face 1\nproperty list uchar int vertex_indices\nend_header\n" +
             points + "3 0 1 2\n",
         {}},
        {"faces under vertex_index with colours and normals",
         "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\nproperty float z\n"
         "property float nx\nproperty uchar red\nelement face 1\nproperty uchar flags\n"
         "property list uchar uint vertex_index\nend_header\n0 0 0 1 9\n1 0 0 1 9\n0 1 0 1 9\n7 3 0 1 2\n",
         {}},
        {"no z",
         "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\n"
         "element face 1\nproperty list uchar int vertex_indices\nend_header\n0 0\n1 0\n0 1\n3 0 1 2\n",
         {"Warning: the vertices of @ have no z (read as 0)"}},
    };
    // Each case expects exactly its listed console lines, so the first two cases must print
    // nothing.
    for (const auto& c : cases) {
        TempFolder folder;
        const std::string path = folder.write("m.ply", c.text);
        ConsoleCapture capture;
        PolygonSoup soup(path.c_str());
        ASSERT_TRUE(soup.isLoaded()) << c.what << ": " << capture.text();
        ASSERT_EQ(soup.polygons.size(), 1u) << c.what;
        EXPECT_EQ(soup.polygons[0]->vertices[2], soup.vertices[2]) << c.what;
        EXPECT_EQ(soup.vertices[1]->position, Vector3(1, 0, 0)) << c.what;
        std::vector<std::string> expected = c.lines;
        for (std::string& line : expected)
            line.replace(line.find('@'), 1, path);
        EXPECT_EQ(capture.lines(), expected) << c.what;
    }
}

// Blank and whitespace-only lines and "#" comments may stand anywhere in an OFF file.
TEST(SurfaceMesh, OffBlankLinesAndCommentsAnywhere)
{
    // The text has comments after the header and after data, blank lines, a line of spaces, a tab
    // line, and a CRLF ending on the counts line.
    const std::string text = "# made by hand\n\nOFF # header\n  \n\t\n3 1 0 # counts\r\n\n0 0 0\n   \n"
                             "# between vertices\n1 0 0\n0 1 0 # last vertex\n\n\n3 0 1 2 # the face\n\n";
    TempFolder folder;
    GPVector<Vertex> vertices;
    GPVector<SoupPolygon> polygons;
    ConsoleCapture capture;
    ASSERT_TRUE(readOffMesh(folder.write("blank.off", text).c_str(), vertices, polygons)) << capture.text();
    ASSERT_EQ(vertices.size(), 3u);
    EXPECT_EQ(vertices[1]->position, Vector3(1, 0, 0));
    ASSERT_EQ(polygons.size(), 1u);
    EXPECT_EQ(polygons[0]->vertices[2], vertices[2]);
    vertices.deleteAll();
    polygons.deleteAll();
}

// An element after the faces is consumed without disturbing what was read before it.
TEST(SurfaceMesh, BinaryPlyWithAnEdgeElementAfterTheFaces)
{
    // Each vertex is three floats and a uchar colour. Each face is a uchar count, three ints and a
    // uchar layer. The single edge is two ints.
    PlyBody body(PLY_BINARY_LE);
    const double xyz[4][3] = {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {0, 0, 2}};
    for (const auto& p : xyz)
        body.add(PLY_FLOAT32, p[0]).add(PLY_FLOAT32, p[1]).add(PLY_FLOAT32, p[2]).add(PLY_UINT8, 9);
    body.add(PLY_UINT8, 3).add(PLY_INT32, 0).add(PLY_INT32, 2).add(PLY_INT32, 1).add(PLY_UINT8, 1);
    body.add(PLY_UINT8, 3).add(PLY_INT32, 0).add(PLY_INT32, 1).add(PLY_INT32, 3).add(PLY_UINT8, 1);
    body.add(PLY_INT32, 0).add(PLY_INT32, 1);
    const std::string head = "ply\nformat binary_little_endian 1.0\nelement vertex 4\nproperty float x\n"
                             "property float y\nproperty float z\nproperty uchar red\nelement face 2\n"
                             "property list uchar int vertex_indices\nproperty uchar layer\n"
                             "element edge 1\nproperty int vertex1\nproperty int vertex2\nend_header\n";
    TempFolder folder;
    GPVector<Vertex> vertices;
    GPVector<SoupPolygon> polygons;
    ConsoleCapture capture;
    ASSERT_TRUE(readPlyMesh(folder.write("edges.ply", head + body.bytes).c_str(), vertices, polygons))
        << capture.text();
    ASSERT_EQ(vertices.size(), 4u);
    EXPECT_EQ(vertices[3]->position, Vector3(0, 0, 2));
    ASSERT_EQ(polygons.size(), 2u);
    EXPECT_EQ(polygons[1]->vertices[2], vertices[3]);
    // Face 0 is 0 2 1, so its corner sum is (0,0,0) + (0,2,0) + (2,0,0) = (2,2,0); the layer byte
    // was not taken as a corner.
    EXPECT_EQ(polygons[0]->vertexSum, Vector3(2, 2, 0));
    vertices.deleteAll();
    polygons.deleteAll();
}

// A face keeps every corner its count type can announce: 258 corners are not 258 mod 256.
TEST(SurfaceMesh, BinaryPlyFaceCountsBeyondOneByte)
{
    struct CountType {
        const char* name;
        int type;
        int corners;
    };
    // 255 is the largest count a uchar holds, 258 needs more than a byte, and 70000 needs more
    // than 16 bits.
    const CountType counts[] = {
        {"uchar", PLY_UINT8, 255}, {"ushort", PLY_UINT16, 258}, {"int", PLY_INT32, 258}, {"uint", PLY_UINT32, 70000}};
    for (const CountType& c : counts) {
        PlyBody body(PLY_BINARY_BE);
        for (int i = 0; i < c.corners; ++i)
            body.add(PLY_FLOAT32, i).add(PLY_FLOAT32, i % 2).add(PLY_FLOAT32, 0);
        // The face's corner count is written in the type under test, then one int index per
        // corner.
        body.add(c.type, c.corners);
        for (int i = 0; i < c.corners; ++i)
            body.add(PLY_INT32, i);
        const std::string head = "ply\nformat binary_big_endian 1.0\nelement vertex " + std::to_string(c.corners) +
                                 "\nproperty float x\nproperty float y\nproperty float z\nelement face 1\n"
                                 "property list " +
                                 c.name + " int vertex_indices\nend_header\n";
        TempFolder folder;
        GPVector<Vertex> vertices;
        GPVector<SoupPolygon> polygons;
        ConsoleCapture capture;
        ASSERT_TRUE(readPlyMesh(folder.write("wide.ply", head + body.bytes).c_str(), vertices, polygons))
            << c.name << capture.text();
        ASSERT_EQ(polygons.size(), 1u) << c.name;
        ASSERT_EQ(polygons[0]->vertices.size(), static_cast<size_t>(c.corners)) << c.name;
        // The last corner still refers to the last vertex, so no index was lost or shifted.
        EXPECT_EQ(polygons[0]->vertices[c.corners - 1], vertices[c.corners - 1]) << c.name;
        vertices.deleteAll();
        polygons.deleteAll();
    }
}

// readObjTriMesh gives each distinct combination of position, texture and normal its own vertex.
TEST(SurfaceMesh, ObjTrianglesGetVerticesOfTheirOwnWithNormalsAndUVs)
{
    TempFolder folder;
    const std::string text = "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\n"
                             "vn 0 0 1\nvn 0 0 1\nvn 0 0 1\nvn 0 0 -1\n"
                             "vt 0 0\nvt 1 0\nvt 0 1\nvt 1 1\n"
                             "f 1/1/1 2/2/2 3/3/3\nf 2/2/4 4/4/4 3/3/4\n";
    GPVector<Vertex> vertices;
    GPVector<Triangle> triangles;
    // trackIndex is set before reading, so the new vertices and triangles receive indices.
    vertices.trackIndex = true;
    triangles.trackIndex = true;
    ASSERT_TRUE(readObjTriMesh(folder.write("pair.obj", text).c_str(), vertices, triangles));
    // The second face reuses positions 2 and 3 but pairs them with normal 4, so they become new
    // vertices 3 and 5. Position 4 becomes vertex 4, which gives 6 vertices.
    ASSERT_EQ(vertices.size(), 6u);
    ASSERT_EQ(triangles.size(), 2u);
    EXPECT_EQ(vertices[4]->position, Vector3(1, 1, 0));
    EXPECT_EQ(vertices[4]->normal, Vector3(0, 0, -1));
    EXPECT_EQ(vertices[4]->texCoord.x, 1.0);
    EXPECT_EQ(vertices[4]->texCoord.y, 1.0);
    EXPECT_EQ(triangles[1]->vertices[0], vertices[3]);
    vertices.deleteAll();
    triangles.deleteAll();
}

const std::string plyTriangle = "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\n"
                                "property float z\nelement face 1\nproperty list uchar int vertex_indices\n"
                                "end_header\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n";

TEST(SurfaceMesh, FolderAndNameOfTheSoup)
{
    TempFolder folder;
    ConsoleCapture capture;
    // On this system the backslashes belong to the file name, which the soup still splits at.
    const std::string path = folder.write("C:\\data\\bunny.ply", plyTriangle);
    PolygonSoup soup(path.c_str());
    ASSERT_TRUE(soup.isLoaded()) << capture.text();
    // The soup splits at the last backslash, so the folder ends with "C:\data\" and the name is
    // "bunny".
    EXPECT_EQ(soup.folder, folder.path("C:\\data\\"));
    EXPECT_EQ(soup.name, "bunny");
    EXPECT_EQ(soup.path, path);
}

// name labels the test instance; when text is empty no file is written, which makes a missing
// file; reason is the expected end of the error line.
struct BadSurface {
    const char* name;
    const char* file;
    std::string text;
    const char* reason;
};

// Google Test prints this instead of the struct's bytes when it reports a parameter.
void PrintTo(const BadSurface& c, std::ostream* out)
{
    *out << c.name;
}

class SurfaceMeshRejects : public ::testing::TestWithParam<BadSurface> {};

// The soup stays empty and unconverted; the lists of a direct read keep what they held.
TEST_P(SurfaceMeshRejects, WithOneConsoleLineAndNothingChanged)
{
    TempFolder folder;
    const BadSurface& c = GetParam();
    // folder.path only builds the name, so the reader finds no file.
    const std::string path = c.text.empty() ? folder.path(c.file) : folder.write(c.file, c.text);
    GPVector<Vertex> vertices;
    GPVector<SoupPolygon> polygons;
    vertices.trackIndex = true;
    // One vertex already in the list; after the failed read it must still be the only one.
    vertices.add(new Vertex(5, 5, 5));
    {
        ConsoleCapture capture;
        EXPECT_FALSE(readMeshFile(path.c_str(), vertices, polygons));
        // Warnings of missing optional properties may come first; the error is the one last line.
        const std::vector<std::string> lines = capture.lines();
        ASSERT_FALSE(lines.empty());
        // The expected error line is the fixed prefix, then the path, then the case's reason.
        EXPECT_EQ(lines.back(), "ERROR [quonError]: Cannot load the mesh " + path + ": " + c.reason);
        // The line.rfind("ERROR", 0) == 0 test counts the lines that begin with "ERROR".
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [](const std::string& line) { return line.rfind("ERROR", 0) == 0; }),
                  1);
    }
    EXPECT_EQ(vertices.size(), 1u);
    EXPECT_TRUE(polygons.empty());
    vertices.deleteAll();

    ConsoleCapture capture;
    PolygonSoup soup(path.c_str());
    EXPECT_FALSE(soup.isLoaded());
    EXPECT_TRUE(soup.vertices.empty());
    // The soup must report that it is not loaded, hold no vertices and give no mesh.
    EXPECT_EQ(soup.toTriMesh(), nullptr);

    // The read for tetrahedralisation refuses the file alike, in one line, with nothing changed.
    ConsoleCapture direct;
    // The output arrays start with one position and radius 3.0, so the test can check that a
    // failed read leaves both alone.
    MeshArrays surface;
    surface.positions = {{5, 5, 5}};
    double radius = 3.0;
    EXPECT_FALSE(PolygonSoup::readTriangles(path.c_str(), surface, radius));
    EXPECT_EQ(direct.lines().back(), "ERROR [quonError]: Cannot load the mesh " + path + ": " + c.reason);
    EXPECT_EQ(surface.positions, std::vector<Vector3>{Vector3(5, 5, 5)});
    EXPECT_TRUE(surface.triangles.empty());
    EXPECT_EQ(radius, 3.0);
}

// A complete header and three vertex lines, but no face line; each bad case appends its own face
// line.
const std::string plyTriangleHead = "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\n"
                                    "property float z\nelement face 1\nproperty list uchar int vertex_indices\n"
                                    "end_header\n0 0 0\n1 0 0\n0 1 0\n";

// PlyTruncated drops the last six characters, "0 1 0\n", so the data ends after two of the three
// vertices. 4294967297 does not fit in 32 bits. A list named "corners" is not taken as a face's
// corner list. The UTF-16 text is given with its length, 18, because it contains zero bytes that
// would otherwise end the literal.
const BadSurface badSurfaces[] = {
    {"UnknownExtension", "model.stl", "solid x\n", "unknown file type (PLY, OBJ or OFF expected)"},
    {"NoExtension", "model", "OFF\n0 0 0\n", "unknown file type (PLY, OBJ or OFF expected)"},
    {"MissingPly", "absent.ply", "", "couldn't open the file: No such file or directory"},
    {"MissingOff", "absent.off", "", "couldn't open the file: No such file or directory"},
    {"MissingObj", "absent.obj", "", "couldn't open the file: No such file or directory"},
    {"PlyIndexPastTheVertices", "bad.ply", plyTriangleHead + "3 0 1 3\n", "face 0 refers to vertex 3 of 3"},
    {"PlyNegativeIndex", "bad.ply", plyTriangleHead + "3 0 -1 2\n", "face 0 refers to vertex -1 of 3"},
    {"PlyWrongHeader", "bad.ply", "ply\nformat ascii 1.0\nelement vertex 1\n", "the header has no end_header"},
    {"PlyTruncated", "bad.ply", plyTriangleHead.substr(0, plyTriangleHead.size() - 6),
     "ply_get_element: unexpected end of file"},
    {"OffIndexPastTheVertices", "bad.off", "OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 7\n",
     "face 0 refers to vertex 7 of 3"},
    {"OffIndexBeyondAnInt", "bad.off", "OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 4294967297\n",
     "line 6: the vertex index \"4294967297\" is out of range"},
    {"OffTruncatedVertices", "bad.off", "OFF\n3 1 0\n0 0 0\n1 0 0\n", "the file ends after 2 of 3 vertices"},
    {"OffTruncatedFaces", "bad.off", "OFF\n3 2 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n", "the file ends after 1 of 2 faces"},
    {"OffShortVertexLine", "bad.off", "OFF\n3 1 0\n0 0 0\n1 0\n0 1 0\n3 0 1 2\n",
     "line 4 holds fewer than three coordinates"},
    {"OffCountBeyondItsIndices", "bad.off", "OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n4 0 1 2\n",
     "line 6 holds fewer indices than its count"},
    {"OffBadCounts", "bad.off", "OFF\n-3 1 0\n", "bad counts at line 2"},
    {"OffEmpty", "bad.off", "# nothing but a comment\n", "the file is empty"},
    {"ObjIndexPastTheVertices", "bad.obj", "v 0 0 0\nv 1 0 0\nf 1 2 3\n", "the face at line 3 refers to vertex 3 of 2"},
    {"PlyPointCloud", "cloud.ply",
     "ply\nformat ascii 1.0\nelement vertex 2\nproperty float x\nproperty float y\nproperty float z\n"
     "end_header\n0 0 0\n1 0 0\n",
     "the file holds no faces (2 vertices)"},
    {"PlyFacesWithoutACornerList", "bad.ply",
     "ply\nformat ascii 1.0\nelement vertex 1\nproperty float x\nproperty float y\nproperty float z\n"
     "element face 1\nproperty list uchar int corners\nend_header\n0 0 0\n1 0\n",
     "the file holds no faces (1 vertices)"},
    {"OffNoFaces", "cloud.off", "OFF\n2 0 0\n0 0 0\n1 0 0\n", "the file holds no faces (2 vertices)"},
    {"ObjPolyline", "line.obj", "v 0 0 0\nv 1 0 0\nv 1 1 0\nl 1 2 3\n", "the file holds no faces (3 vertices)"},
    {"ObjOnlyALongFace", "long.obj", "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0 2 0\nf 1 2 3 4 5\n",
     "the file holds no faces (5 vertices)"},
    {"ObjEmpty", "empty.obj", "\n", "the file holds no faces (0 vertices)"},
    {"ObjUtf16", "wide.obj",
     std::string("\xFF\xFEv\0 \0"
                 "0\0 \0"
                 "0\0 \0"
                 "0\0\n\0",
                 18),
     "the file is UTF-16 text; OBJ files are read as ASCII or UTF-8"},
};

// Each instance is named after its case's name field, so a failure names the bad file.
INSTANTIATE_TEST_SUITE_P(MalformedFile, SurfaceMeshRejects, ::testing::ValuesIn(badSurfaces),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
