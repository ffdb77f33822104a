/*
 * Checks the export writers and the view-file reader and writer, either by writing into a
 * TempFolder and comparing the whole text through fileText, or by reading the file back. PLY,
 * tensor-grid and FLD output is matched character by character. JVX and view files round-trip, and
 * edited copies of a written file exercise each refusal. A failed read must print its single
 * captured message and leave the output as the caller passed it.
 */
#include "FileIO/ExportFormats.h"
#include "FileIO/ViewFile.h"
#include "support/ConsoleCapture.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <fstream>
#include <sstream>

using QuonMath::Vector3;

TEST(ExportFormats, PlyOfTwoTrianglesListsNineNumbersPerVertexAndFacesEndingInABlank)
{
    TempFolder folder;
    const std::string path = folder.path("two.ply");
    // The arguments are positions, normals and triangles. Each vertex line prints the position,
    // the normal and three zeros for vx, vy, vz, all with six decimals. Each face line starts with
    // its corner count, 3.
    ASSERT_TRUE(writePlyAsciiArrays(path.c_str(), {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0.5}},
                                    {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}}, {{0, 1, 2}, {2, 1, 3}}));
    EXPECT_EQ(fileText(path), "ply\nformat ascii 1.0\ncomment created by Morvel\nelement vertex 4\n"
                              "property float32 x\nproperty float32 y\nproperty float32 z\n"
                              "property float32 nx\nproperty float32 ny\nproperty float32 nz\n"
                              "property float32 vx\nproperty float32 vy\nproperty float32 vz\n"
                              "element face 2\nproperty list uint8 int32 vertex_indices\nend_header\n"
                              "0.000000 0.000000 0.000000 0.000000 0.000000 1.000000 0.000000 0.000000 0.000000\n"
                              "1.000000 0.000000 0.000000 0.000000 0.000000 1.000000 0.000000 0.000000 0.000000\n"
                              "0.000000 1.000000 0.000000 0.000000 0.000000 1.000000 0.000000 0.000000 0.000000\n"
                              "1.000000 1.000000 0.500000 0.000000 0.000000 1.000000 0.000000 0.000000 0.000000\n"
                              "3 0 1 2 \n3 2 1 3 \n");
    // Even with no data, a path inside a folder that does not exist makes the writer return false.
    EXPECT_FALSE(writePlyAsciiArrays(folder.path("no/such/folder.ply").c_str(), {}, {}, {}));
}

TEST(ExportFormats, JvxSurfaceReadsBackOnItsFacesAndRefusesOtherFaces)
{
    TempFolder folder;
    const std::string path = folder.path("s.jvx");
    const JvxSurfaceRecord record{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}},
                                  {{0, 1, 2}, {2, 1, 3}},
                                  {{0.5, 0.25, 0}, {-1, 2, 0.125}},
                                  {{1, 2, 3}, {4, 5, 6}}};
    ASSERT_TRUE(writeJvxSurfaceArrays(path.c_str(), record));
    std::vector<Vector3> vectors;
    std::vector<TriangleIndices> matchings;
    // The reader is given the faces to expect and fills vectors and matchings. 2 and 0.125 are
    // exact in binary, hence EXPECT_EQ.
    ASSERT_TRUE(readJvxSurfaceArrays(path.c_str(), record.faces, vectors, matchings));
    ASSERT_EQ(vectors.size(), 2u);
    EXPECT_EQ(vectors[1].y, 2.0);
    EXPECT_EQ(vectors[1].z, 0.125);
    EXPECT_EQ(matchings, record.matchings);

    // The same faces with their corners in another order, too few faces in the file, a face line
    // that does not parse, matchings that are no integers or lie beyond int's range (whose
    // conversion would be undefined): each refused with the one message, the outputs kept.
    std::string cut = fileText(path);
    // Cutting before the second face line leaves a file with one face for a record of two.
    cut = cut.substr(0, cut.find("\t\t\t\t\t<f>2 1 3</f>"));
    std::string broken = fileText(path);
    // 12 is the length of "<f>2 1 3</f>", so the whole face is replaced; the same holds for "<m>4
    // 5 6</m>" below.
    broken.replace(broken.find("<f>2 1 3</f>"), 12, "<f>2 x 3</f>");
    const auto withMatching = [&](const char* name, const char* matching) {
        std::string text = fileText(path);
        text.replace(text.find("<m>4 5 6</m>"), 12, matching);
        return folder.write(name, text);
    };
    // The first case is the untouched file with its first face passed as 1, 2, 0: the same corners
    // rotated, and still refused.
    const std::vector<std::pair<std::string, std::vector<TriangleIndices>>> cases = {
        {path, {{1, 2, 0}, {2, 1, 3}}},
        {folder.write("cut.jvx", cut), record.faces},
        {folder.write("broken.jvx", broken), record.faces},
        {withMatching("half.jvx", "<m>4 5.5 6</m>"), record.faces},
        {withMatching("huge.jvx", "<m>4 1e10 6</m>"), record.faces},
        {withMatching("below.jvx", "<m>-3e9 5 6</m>"), record.faces},
    };
    for (const auto& [file, faces] : cases) {
        SCOPED_TRACE(file);
        ConsoleCapture console;
        EXPECT_FALSE(readJvxSurfaceArrays(file.c_str(), faces, vectors, matchings));
        EXPECT_EQ(console.lines(), std::vector<std::string>{"ERROR: can't read jvx file."});
        // matchings still holds what the earlier successful read put there.
        EXPECT_EQ(matchings, record.matchings);
    }
}

TEST(ExportFormats, TensGridListsKFastestThenJThenI)
{
    TempFolder folder;
    const std::string path = folder.path("g.tensGrid");
    // The callback returns the inDomain value (i here) and five components for grid point (i, j,
    // k), with indices 0 and 1 on each axis.
    ASSERT_TRUE(writeTensGridText(path.c_str(), 2, [](int i, int j, int k) {
        return TensGridValue{double(i), {double(i), double(j), double(k), 0.5, -1}};
    }));
    std::string expected = "2\n# i j k inDomain <a b c d e>\n";
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            for (int k = 0; k < 2; ++k) {
                char line[128];
                // Integer values written as doubles print with six decimals, hence %d.000000.
                std::snprintf(line, sizeof line,
                              "%d %d %d %d.000000 <%d.000000 %d.000000 %d.000000 0.500000 -1.000000>\n", i, j, k, i, i,
                              j, k);
                expected += line;
            }
    EXPECT_EQ(fileText(path), expected);
}

TEST(ExportFormats, FldWritesSixNumbersEachFollowedByABlankAndReportsAStreamThatDidNotOpen)
{
    TempFolder folder;
    const std::string path = folder.path("f.fld");
    ASSERT_TRUE(writeFldArrays(path.c_str(), {{Vector3(1, 0, 0), Vector3(0, -0.5, 0.25)}}));
    // The count line comes first. These numbers print without trailing zeros, unlike the PLY
    // writer's six decimals.
    EXPECT_EQ(fileText(path), "1\n1 0 0 0 -0.5 0.25 \n");
    EXPECT_FALSE(writeFldArrays(folder.path("no/such/folder.fld").c_str(), {}));
}

TEST(ViewFiles, RoundTripKeepsSixDecimalsAndAShortFileChangesNothing)
{
    TempFolder folder;
    const std::string path = folder.path("v.trans");
    ViewFileRecord record;
    record.spare = 0.25;
    record.zoom = 1.2345678;
    record.translation = {0.5, -1.25, 3.0000004};
    record.pointer = {0.125f, -0.75f};
    for (int i = 0; i < 16; ++i)
        record.rotation[i] = 0.1f * static_cast<float>(i) - 0.7f;
    ASSERT_TRUE(writeViewFile(path.c_str(), record));
    ViewFileRecord read;
    ASSERT_TRUE(readViewFile(path.c_str(), read));
    // 5e-7 is half a unit in the sixth decimal, so 3.0000004 reads back as 3 and still passes.
    EXPECT_NEAR(read.zoom, record.zoom, 5e-7);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(read.translation[i], record.translation[i], 5e-7);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(read.rotation[i], record.rotation[i], 5e-7);
    // 0.125 and −0.75 print exactly, so equality holds.
    EXPECT_EQ(read.pointer, record.pointer);

    // Seven lines, or a rotation line with three numbers: nothing of the file is taken.
    std::string text = fileText(path);
    // A written file has eight lines, the last four being the rotation rows. rfind from size − 2
    // skips the final newline and finds the one before the last row, so shortFile keeps seven
    // lines.
    const std::string shortFile = text.substr(0, text.rfind('\n', text.size() - 2) + 1);
    std::string threeNumbers = text;
    // Erasing from the last blank drops the last rotation number and the newline after it; the
    // newline is then added back.
    threeNumbers.erase(threeNumbers.rfind(' '));
    threeNumbers += "\n";
    for (const std::string& bad : {folder.write("short.trans", shortFile), folder.write("three.trans", threeNumbers)}) {
        ViewFileRecord kept;
        ConsoleCapture console;
        EXPECT_FALSE(readViewFile(bad.c_str(), kept));
        EXPECT_EQ(console.lines().size(), 1u);
        EXPECT_EQ(kept.zoom, 1.0);
        EXPECT_EQ(kept.rotation[0], 0.0f);
    }
}

// A value beyond single precision in the rotation or the trackball position would be infinite
// in the view, which a saved file could not hold; the largest finite one saves and reopens.
TEST(ViewFiles, WhatOpensAlsoSavesAndReopens)
{
    TempFolder folder;
    const std::string lines = "0\n1\n0 0 0\n";
    const std::string rotation = "1 0 0 0\n0 1 0 0\n0 0 1 0\n0 0 0 1\n";
    std::string hugeRotation = rotation;
    // 4e38 and −1e39 both exceed the largest float, about 3.4028235e38.
    hugeRotation.replace(0, 1, "4e38");
    for (const std::string& bad : {folder.write("rotation.trans", lines + "0 0\n" + hugeRotation),
                                   folder.write("pointer.trans", lines + "0 -1e39\n" + rotation)}) {
        SCOPED_TRACE(bad);
        ViewFileRecord kept;
        ConsoleCapture console;
        EXPECT_FALSE(readViewFile(bad.c_str(), kept));
        ASSERT_EQ(console.lines().size(), 1u);
        EXPECT_NE(console.lines()[0].find(bad), std::string::npos);
        EXPECT_EQ(kept.rotation[0], 0.0f);
        EXPECT_EQ(kept.pointer[1], 0.0f);
    }

    std::string largest = rotation;
    // 3.4028234e38 read into the float rotation gives FLT_MAX. Zoom 1e300 is accepted too, and
    // saving and rereading must reproduce both values exactly.
    largest.replace(0, 1, "3.4028234e38");
    const std::string path = folder.write("largest.trans", "0\n1e300\n0 0 0\n0 0\n" + largest);
    ViewFileRecord read;
    ASSERT_TRUE(readViewFile(path.c_str(), read));
    EXPECT_EQ(read.rotation[0], FLT_MAX);
    const std::string saved = folder.path("saved.trans");
    ASSERT_TRUE(writeViewFile(saved.c_str(), read));
    ViewFileRecord again;
    ASSERT_TRUE(readViewFile(saved.c_str(), again));
    EXPECT_EQ(again.rotation, read.rotation);
    EXPECT_EQ(again.zoom, read.zoom);
}

TEST(ViewFiles, TheGeneratedVeroneseViewsLoadAsFrontAndSideOfTheSphere)
{
    // The path is relative, so the test depends on the folder it runs from.
    const std::string folder = "../data/26_gamma_r_sq_minus_gamma_s_sq_levelsets/";
    ViewFileRecord front, side;
    ASSERT_TRUE(readViewFile((folder + "sphere1.trans").c_str(), front));
    ASSERT_TRUE(readViewFile((folder + "sphere_side.trans").c_str(), side));
    for (const ViewFileRecord* view : {&front, &side}) {
        EXPECT_DOUBLE_EQ(view->zoom, 0.9);
        EXPECT_DOUBLE_EQ(view->translation[2], -3.0);
        // A rotation: orthonormal columns, the homogeneous row and column untouched.
        for (int a = 0; a < 3; ++a)
            for (int b = 0; b < 3; ++b) {
                double dot = 0.0;
                for (int r = 0; r < 3; ++r)
                    dot += view->rotation[4 * a + r] * view->rotation[4 * b + r];
                EXPECT_NEAR(dot, a == b ? 1.0 : 0.0, 1e-6);
            }
        EXPECT_EQ(view->rotation[15], 1.0f);
    }
    // Front: the sphere as the view starts; side: its +x direction turned towards the viewer (+z).
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(front.rotation[i], i % 5 == 0 ? 1.0f : 0.0f);
    // rotation[2] is the z component of column 0 and rotation[5] the y–y entry: x turns to z while
    // y stays.
    EXPECT_NEAR(side.rotation[2], 1.0, 1e-6);
    EXPECT_NEAR(side.rotation[5], 1.0, 1e-6);
}
