/*
 * Tests the exporters on one tetrahedron whose four vertex tensors are all diag(3, 2, 1): the JVX
 * tetrahedron file, the FLD file of per-tet frames and the tensor grid file. SetUp builds the mesh
 * before creating the field and fills the tensors last, so each test starts from a complete field.
 * The JVX tests call computeTetFrames before writing, and the grid test calls buildRegularGrid
 * between its refused and accepted writes. Each file goes into a TempFolder and is checked through
 * fileText and the count helper.
 */
#include "Fields/ExportFiles.h"
#include "Fields/TensorField3D.h"
#include "ShapeObjects/TetMeshFixtures.h"
#include "support/ConsoleCapture.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using QuonMath::Matrix33;
using QuonMath::Vector3;

namespace {

// Counts overlapping matches, because the search resumes one character past each match: "aa"
// occurs twice in "aaa".
size_t count(const std::string& text, const std::string& fragment)
{
    size_t n = 0;
    for (size_t at = text.find(fragment); at != std::string::npos; at = text.find(fragment, at + 1))
        ++n;
    return n;
}

// A field on the unit tetrahedron, every vertex tensor diag(3, 2, 1).
class FieldOnOneTet : public testing::Test {
protected:
    void SetUp() override
    {
        ConsoleCapture quiet;
        mesh = tetmesh_fixtures::makeUnitTet();
        mesh->build();
        field = TensorField3D::create(mesh.get());
        // A fatal failure here makes gtest skip the test body, so no test runs on a null field.
        ASSERT_TRUE(field);
        for (const TetVert* v : mesh->vertices)
            field->vertexTensors[v] = Matrix33::diagonal(3, 2, 1);
    }

    TempFolder folder;
    std::unique_ptr<TetMesh> mesh;
    std::unique_ptr<TensorField3D> field;
};

} // namespace

TEST_F(FieldOnOneTet, JvxExportListsTheTetItsFramesAndItsFourBoundaryFaces)
{
    field->computeTetFrames();
    const std::string path = folder.path("t.jvx");
    ASSERT_TRUE(writeJvxTetFile(path.c_str(), *field));
    const std::string text = fileText(path);
    // Two point lists of four: the tet's vertices and the boundary faces' vertices, which is why
    // eight <p> lines are expected.
    EXPECT_EQ(count(text, "<points num=\"4\">"), 2u);
    EXPECT_EQ(count(text, "\t\t\t\t\t<p>"), 8u);
    EXPECT_NE(text.find("\t\t\t\t\t<tet>0 1 2 3</tet>\n"), std::string::npos);
    // The matching line (four codes) and three field lines (three numbers each).
    EXPECT_EQ(count(text, "\t\t\t\t\t<v>"), 4u);
    EXPECT_EQ(count(text, "\t\t\t\t\t<v>-1 -1 -1 -1</v>\n"), 1u);
    for (const char* name : {"Field0", "Field1", "Field2"})
        EXPECT_EQ(count(text, std::string("name=\"") + name + "\" base=\"element\""), 1u) << name;
    EXPECT_EQ(count(text, "\t\t\t\t\t<f>"), 4u);
    EXPECT_EQ(count(text, "\t\t\t\t\t<c>"), 4u);
    // "</jvx-model>\n" is 13 characters, so the file must end with this closing tag.
    EXPECT_EQ(text.substr(text.size() - 13), "</jvx-model>\n");
}

TEST_F(FieldOnOneTet, JvxExportSkipsAndReportsABoundaryFaceOffTheBoundary)
{
    field->computeTetFrames();
    // All four vertices start on the boundary; clearing vertex 3 takes three faces off it, leaving
    // only face 0 1 2.
    mesh->vertices[3]->boundary = 0;
    const std::string path = folder.path("t.jvx");
    ConsoleCapture console;
    ASSERT_TRUE(writeJvxTetFile(path.c_str(), *field));
    EXPECT_TRUE(console.contains("At least one of the verts not on surface!"));
    // Only the face without vertex 3 stays; nothing is written as −1.
    EXPECT_EQ(count(fileText(path), "\t\t\t\t\t<f>"), 1u);
    EXPECT_EQ(count(fileText(path), "<f>-1"), 0u);
}

TEST_F(FieldOnOneTet, FldWritesAndStoresTheFrameOfTheAveragedTensor)
{
    const std::string path = folder.path("t.fld");
    ASSERT_TRUE(writeFldFile(path.c_str(), *field));
    std::istringstream in(fileText(path));
    int n = 0;
    double v[6];
    in >> n >> v[0] >> v[1] >> v[2] >> v[3] >> v[4] >> v[5];
    EXPECT_EQ(n, 1);
    // For diag(3, 2, 1) the major eigenvector is ±x and the middle one ±y; the sign is free, so
    // absolute values are compared.
    const double expected[6] = {1, 0, 0, 0, 1, 0};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(std::abs(v[i]), expected[i]) << i;
    const Tet* t = mesh->tets[0];
    const Vector3 e3 = Vector3::cross(field->tetEigenvectors[0][t], field->tetEigenvectors[1][t]);
    // The third frame vector must equal the cross product of the first two exactly, so the stored
    // frame is right-handed.
    EXPECT_EQ((field->tetEigenvectors[2][t] - e3).length(), 0.0);
    EXPECT_FALSE(writeFldFile(folder.path("no/such/t.fld").c_str(), *field));
}

TEST_F(FieldOnOneTet, TensGridNeedsAGridAndWritesItsCells)
{
    const std::string path = folder.path("g.tensGrid");
    {
        ConsoleCapture console;
        // Without a regular grid the write is refused with exactly one console line.
        EXPECT_FALSE(writeTensGridFile(path.c_str(), *field));
        EXPECT_EQ(console.lines().size(), 1u);
    }
    field->buildRegularGrid(2);
    ASSERT_TRUE(writeTensGridFile(path.c_str(), *field));
    const std::string text = fileText(path);
    // The header is the grid size, 2, and a column legend, 31 characters in all; the 2³ = 8 cell
    // lines then bring the newline count to 10.
    EXPECT_EQ(text.substr(0, 31), "2\n# i j k inDomain <a b c d e>\n");
    EXPECT_EQ(count(text, "\n"), 10u);
    EXPECT_NE(text.find("\n1 1 0 "), std::string::npos);
}
