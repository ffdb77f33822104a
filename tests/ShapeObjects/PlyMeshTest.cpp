#include "ShapeObjects/PlyMesh.h"
#include "FileIO/MeshFileFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

using QuonMath::Vector3;

namespace {

using Face = std::array<int, 3>;

// The octahedron with vertices ±x (0, 1), ±y (2, 3), ±z (4, 5); one face per octant,
// counter-clockwise seen from outside unless `clockwise`.
std::vector<Face> octahedronFaces(bool clockwise)
{
    std::vector<Face> faces;
    for (int sx = 0; sx < 2; ++sx)
        for (int sy = 0; sy < 2; ++sy)
            for (int sz = 0; sz < 2; ++sz) {
                const bool positiveOctant = (sx + sy + sz) % 2 == 0;
                Face f = {sx, 2 + sy, 4 + sz};
                if (positiveOctant == clockwise)
                    std::swap(f[1], f[2]);
                faces.push_back(f);
            }
    return faces;
}

const std::vector<Vector3> octahedronVertices = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};

// An ascii PLY with a per-vertex property the mesh keeps without asking for it.
std::string asciiPly(const std::vector<Vector3>& vertices, const std::vector<std::vector<int>>& faces)
{
    std::string text = "ply\nformat ascii 1.0\nelement vertex " + std::to_string(vertices.size()) +
                       "\nproperty float x\nproperty float y\nproperty float z\nproperty uchar quality\n"
                       "element face " +
                       std::to_string(faces.size()) + "\nproperty list uchar int vertex_indices\nend_header\n";
    for (const Vector3& v : vertices)
        text += std::to_string(v.x) + " " + std::to_string(v.y) + " " + std::to_string(v.z) + " 7\n";
    for (const std::vector<int>& f : faces) {
        text += std::to_string(f.size());
        for (int i : f)
            text += " " + std::to_string(i);
        text += "\n";
    }
    return text;
}

std::vector<std::vector<int>> asLists(const std::vector<Face>& faces)
{
    std::vector<std::vector<int>> lists;
    for (const Face& f : faces)
        lists.emplace_back(f.begin(), f.end());
    return lists;
}

// Reads, builds the topology and the normals the way the scene prepares its sphere.
std::unique_ptr<PlyMesh> loadMesh(const TempFolder& folder, const std::string& text)
{
    auto mesh = std::make_unique<PlyMesh>(std::fopen(folder.write("mesh.ply", text).c_str(), "rb"));
    if (mesh->ok()) {
        mesh->initialize();
        mesh->calc_face_normals();
        mesh->calc_vertex_normals();
    }
    return mesh;
}

class PlyMeshWinding : public ::testing::TestWithParam<bool> {};

TEST_P(PlyMeshWinding, OctahedronNormalsEndUpOutwardAndEdgesHaveTwoTriangles)
{
    const bool clockwise = GetParam();
    TempFolder folder;
    const auto mesh = loadMesh(folder, asciiPly(octahedronVertices, asLists(octahedronFaces(clockwise))));
    ASSERT_TRUE(mesh->ok()) << mesh->error;
    ASSERT_EQ(mesh->vlist.size(), 6u);
    ASSERT_EQ(mesh->tlist.size(), 8u);
    // Counter-clockwise faces give inward normals from the corner order, which get negated.
    EXPECT_EQ(mesh->normalsFlipped, !clockwise);
    for (const PlyMeshTriangle* t : mesh->tlist) {
        const Vector3 centroid = (t->verts[0]->position + t->verts[1]->position + t->verts[2]->position) / 3.0;
        EXPECT_NEAR(Vector3::dot(t->normal, centroid.normalized()), 1.0, 1e-6);
        EXPECT_NEAR(t->area, std::sqrt(3.0) / 2.0, 1e-6);
    }
    for (const PlyMeshVertex* v : mesh->vlist)
        EXPECT_NEAR(Vector3::dot(v->normal, v->position), 1.0, 1e-6);
    // A closed mesh has 3/2 as many edges as triangles, each shared by exactly two.
    ASSERT_EQ(mesh->elist.size(), 12u);
    for (const PlyMeshEdge* e : mesh->elist) {
        EXPECT_EQ(e->triangles.size(), 2u);
        EXPECT_NEAR(e->length, std::sqrt(2.0), 1e-6);
    }
    EXPECT_NEAR(mesh->totalArea, 4.0 * std::sqrt(3.0), 1e-5);
    EXPECT_EQ(mesh->marker, -1);
}

INSTANTIATE_TEST_SUITE_P(PlyMesh, PlyMeshWinding, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Clockwise" : "CounterClockwise"; });

TEST(PlyMesh, EveryFanRunsAroundItsVertex)
{
    TempFolder folder;
    const auto mesh = loadMesh(folder, asciiPly(octahedronVertices, asLists(octahedronFaces(false))));
    ASSERT_TRUE(mesh->ok()) << mesh->error;
    for (const PlyMeshVertex* v : mesh->vlist) {
        ASSERT_EQ(v->triangles.size(), 4u);
        // Consecutive triangles of the fan share an edge through the vertex.
        for (size_t i = 0; i < 4; ++i) {
            const PlyMeshTriangle* a = v->triangles[i];
            const PlyMeshTriangle* b = v->triangles[(i + 1) % 4];
            int shared = 0;
            for (const PlyMeshVertex* p : a->verts)
                for (const PlyMeshVertex* q : b->verts)
                    shared += p == q;
            EXPECT_EQ(shared, 2) << "vertex " << v->index << " fan position " << i;
        }
    }
}

TEST(PlyMesh, DegenerateTriangleIsDroppedAndTheLastTakesItsPlace)
{
    TempFolder folder;
    std::vector<std::vector<int>> faces = asLists(octahedronFaces(false));
    faces.insert(faces.begin() + 2, {0, 0, 2});
    const auto mesh = loadMesh(folder, asciiPly(octahedronVertices, faces));
    ASSERT_TRUE(mesh->ok()) << mesh->error;
    ASSERT_EQ(mesh->tlist.size(), 8u);
    const PlyMeshTriangle* moved = mesh->tlist[2];
    const std::vector<Face> octahedron = octahedronFaces(false);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(moved->verts[k]->index, octahedron.back()[k]);
    EXPECT_EQ(mesh->elist.size(), 12u);
}

TEST(PlyMesh, BoundaryVertexFanStartsAtTheBoundary)
{
    // Three triangles around vertex 0, open between vertices 1 and 4.
    const std::vector<Vector3> vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}};
    TempFolder folder;
    const auto mesh = loadMesh(folder, asciiPly(vertices, {{0, 2, 3}, {0, 3, 4}, {0, 1, 2}}));
    ASSERT_TRUE(mesh->ok()) << mesh->error;
    const PlyMeshVertex* centre = mesh->vlist[0];
    ASSERT_EQ(centre->triangles.size(), 3u);
    // The walk backwards stops at the triangle whose edge 0–1 has no neighbour.
    EXPECT_EQ(centre->triangles[0]->index, 2);
    EXPECT_EQ(centre->triangles[1]->index, 0);
    EXPECT_EQ(centre->triangles[2]->index, 1);
    EXPECT_EQ(mesh->elist.size(), 7u);
}

// Three fins on one edge, one of them wound the other way: the fans stay complete and bounded.
TEST(PlyMesh, NonManifoldEdgeKeepsAllItsTriangles)
{
    const std::vector<Vector3> vertices = {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {-1, -1, 0}};
    TempFolder folder;
    const auto mesh = loadMesh(folder, asciiPly(vertices, {{0, 1, 2}, {1, 0, 3}, {0, 1, 4}}));
    ASSERT_TRUE(mesh->ok()) << mesh->error;
    EXPECT_EQ(mesh->elist.size(), 7u);
    const PlyMeshEdge* spine = mesh->tlist[0]->edges[0];
    EXPECT_EQ(spine->triangles.size(), 3u);
    for (int v : {0, 1}) {
        std::vector<PlyMeshTriangle*> fan = mesh->vlist[v]->triangles;
        std::sort(fan.begin(), fan.end());
        std::vector<PlyMeshTriangle*> all = mesh->tlist;
        std::sort(all.begin(), all.end());
        EXPECT_EQ(fan, all) << "vertex " << v;
    }
}

struct BadMesh {
    const char* name;
    std::string file;
    const char* message;
};

void PrintTo(const BadMesh& c, std::ostream* out)
{
    *out << c.name;
}

class PlyMeshRejects : public ::testing::TestWithParam<BadMesh> {};

TEST_P(PlyMeshRejects, WithTheReasonAndAnEmptyMesh)
{
    TempFolder folder;
    const auto mesh = std::make_unique<PlyMesh>(
        std::fopen(folder.write("bad.ply", GetParam().file).c_str(), "rb"));
    EXPECT_FALSE(mesh->ok());
    EXPECT_EQ(mesh->error, GetParam().message);
    EXPECT_TRUE(mesh->vlist.empty());
    EXPECT_TRUE(mesh->tlist.empty());
}

// Binary little-endian octahedron vertices with a string property; the second one's length is
// negative (the bytes 00 ff ff ff).
std::string plyWithNegativeStringLength()
{
    PlyBody body(PLY_BINARY_LE);
    body.add(PLY_FLOAT32, 1).add(PLY_FLOAT32, 0).add(PLY_FLOAT32, 0).text("a");
    body.add(PLY_FLOAT32, -1).add(PLY_FLOAT32, 0).add(PLY_FLOAT32, 0).add(PLY_INT32, -256);
    return "ply\nformat binary_little_endian 1.0\nelement vertex 2\nproperty float x\nproperty float y\n"
           "property float z\nproperty string e\nend_header\n" +
           body.bytes;
}

// One face of 258 corners behind an unsigned short count.
std::string plyWithA258CornerFace()
{
    PlyBody body(PLY_BINARY_LE);
    for (const Vector3& v : octahedronVertices)
        body.add(PLY_FLOAT32, v.x).add(PLY_FLOAT32, v.y).add(PLY_FLOAT32, v.z);
    body.add(PLY_UINT16, 258);
    for (int k = 0; k < 258; ++k)
        body.add(PLY_INT32, k % 6);
    return "ply\nformat binary_little_endian 1.0\nelement vertex 6\nproperty float x\nproperty float y\n"
           "property float z\nelement face 1\nproperty list ushort int vertex_indices\nend_header\n" +
           body.bytes;
}

const BadMesh badMeshes[] = {
    {"QuadFace", asciiPly(octahedronVertices, {{0, 2, 4}, {1, 2, 3, 4}}), "Face has 4 vertices (should be three)."},
    {"IndexPastTheVertices", asciiPly(octahedronVertices, {{0, 2, 6}}), "face 0 refers to vertex 6 of 6"},
    {"NegativeIndex", asciiPly(octahedronVertices, {{0, -1, 2}}), "face 0 refers to vertex -1 of 6"},
    {"NegativeStringLength", plyWithNegativeStringLength(), "negative string length -256 in element 'vertex'"},
    {"FaceCountBeyondOneByte", plyWithA258CornerFace(), "Face has 258 vertices (should be three)."},
};

INSTANTIATE_TEST_SUITE_P(MalformedFile, PlyMeshRejects, ::testing::ValuesIn(badMeshes),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PlyMesh, MissingFileIsReported)
{
    const PlyMesh mesh(nullptr);
    EXPECT_FALSE(mesh.ok());
    EXPECT_EQ(mesh.error, "cannot open the file");
}

} // namespace

namespace {

// The build generates the default sphere into data/; tests run from src/ as the program does.
TEST(PlyMesh, DefaultSphereOfDirectionsReadsBackClosedAndOutward)
{
    constexpr const char* spherePath = "../data/common_models/sphere_V65538.ply";
    FILE* file = std::fopen(spherePath, "rb");
    ASSERT_NE(file, nullptr) << spherePath << " is missing; the default_data target writes it";
    PlyMesh sphere(file);
    ASSERT_TRUE(sphere.ok()) << sphere.error;
    ASSERT_EQ(sphere.vlist.size(), 65538u);
    ASSERT_EQ(sphere.tlist.size(), 131072u);
    sphere.initialize();
    sphere.calc_face_normals();
    sphere.calc_vertex_normals();
    EXPECT_EQ(sphere.elist.size(), 196608u);
    // Written counter-clockwise from outside, so the corner-order normals were turned around.
    EXPECT_TRUE(sphere.normalsFlipped);
    double worst = 1.0;
    for (const PlyMeshTriangle* t : sphere.tlist) {
        const Vector3 centroid = (t->verts[0]->position + t->verts[1]->position + t->verts[2]->position) / 3.0;
        worst = std::min(worst, Vector3::dot(t->normal, centroid.normalized()));
    }
    // Seven halvings leave triangles spanning under a degree: each normal is within that of radial.
    EXPECT_GT(worst, std::cos(0.02));
    for (const PlyMeshVertex* v : sphere.vlist)
        ASSERT_NEAR(v->position.length(), 1.0, 1e-6);
    // Area converges to the sphere's 4π from below.
    EXPECT_NEAR(sphere.totalArea, 4.0 * M_PI, 4.0 * M_PI * 1e-3);
}

} // namespace
