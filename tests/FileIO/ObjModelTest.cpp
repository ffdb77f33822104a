/*
 * Checks ObjModel::load, which returns 1 and fills vertices, faces, materials and scene records,
 * or returns 0 with an empty model and the reason in model.error. One-based and negative OBJ
 * indices become zero-based, and -1 marks an index a corner leaves out. A material named by usemtl
 * is looked up by prefix among those that mtllib loaded. Unknown keywords, bad material values and
 * oversized faces are printed to the console and skipped, and the load still succeeds. The file's
 * faults leave the printing to the caller.
 */
#include "FileIO/ObjModel.h"
#include "MeshFileFixtures.h"
#include "support/ConsoleCapture.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace {

std::string repeatLines(const std::string& line, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += line + "\n";
    return text;
}

std::vector<int> indices(const int* first, int count)
{
    return std::vector<int>(first, first + count);
}

TEST(ObjModel, CornerFormsAndNegativeIndices)
{
    TempFolder folder;
    // Nine of each record. The first face uses full v/t/n corners; "1/2/3" gives vertex 0, texture
    // 1 and normal 2.
    const std::string text = repeatLines("v 0 0 0", 9) + repeatLines("vt 0.5 0.25", 9) + repeatLines("vn 0 0 1", 9) +
                             "f 1/2/3 4/5/6 7/8/9\n"
                             "f -4 -3 -2 -1\n"
                             "f 2//5 3 4\n"
                             "f 1/2 3/4 5/6\n";
    ObjModel model;
    ASSERT_EQ(model.load(folder.write("corners.obj", text).c_str()), 1) << model.error;
    ASSERT_EQ(model.faces.size(), 4u);
    const ObjFace& full = model.faces[0];
    EXPECT_EQ(full.vertexCount, 3);
    EXPECT_EQ(indices(full.vertexIndex, 3), (std::vector<int>{0, 3, 6}));
    EXPECT_EQ(indices(full.textureIndex, 3), (std::vector<int>{1, 4, 7}));
    EXPECT_EQ(indices(full.normalIndex, 3), (std::vector<int>{2, 5, 8}));
    // With nine vertices read, -4 is 9 - 4 = 5, so the negative face is {5, 6, 7, 8}.
    EXPECT_EQ(indices(model.faces[1].vertexIndex, 4), (std::vector<int>{5, 6, 7, 8}));
    const ObjFace& noTexture = model.faces[2];
    // "2//5" leaves out the texture, which reads as -1. The next corner "3" has no normal, so its
    // normal is -1 too.
    EXPECT_EQ(noTexture.vertexIndex[0], 1);
    EXPECT_EQ(noTexture.textureIndex[0], -1);
    EXPECT_EQ(noTexture.normalIndex[0], 4);
    EXPECT_EQ(noTexture.normalIndex[1], -1);
    EXPECT_EQ(indices(model.faces[3].textureIndex, 3), (std::vector<int>{1, 3, 5}));
    EXPECT_EQ(indices(model.faces[3].normalIndex, 3), (std::vector<int>{-1, -1, -1}));
    EXPECT_DOUBLE_EQ(model.textureCoords[0].y, 0.25);
    // The texture line gave two values, so the missing third is 0.
    EXPECT_DOUBLE_EQ(model.textureCoords[0].z, 0.0);
}

TEST(ObjModel, NegativeIndicesCountBackFromTheVerticesReadSoFar)
{
    TempFolder folder;
    ObjModel model;
    // Only four vertices precede the face, so -4 is vertex 0. Counting from the final twenty would
    // give 16.
    const std::string text = repeatLines("v 1 2 3", 4) + "f -4 -3 -2 -1\n" + repeatLines("v 0 0 0", 16);
    ASSERT_EQ(model.load(folder.write("back.obj", text).c_str()), 1) << model.error;
    EXPECT_EQ(indices(model.faces[0].vertexIndex, 4), (std::vector<int>{0, 1, 2, 3}));
    // Twenty vertices are all kept.
    EXPECT_EQ(model.vertices.size(), 20u);
}

TEST(ObjModel, MaterialsFromTheLibraryAndGroupsIgnored)
{
    TempFolder folder;
    const std::string library = folder.write("scene.mtl", "# materials\n"
                                                          "newmtl red_plastic\n"
                                                          "Ka 0.1 0 0\nKd 0.9 0.1 0.1\nKs 0.5 0.5 0.5\n"
                                                          "Ns 32\nd 0.5\nr 0.25\nsharpness 60\nNi 1.5\nillum 2\n"
                                                          "map_Ka bricks.ppm\n"
                                                          "newmtl green\n");
    // mtllib takes the path that folder.write returned. The o, g and s lines must be accepted
    // without output, as the empty capture below checks.
    const std::string text = "mtllib " + library +
                             "\n"
                             "o thing\ng group one\ns 1\n"
                             "v 0 0 0\nv 1 0 0\nv 0 1 0\n"
                             "usemtl red\nf 1 2 3\n"
                             "usemtl green\nf 1 2 3\n"
                             "usemtl blue\nf 1 2 3\n";
    ObjModel model;
    ConsoleCapture capture;
    ASSERT_EQ(model.load(folder.write("scene.obj", text).c_str()), 1) << model.error;
    EXPECT_EQ(capture.text(), "");
    ASSERT_EQ(model.materials.size(), 2u);
    const ObjMaterial& red = model.materials[0];
    EXPECT_EQ(red.name, "red_plastic");
    // Ka, Kd and Ks fill ambient, diffuse and specular. Ns, d, r, sharpness and Ni fill shininess,
    // transparency, reflection, glossiness and refraction index. map_Ka gives the texture file
    // name.
    EXPECT_DOUBLE_EQ(red.ambient.x, 0.1);
    EXPECT_DOUBLE_EQ(red.diffuse.y, 0.1);
    EXPECT_DOUBLE_EQ(red.specular.z, 0.5);
    EXPECT_DOUBLE_EQ(red.shininess, 32);
    EXPECT_DOUBLE_EQ(red.transparency, 0.5);
    EXPECT_DOUBLE_EQ(red.reflection, 0.25);
    EXPECT_DOUBLE_EQ(red.glossiness, 60);
    EXPECT_DOUBLE_EQ(red.refractionIndex, 1.5);
    EXPECT_EQ(red.textureFilename, "bricks.ppm");
    // A material without settings keeps the defaults.
    const ObjMaterial& green = model.materials[1];
    EXPECT_EQ(green.name, "green");
    EXPECT_DOUBLE_EQ(green.ambient.x, 0.2);
    EXPECT_DOUBLE_EQ(green.diffuse.z, 0.8);
    EXPECT_DOUBLE_EQ(green.specular.y, 1.0);
    EXPECT_DOUBLE_EQ(green.transparency, 1.0);
    EXPECT_DOUBLE_EQ(green.glossiness, 98.0);
    EXPECT_DOUBLE_EQ(green.refractionIndex, 1.0);
    // usemtl picks the first material whose name begins with the given one.
    ASSERT_EQ(model.faces.size(), 3u);
    // "red" matches "red_plastic" as a prefix and "green" matches exactly. "blue" begins no
    // material name, so its face gets -1.
    EXPECT_EQ(model.faces[0].materialIndex, 0);
    EXPECT_EQ(model.faces[1].materialIndex, 1);
    EXPECT_EQ(model.faces[2].materialIndex, -1);
}

TEST(ObjModel, SceneRecords)
{
    TempFolder folder;
    const std::string text = "v 0 0 0\nv 0 0 5\nvn 0 1 0\nvn 1 0 0\nvt 0 0\n"
                             "sp 1/1 1 2\npl 2 2 1\nlp 2\nld 1 2\nlq 1 2 1 2\nc 2 1 1\n";
    ObjModel model;
    ASSERT_EQ(model.load(folder.write("scene.obj", text).c_str()), 1) << model.error;
    ASSERT_EQ(model.spheres.size(), 1u);
    EXPECT_EQ(model.spheres[0].positionIndex, 0);
    EXPECT_EQ(model.spheres[0].upNormalIndex, 0);
    EXPECT_EQ(model.spheres[0].equatorNormalIndex, 1);
    EXPECT_EQ(model.spheres[0].textureIndex[0], 0);
    EXPECT_EQ(model.spheres[0].textureIndex[1], -1);
    ASSERT_EQ(model.planes.size(), 1u);
    EXPECT_EQ(model.planes[0].positionIndex, 1);
    ASSERT_EQ(model.pointLights.size(), 1u);
    EXPECT_EQ(model.pointLights[0].positionIndex, 1);
    ASSERT_EQ(model.discLights.size(), 1u);
    EXPECT_EQ(model.discLights[0].normalIndex, 1);
    ASSERT_EQ(model.quadLights.size(), 1u);
    EXPECT_EQ(indices(model.quadLights[0].vertexIndex, 4), (std::vector<int>{0, 1, 0, 1}));
    ASSERT_TRUE(model.camera);
    EXPECT_EQ(model.camera->positionIndex, 1);
    EXPECT_EQ(model.camera->lookAtIndex, 0);
    EXPECT_EQ(model.camera->upNormalIndex, 0);
}

TEST(ObjModel, UnknownKeywordsAreReportedAndSkipped)
{
    TempFolder folder;
    // Ka comes before any newmtl and bump is not a keyword the reader knows. Both are reported,
    // but the m material is still kept.
    const std::string library = folder.write("early.mtl", "Ka 1 1 1\nnewmtl m\nbump x.ppm\n");
    ObjModel model;
    ConsoleCapture capture;
    ASSERT_EQ(model.load(folder.write("odd.obj", "mtllib " + library + "\nv 1 2 3\nbevel 4\n").c_str()), 1);
    EXPECT_EQ(model.vertices.size(), 1u);
    ASSERT_EQ(model.materials.size(), 1u);
    const std::vector<std::string> lines = capture.lines();
    // A material-file report takes two lines, the message and then the raw line after a tab. The
    // scene report is one line with the text quoted, which makes 2 + 2 + 1 = 5.
    ASSERT_EQ(lines.size(), 5u) << capture.text();
    EXPECT_EQ(lines[0], "Unknown command 'Ka' in material file " + library + " at line 1:");
    EXPECT_EQ(lines[1], "\tKa 1 1 1");
    EXPECT_EQ(lines[2], "Unknown command 'bump' in material file " + library + " at line 3:");
    EXPECT_EQ(lines[4], "Unknown command 'bevel' in scene code at line 3: \"bevel 4\".");
}

// A word where a material file has a number is named; the material keeps the value it had.
TEST(ObjModel, MaterialWordsAreNamedAndLeaveTheValue)
{
    TempFolder folder;
    // The word in Kd makes the whole triple keep its default of 0.8, not just the middle
    // component. "Ns ten" leaves the 10 set by the line before.
    const std::string library = folder.write("words.mtl", "newmtl m\nKd 0.5 x 0.5\nNs 10\nNs ten\n");
    ObjModel model;
    ConsoleCapture capture;
    ASSERT_EQ(model.load(folder.write("words.obj", "mtllib " + library + "\nv 1 2 3\n").c_str()), 1) << model.error;
    ASSERT_EQ(model.materials.size(), 1u);
    EXPECT_EQ(model.materials[0].diffuse, QuonMath::Vector3(0.8, 0.8, 0.8));
    EXPECT_EQ(model.materials[0].shininess, 10.0);
    EXPECT_EQ(capture.lines(),
              (std::vector<std::string>{
                  "Material file " + library + ", line 2: \"x\" is not a number; the material keeps its value",
                  "Material file " + library + ", line 4: \"ten\" is not a number; the material keeps its value"}));
}

TEST(ObjModel, FaceWithMoreThanFourCornersIsSkipped)
{
    TempFolder folder;
    ObjModel model;
    ConsoleCapture capture;
    const std::string text = repeatLines("v 0 0 0", 6) + "f 1 2 3 4 5 6\nf 1 2 3 4\nf 1 2 3 4 5\n";
    ASSERT_EQ(model.load(folder.write("hexagon.obj", text).c_str()), 1) << model.error;
    ASSERT_EQ(model.faces.size(), 1u);
    EXPECT_EQ(model.faces[0].vertexCount, 4);
    // One line for all of them.
    EXPECT_EQ(capture.lines(),
              std::vector<std::string>{"2 faces with more than 4 corners skipped (the first at line 7)"});
}

// The reason goes to the caller, whose one line names the file.
TEST(ObjModel, UnreadableFileGivesAnEmptyModelAndTheReason)
{
    ObjModel model;
    ConsoleCapture capture;
    // A missing file gives 0 and the strerror text for ENOENT in model.error, while nothing is
    // printed.
    EXPECT_EQ(model.load("no/such/file.obj"), 0);
    EXPECT_TRUE(model.vertices.empty());
    EXPECT_EQ(model.error, std::string("couldn't open the file: ") + std::strerror(ENOENT));
    EXPECT_TRUE(capture.lines().empty()) << capture.text();
}

struct BadObj {
    const char* name;
    std::string text;
    const char* message;
};

// Lets gtest print a case by its name instead of the whole file text.
void PrintTo(const BadObj& c, std::ostream* out)
{
    *out << c.name;
}

class ObjRejects : public ::testing::TestWithParam<BadObj> {};

// Every malformed file must give 0, the exact reason, and no vertices or faces, even where
// vertices were read before the fault.
TEST_P(ObjRejects, WithTheFaceLineAndAnEmptyModel)
{
    TempFolder folder;
    ObjModel model;
    EXPECT_EQ(model.load(folder.write("bad.obj", GetParam().text).c_str()), 0);
    EXPECT_EQ(model.error, GetParam().message);
    EXPECT_TRUE(model.vertices.empty());
    EXPECT_TRUE(model.faces.empty());
}

const std::string triangleVertices = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
// With three vertices, -4 falls one before the first and "0" is no OBJ index. Both are reported as
// vertex 0 of 3, while a past-the-end index keeps its one-based number.
const BadObj badObjFiles[] = {
    {"VertexPastTheEnd", triangleVertices + "f 1 2 4\n", "the face at line 4 refers to vertex 4 of 3"},
    {"NegativeBeforeTheFirst", triangleVertices + "f -4 1 2\n", "the face at line 4 refers to vertex 0 of 3"},
    {"MissingVertex", triangleVertices + "f 1 0 2\n", "the face at line 4 refers to vertex 0 of 3"},
    {"NormalPastTheEnd", triangleVertices + "vn 0 0 1\nf 1//1 2//2 3//1\n",
     "the face at line 5 refers to normal 2 of 1"},
    {"TexturePastTheEnd", triangleVertices + "f 1/1 2/1 3/1\n",
     "the face at line 4 refers to texture coordinate 1 of 0"},
    {"NormalWord", triangleVertices + "vn 0 0 one\n", "line 4: \"one\" is not a number"},
    {"InfiniteCoordinate", "v 0 1e400 0\n", "line 1: \"1e400\" is not a finite number"},
    {"LightPastAnInt", triangleVertices + "lp -4294967296\n",
     "line 4: the vertex index -4294967296 is out of range (3 so far)"},
    {"CameraWord", triangleVertices + "c 1 two 1\n", "line 4: the index \"two\" is not an integer"},
};

// The case name becomes the test name suffix, so names must stay valid identifiers.
INSTANTIATE_TEST_SUITE_P(MalformedFile, ObjRejects, ::testing::ValuesIn(badObjFiles),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
