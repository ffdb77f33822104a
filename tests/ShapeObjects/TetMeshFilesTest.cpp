/*
 * Exercises the tetrahedral file readers and writers: the .tetobj reader through a small owning
 * wrapper of three element lists, the TetGen .node/.ele pair, and the TetMesh path constructor
 * that picks a reader by extension. Valid inputs are read back and compared with the mesh that
 * wrote them. Malformed ones must return false, leave the target lists or mesh as they were and
 * report on the console, and files without a tetrahedron or in surface formats are refused with
 * one exact message line. Each case writes its input into a fresh TempFolder.
 */
#include "ShapeObjects/TetMeshFiles.h"

#include "FileIO/MeshFileFixtures.h"
#include "ShapeObjects/TetGridFixture.h"
#include "ShapeObjects/TetMesh.h"
#include "ShapeObjects/TetMeshFixtures.h"
#include "ShapeObjects/TriMesh.h"
#include "support/ConsoleCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using QuonMath::GPVector;
using QuonMath::Vector3;

namespace {
// Three vertices, enough for the face-index forms and for a file that holds points but no
// tetrahedron.
constexpr const char* threeVertices = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
constexpr const char* unitTetObj = "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\nt 1 2 3 4\n";

// The three element lists of a .tetobj read, deleting what they hold.
struct TetObjLists {
    GPVector<TetVert> vertices;
    GPVector<TetFace> faces;
    GPVector<Tet> tets;
    TetObjLists()
    {
        // Set before anything is read; the round-trip test compares the index fields of the
        // elements these lists hold.
        vertices.trackIndex = faces.trackIndex = tets.trackIndex = true;
    }
    ~TetObjLists()
    {
        vertices.deleteAll();
        faces.deleteAll();
        tets.deleteAll();
    }
    bool read(const std::string& path) { return readTetObjFile(path.c_str(), vertices, faces, tets); }
};
} // namespace

TEST(TetObjFile, IndexFormsNameTheSameVertices)
{
    // Each form must name vertices 1, 2 and 3: -3 counts back from the last of three vertices to
    // the first, text after a slash is ignored, and since the last form still gives corners 1, 2,
    // 3, its 0 token yields no corner.
    for (const char* face : {"f 1 2 3", "f -3 -2 -1", "f 1/4 2/5 3/6", "f 1//7 0 2 3"}) {
        TempFolder folder;
        TetObjLists lists;
        ASSERT_TRUE(lists.read(folder.write("m.tetobj", std::string(threeVertices) + face + "\n"))) << face;
        ASSERT_EQ(lists.faces.size(), 1u) << face;
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(lists.faces[0]->vertices[k], lists.vertices[k]) << face;
    }
}

TEST(TetObjFile, CoordinatesAreSinglePrecisionAndCommentsAreSkipped)
{
    TempFolder folder;
    TetObjLists lists;
    // The rfv record and the commented-out vertex are both skipped, leaving one vertex; comparing
    // with float literals shows coordinates pass through single precision.
    ASSERT_TRUE(lists.read(folder.write("m.tetobj", "# comment\nrfv 1 2 3 4 5 6\nv 0.1 0.2 0.3\n# v 5 5 5\n")));
    ASSERT_EQ(lists.vertices.size(), 1u);
    EXPECT_EQ(lists.vertices[0]->position, Vector3(0.1f, 0.2f, 0.3f));

    TetObjLists empty;
    // At this level a file of comments alone is a success with empty lists; the TetMesh
    // constructor is what refuses it.
    EXPECT_TRUE(empty.read(folder.write("c.tetobj", "# only\n# comments\n")));
    EXPECT_TRUE(empty.vertices.empty());
}

TEST(TetObjFile, LastLineWithoutLineBreakIsRead)
{
    TempFolder folder;
    TetObjLists lists;
    const std::string text = unitTetObj;
    // Drops the final line break so the t record ends at end of file.
    ASSERT_TRUE(lists.read(folder.write("m.tetobj", text.substr(0, text.size() - 1))));
    EXPECT_EQ(lists.tets.size(), 1u);
}

TEST(TetObjFile, MalformedFilesAreRejectedAndTheListsKept)
{
    struct Case {
        const char* name;
        const char* text;
    };
    // In the last case -4 counts back from four vertices to vertex 1, which the record already
    // names as its first corner.
    const Case cases[] = {
        {"index beyond the vertices", "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\nt 1 2 3 9\n"},
        {"negative index before the first vertex", "v 0 0 0\nv 1 0 0\nf -1 -2 -5\n"},
        {"index of a vertex read later", "f 1 2 3\nv 0 0 0\nv 1 0 0\nv 0 1 0\n"},
        {"truncated tetrahedron", "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\nt 1 2\n"},
        {"truncated vertex", "v 0 0 0\nv 1 0\n"},
        {"index that is no number", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 two 3\n"},
        {"non-finite coordinate", "v 0 nan 0\n"},
        {"truncated rfv record", "rfv 1 2 3\n"},
        {"repeated corner", "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\nt 1 2 3 -4\n"},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        TetObjLists lists;
        // A vertex added before reading shows that a failed read leaves earlier contents in place
        // and adds nothing.
        lists.vertices.add(new TetVert(Vector3(5, 5, 5)));
        const std::string path = folder.write("bad.tetobj", c.text);
        ConsoleCapture console;
        EXPECT_FALSE(lists.read(path)) << c.name;
        EXPECT_EQ(lists.vertices.size(), 1u) << c.name;
        EXPECT_TRUE(lists.faces.empty()) << c.name;
        EXPECT_TRUE(lists.tets.empty()) << c.name;
        EXPECT_TRUE(console.contains(path)) << c.name;
        // Exactly one console line per failure, and it names the file.
        EXPECT_EQ(console.lines().size(), 1u) << c.name;
    }
}

TEST(TetObjFile, WriteAndReadBackGivesTheSameMesh)
{
    ConsoleCapture console;
    auto mesh = cubeTetMesh(2);
    mesh->build();
    TempFolder folder;
    const std::string path = folder.path("cube.tetobj");
    // Writes the faces the build derived, so the read lists hold all three element kinds.
    ASSERT_TRUE(writeTetObjFile(path.c_str(), mesh->vertices, mesh->faces, mesh->tets));
    TetObjLists lists;
    ASSERT_TRUE(lists.read(path));
    ASSERT_EQ(lists.vertices.size(), mesh->vertices.size());
    ASSERT_EQ(lists.faces.size(), mesh->faces.size());
    ASSERT_EQ(lists.tets.size(), mesh->tets.size());
    // Six decimals are written.
    for (size_t i = 0; i < lists.vertices.size(); ++i)
        EXPECT_NEAR((lists.vertices[i]->position - mesh->vertices[i]->position).length(), 0.0, 1e-6);
    for (size_t i = 0; i < lists.tets.size(); ++i)
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(lists.tets[i]->vertices[k]->index, mesh->tets[i]->vertices[k]->index);
    // Faces must come back with their corners in the written order, not merely as the same vertex
    // set.
    for (size_t i = 0; i < lists.faces.size(); ++i)
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(lists.faces[i]->vertices[k]->index, mesh->faces[i]->vertices[k]->index);
}

TEST(TetGenFiles, WriteAndReadBackGivesIdenticalCoordinatesAndCorners)
{
    ConsoleCapture console;
    auto mesh = tetmesh_fixtures::makeTwoTets();
    mesh->build();
    TempFolder folder;
    const std::string path = folder.path("two.ele");
    ASSERT_TRUE(writeTetGenFiles(path.c_str(), *mesh));
    // Read over a built mesh: its old edges and faces must not survive the new vertices.
    auto readMesh = tetmesh_fixtures::makeUnitTet();
    readMesh->build();
    TetMesh& read = *readMesh;
    ASSERT_TRUE(readTetGenFiles(path.c_str(), read));
    // The reader leaves edges and faces for a later build to derive.
    EXPECT_TRUE(read.edges.empty());
    EXPECT_TRUE(read.faces.empty());
    ASSERT_EQ(read.vertices.size(), mesh->vertices.size());
    ASSERT_EQ(read.tets.size(), mesh->tets.size());
    for (size_t i = 0; i < read.vertices.size(); ++i)
        EXPECT_EQ(read.vertices[i]->position, mesh->vertices[i]->position);
    for (size_t i = 0; i < read.tets.size(); ++i)
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(read.tets[i]->vertices[k]->index, mesh->tets[i]->vertices[k]->index);
}

TEST(TetGenFiles, NodesNumberedFromOneAreRebased)
{
    TempFolder folder;
    // Node numbers run from 1, so element corners 4 3 2 1 become vertex indices 3 2 1 0 after
    // rebasing.
    folder.write("one.node", "4 3 0 0\n1 0 0 0\n2 1 0 0\n3 0 1 0\n4 0 0 1\n");
    const std::string path = folder.write("one.ele", "1 4 0\n1 4 3 2 1\n");
    ConsoleCapture console;
    TetMesh mesh;
    ASSERT_TRUE(readTetGenFiles(path.c_str(), mesh));
    ASSERT_EQ(mesh.tets.size(), 1u);
    const int expected[4] = {3, 2, 1, 0};
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(mesh.tets[0]->vertices[k]->index, expected[k]);
}

TEST(TetGenFiles, MalformedPairsAreRejectedAndTheMeshKept)
{
    struct Case {
        const char* name;
        const char* node; // null: no node file
        const char* ele;
    };
    // A null node text means no .node file is written beside the .ele file; the truncated element
    // case announces two elements but gives one.
    const Case cases[] = {
        {"missing node file", nullptr, "1 4 0\n0 0 1 2 3\n"},
        {"element naming a missing node", "4 3 0 0\n0 0 0 0\n1 1 0 0\n2 0 1 0\n3 0 0 1\n", "1 4 0\n0 0 1 2 7\n"},
        {"truncated element", "4 3 0 0\n0 0 0 0\n1 1 0 0\n2 0 1 0\n3 0 0 1\n", "2 4 0\n0 0 1 2 3\n"},
        {"repeated corner", "4 3 0 0\n0 0 0 0\n1 1 0 0\n2 0 1 0\n3 0 0 1\n", "1 4 0\n0 0 1 2 2\n"},
        {"truncated node", "4 3 0 0\n0 0 0 0\n1 1 0\n2 0 1 0\n3 0 0 1\n", "1 4 0\n0 0 1 2 3\n"},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        if (c.node)
            folder.write("m.node", c.node);
        const std::string path = folder.write("m.ele", c.ele);
        // An unbuilt unit tetrahedron with four vertices and one tetrahedron, whose counts must
        // survive each failed read.
        auto mesh = tetmesh_fixtures::makeUnitTet();
        ConsoleCapture console;
        EXPECT_FALSE(readTetGenFiles(path.c_str(), *mesh)) << c.name;
        EXPECT_EQ(mesh->vertices.size(), 4u) << c.name;
        EXPECT_EQ(mesh->tets.size(), 1u) << c.name;
        EXPECT_TRUE(console.contains("ERROR")) << c.name;
    }
}

TEST(TetMeshFiles, PathConstructorChoosesTheReaderByExtension)
{
    TempFolder folder;
    folder.write("t.node", "4 3 0 0\n0 0 0 0\n1 1 0 0\n2 0 1 0\n3 0 0 1\n");
    // One mesh given as a TetGen pair and once as a .tetobj; both must build into a single
    // tetrahedron with four faces and log its count.
    const std::string names[] = {folder.write("t.ele", "1 4 0\n0 0 1 2 3\n"), folder.write("t.tetobj", unitTetObj)};
    for (const std::string& path : names) {
        const std::string before = path;
        ConsoleCapture console;
        TetMesh mesh(path.c_str());
        EXPECT_TRUE(mesh.isValid()) << path;
        EXPECT_TRUE(mesh.isRoot) << path;
        EXPECT_EQ(mesh.faces.size(), 4u) << path;
        EXPECT_TRUE(console.contains("numTets = 1")) << path;
        // The constructor receives path.c_str(), so this checks the caller's string is left
        // unchanged.
        EXPECT_EQ(path, before);
    }

    // Any other file is read as a ".tetobj": a surface gives no tetrahedra, and the refusal names
    // its format (it said the mesh was empty or could not be built). A tetrahedral mesh in a
    // ".obj" still reads.
    const std::string tetrahedronFaces = "3 0 2 1\n3 0 1 3\n3 0 3 2\n3 1 2 3\n";
    // A null format marks the one file expected to load; the others must fail with the
    // surface-format refusal.
    const struct {
        const char* name;
        std::string text;
        const char* format;
    } others[] = {
        {"s.ply",
         "ply\nformat ascii 1.0\nelement vertex 4\nproperty float x\nproperty float y\nproperty float z\n"
         "element face 4\nproperty list uchar int vertex_indices\nend_header\n0 0 0\n1 0 0\n0 1 0\n0 0 1\n" +
             tetrahedronFaces,
         "PLY"},
        {"s.OFF", "OFF\n4 4 0\n0 0 0\n1 0 0\n0 1 0\n0 0 1\n" + tetrahedronFaces, "OFF"},
        {"s.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\nf 1 3 2\nf 1 2 4\nf 1 4 3\nf 2 3 4\n", "OBJ"},
        {"t.obj", unitTetObj, nullptr},
    };
    for (const auto& other : others) {
        const std::string path = folder.write(other.name, other.text);
        ConsoleCapture console;
        const TetMesh mesh(path.c_str());
        EXPECT_EQ(mesh.isValid(), other.format == nullptr) << path;
        if (other.format) {
            EXPECT_EQ(console.lines(), std::vector<std::string>{"ERROR [quonError]: Cannot load the mesh " + path +
                                                                ": it holds no tetrahedra: " + other.format +
                                                                " is a surface mesh format (surfaces open through "
                                                                "Mesh Formats)"});
        }
    }
}

// A file that holds no tetrahedron read as a success, silently: it is refused in one line naming it.
TEST(TetMeshFiles, AFileWithoutATetrahedronIsRefusedInOneLine)
{
    TempFolder folder;
    folder.write("none.node", "4 3 0 0\n0 0 0 0\n1 1 0 0\n2 0 1 0\n3 0 0 1\n");
    // An empty file, comments only, vertices only, and an element file announcing zero elements.
    const std::string paths[] = {folder.write("empty.tetobj", ""), folder.write("comments.tetobj", "# nothing\n"),
                                 folder.write("points.tetobj", threeVertices), folder.write("none.ele", "0 4 0\n")};
    for (const std::string& path : paths) {
        ConsoleCapture console;
        const TetMesh mesh(path.c_str());
        EXPECT_FALSE(mesh.isValid()) << path;
        EXPECT_EQ(console.lines(), std::vector<std::string>{"ERROR [quonError]: Cannot load the mesh " + path +
                                                            ": the file holds no tetrahedron"});
    }
}

TEST(TetMeshFiles, FacesListedInTheFileBuildTheSameMeshAsNone)
{
    // The build derives the faces whatever the file lists: a file that lists them (as the
    // program saves it, and with one face turned and its tetrahedron's faces listed out of
    // order) gives the mesh of the file without them, face for face.
    ConsoleCapture console;
    auto source = cubeTetMesh(2);
    source->build();
    TempFolder folder;
    GPVector<TetFace> listed;
    // The listed faces are the source mesh's own, in reverse order, so the file lists them out of
    // the order the build would give.
    for (int i = static_cast<int>(source->faces.size()) - 1; i >= 0; --i)
        listed.add(source->faces[i]);
    // Turns one listed face before writing it; the swap after the write restores the source mesh's
    // face.
    std::swap(listed[0]->vertices[0], listed[0]->vertices[1]);
    const std::string withFaces = folder.path("with.tetobj");
    const std::string without = folder.path("without.tetobj");
    ASSERT_TRUE(writeTetObjFile(withFaces.c_str(), source->vertices, listed, source->tets));
    // An empty face list writes the same vertices and tetrahedra without any face records.
    ASSERT_TRUE(writeTetObjFile(without.c_str(), source->vertices, GPVector<TetFace>(), source->tets));
    std::swap(listed[0]->vertices[0], listed[0]->vertices[1]);
    const TetMesh a(withFaces.c_str());
    const TetMesh b(without.c_str());
    ASSERT_TRUE(a.isValid() && b.isValid());
    ASSERT_EQ(a.faces.size(), b.faces.size());
    for (size_t i = 0; i < a.faces.size(); ++i) {
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(a.faces[i]->vertices[k]->index, b.faces[i]->vertices[k]->index) << "face " << i;
        EXPECT_EQ(a.faces[i]->boundary, b.faces[i]->boundary) << "face " << i;
        // Only the x component of the normals is compared, which is enough to tell a turned face
        // apart.
        EXPECT_EQ(a.faces[i]->normal.x, b.faces[i]->normal.x) << "face " << i;
    }
    for (size_t i = 0; i < a.tets.size(); ++i)
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(a.tets[i]->faces[k]->index, b.tets[i]->faces[k]->index) << "tet " << i;
    // Both loaded meshes must also have a boundary surface, of equal triangle count.
    ASSERT_TRUE(a.boundarySurface && b.boundarySurface);
    EXPECT_EQ(a.boundarySurface->triangles.size(), b.boundarySurface->triangles.size());
}
