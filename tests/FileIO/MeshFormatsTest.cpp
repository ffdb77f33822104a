// The format readers alone: they fill a MeshArrays record and know no mesh.

#include "FileIO/SurfaceMeshFormats.h"
#include "FileIO/TetMeshFormats.h"
#include "MeshFileFixtures.h"
#include "support/ConsoleCapture.h"
#include "support/PathCases.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {
// A record with content of its own, to see that a failed read leaves it alone.
MeshArrays filledRecord()
{
    // Gives the record a position and a triangle but no tets or polygon ends, so any field that a
    // failed read overwrites or fills can be seen afterwards.
    MeshArrays arrays;
    arrays.positions = {{9, 9, 9}};
    arrays.triangles = {{0, 0, 0}};
    return arrays;
}

// Compares against a freshly built filledRecord rather than a stored copy. Only positions,
// triangles, tets and polygon ends are checked. The label goes into each failure message to name
// the case.
void expectUnchanged(const MeshArrays& arrays, const char* what)
{
    const MeshArrays original = filledRecord();
    EXPECT_EQ(arrays.positions, original.positions) << what;
    EXPECT_EQ(arrays.triangles, original.triangles) << what;
    EXPECT_TRUE(arrays.tets.empty() && arrays.polygonEnds.empty()) << what;
}
} // namespace

// With 3 vertices already held by the caller, file corner 1 is the caller's vertex 0 and corner 4
// is the file's first vertex, index 3. A corner of -1 is the last vertex read so far, index 3 + 2
// - 1 = 4, which gives {0, 3, 4}. Only the file's own two vertices land in positions.
TEST(MeshFormats, TetObjCornersCountOverTheCallersVerticesFollowedByTheFiles)
{
    TempFolder folder;
    const std::string path = folder.write("m.tetobj", "v 0 0 0\nv 1 0 0\nf 1 4 -1\nt 2 3 4 5\n");
    MeshArrays arrays;
    ASSERT_TRUE(readTetObjArrays(path.c_str(), 3, arrays));
    EXPECT_EQ(arrays.positions.size(), 2u);
    EXPECT_EQ(arrays.triangles, (std::vector<std::array<int, 3>>{{0, 3, 4}}));
    EXPECT_EQ(arrays.tets, (std::vector<std::array<int, 4>>{{1, 2, 3, 4}}));
}

// A file of several megabytes is read in pieces on all threads: relative corners, comments, blank
// lines and "\r\n" breaks read as in one pass, corners count over the vertices before their line
// only (a corner naming a vertex of a later piece is refused), and of several faults the first in
// the file is reported, with its line. Read from a pipe, the text gives the same record.
TEST(MeshFormats, LongTetObjFilesReadAsOnePassAndReportTheFirstFault)
{
    // The reader is told that 5 vertices come before the file's, so every expected index is
    // shifted by 5.
    constexpr int existing = 5;
    std::vector<std::string> lines = {"# a long file"};
    MeshArrays expected;
    for (int i = 0; i < 250000; ++i) {
        // n is the zero-based index the vertex pushed in this pass will have: 5 plus the vertices
        // pushed before it.
        const int n = existing + static_cast<int>(expected.positions.size());
        expected.positions.push_back({double(i % 7), double(i % 11), double(i % 13)});
        // Every third vertex line ends in "\r", which textOf turns into a "\r\n" break.
        lines.push_back("v " + std::to_string(i % 7) + " " + std::to_string(i % 11) + " " + std::to_string(i % 13) +
                        (i % 3 == 0 ? "\r" : ""));
        if (i % 4 == 3) {
            // For i = 3, n = 8, so "t -1 -2 -3 6" reads as {8, 7, 6, 5}. The negatives count back
            // from vertex 8 and the absolute one-based 6 is index 5. The face "f 1 -4 2" becomes
            // {0, 5, 1}.
            lines.push_back("t -1 -2 -3 " + std::to_string(n - 2));
            expected.tets.push_back({n, n - 1, n - 2, n - 3});
            // The blank line sits between the tetrahedron and the face so that empty lines are
            // crossed in every piece.
            lines.push_back("");
            lines.push_back("f 1 -4 2");
            expected.triangles.push_back({0, n - 3, 1});
        }
    }
    const auto textOf = [](const std::vector<std::string>& all) {
        std::string text;
        for (const std::string& line : all)
            text += line + "\n";
        return text;
    };
    TempFolder folder;
    const std::string text = textOf(lines);
    // The text must exceed 3 MiB so that the reader takes the path that splits the file into
    // pieces, not a single pass.
    ASSERT_GT(text.size(), size_t(3) << 20);
    const std::string path = folder.write("long.tetobj", text);
    MeshArrays arrays;
    ASSERT_TRUE(readTetObjArrays(path.c_str(), existing, arrays));
    EXPECT_EQ(arrays.positions, expected.positions);
    EXPECT_EQ(arrays.triangles, expected.triangles);
    EXPECT_EQ(arrays.tets, expected.tets);

    // A pipe tells no size: its text is read as it arrives, in growing steps.
    const std::string pipePath = folder.path("pipe.tetobj");
    // mkfifo gives a path with no known size, so the reader cannot size its pieces from the file.
    ASSERT_EQ(mkfifo(pipePath.c_str(), 0600), 0);
    auto writer = std::make_unique<PipeWriter>(pipePath, text, 1);
    MeshArrays piped;
    const bool pipeRead = readTetObjArrays(pipePath.c_str(), existing, piped);
    // The writer is released right after the read returns and before any ASSERT could leave the
    // test early.
    writer.reset();
    ASSERT_TRUE(pipeRead);
    EXPECT_EQ(piped.positions, expected.positions);
    EXPECT_EQ(piped.triangles, expected.triangles);
    EXPECT_EQ(piped.tets, expected.tets);

    // One-based 140005 is vertex 139999 of the file. Its line comes after 1 + 139999 + 3 × 34999 =
    // 244997 earlier lines, so a fault placed at line index 200000 or 120000 names a vertex the
    // reader has not reached yet.
    const std::string laterVertex = "t 1 2 3 " + std::to_string(existing + 140000);
    struct Fault {
        size_t line;
        std::string record;
    };
    const std::vector<std::vector<Fault>> cases = {
        {{200000, laterVertex}},
        {{250000, "v 1 2"}, {120000, laterVertex}},
        {{60000, "t 1 2 3"}, {60001, "f 1 1 2"}, {240000, "v 1 2"}},
    };
    for (const std::vector<Fault>& faults : cases) {
        std::vector<std::string> faulty = lines;
        // Starting from the line count, which no fault index reaches, lets min keep the smallest
        // faulty line.
        size_t first = faulty.size();
        for (const Fault& fault : faults) {
            faulty[fault.line] = fault.record;
            first = std::min(first, fault.line);
        }
        const std::string faultyPath = folder.write("faulty.tetobj", textOf(faulty));
        // The expected reason follows the first fault only. In the third case the tetrahedron at
        // 60000 hides the bad face at 60001 and the short vertex at 240000.
        const std::string reason =
            faulty[first] == laterVertex
                ? "the vertex index " + std::to_string(existing + 140000) + " names no vertex read so far"
            : faulty[first][0] == 'v' ? "a vertex needs three coordinates"
                                      : "a tetrahedron needs four vertices";
        ConsoleCapture console;
        MeshArrays unread = filledRecord();
        EXPECT_FALSE(readTetObjArrays(faultyPath.c_str(), existing, unread)) << first;
        expectUnchanged(unread, faulty[first].c_str());
        const std::string where = faultyPath + ", line " + std::to_string(first + 1) + ": " + reason;
        EXPECT_EQ(console.lines(), std::vector<std::string>{"ERROR [quonError]: " + where}) << console.text();
    }
}

// Five vertices and two polygons, a triangle and a quad. Corners are kept in one flat list and
// polygonEnds holds the offset just past each polygon. Polygon 1 therefore starts at 3, where
// polygon 0 ends, and runs to 7.
TEST(MeshFormats, SurfacePolygonsAreFlatWithTheirEnds)
{
    TempFolder folder;
    const std::string path =
        folder.write("m.off", "OFF\n5 2 0\n0 0 0\n1 0 0\n1 1 0\n0 1 0\n2 0 0\n3 0 1 2\n4 1 4 2 3\n");
    MeshArrays arrays;
    ASSERT_TRUE(readMeshArrays(path.c_str(), arrays));
    EXPECT_EQ(arrays.positions.size(), 5u);
    EXPECT_EQ(arrays.polygonCorners, (std::vector<int>{0, 1, 2, 1, 4, 2, 3}));
    EXPECT_EQ(arrays.polygonEnds, (std::vector<size_t>{3, 7}));
    EXPECT_EQ(arrays.polygonStart(1), 3u);
}

// A word where a number belongs, and an index past an int, are named with their line: read as 0,
// or wrapped into the vertex range, they made faces the import then refused for another reason.
// Tabs do not separate OFF tokens, so a token of tabs is a word too, never parsed on into the
// next line's numbers.
TEST(MeshFormats, WordsAndIndicesPastAnIntAreNamedWithTheirLine)
{
    const std::string triangle = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
    const std::string plyHeader = "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\n"
                                  "property float z\nelement face 1\nproperty list uchar int vertex_indices\n"
                                  "end_header\n";
    const struct {
        const char* name;
        std::string text;
        std::string reason;
    } cases[] = {
        {"word.off", "OFF\n3 1 0\n0 0 0\n1 x 0\n0 1 0\n3 0 1 2\n", "line 4: \"x\" is not a number"},
        {"tabs.off", "OFF\n3 1 0\n1 2 \t\n4 5 6\n7 8 9\n3 0 1 2\n", "line 3: \"\\t\" is not a number"},
        {"huge.off", "OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 4294967297\n",
         "line 6: the vertex index \"4294967297\" is out of range"},
        {"fraction.off", "OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1.5 2\n",
         "line 6: the vertex index \"1.5\" is not an integer"},
        {"word.obj", triangle + "v 1 zero 0\nf 1 2 3\n", "line 4: \"zero\" is not a number"},
        {"huge.obj", triangle + "f 1 2 4294967298\n", "line 4: the vertex index 4294967298 is out of range (3 so far)"},
        {"slashes.obj", triangle + "f 1 2/x 3\n", "line 4: the index \"x\" is not an integer"},
        {"word.ply", plyHeader + "0 0 0\n1 0 0\n0 one 0\n3 0 1 2\n",
         "line 12 of element 'vertex': \"one\" is not a number"},
        {"huge.ply", plyHeader + "0 0 0\n1 0 0\n0 1 0\n3 0 1 4294967296\n",
         "line 13 of element 'face': \"4294967296\" is out of range"},
    };
    TempFolder folder;
    // Each case runs in its own folder file and capture. The message must carry the mesh path and
    // the line, and the record must stay as filledRecord built it.
    for (const auto& c : cases) {
        const std::string path = folder.write(c.name, c.text);
        ConsoleCapture console;
        MeshArrays arrays = filledRecord();
        EXPECT_FALSE(readMeshArrays(path.c_str(), arrays)) << c.name;
        expectUnchanged(arrays, c.name);
        EXPECT_EQ(console.lines(),
                  std::vector<std::string>{"ERROR [quonError]: Cannot load the mesh " + path + ": " + c.reason})
            << c.name;
    }
    // ".tetobj" names the coordinate, TetGen's node and element files the coordinate and the corner.
    folder.write("m.node", "3 3 0 0\n0 0 0 0\n1 1 0 0\n2 0 0 1e999\n");
    folder.write("n.node", "4 3 0 0\n0 0 0 0\n1 1 0 0\n2 0 1 0\n3 0 0 1\n");
    // The element header announces one tetrahedron of four corners, and its fourth corner is a
    // word.
    folder.write("n.ele", "1 4 0\n0 0 1 2 three\n");
    const struct {
        std::string path;
        bool (*read)(const char*, MeshArrays&);
        std::string line;
    } meshes[] = {
        {folder.write("word.tetobj", "v 0 0 0\nv 1 zero 0\n"),
         [](const char* p, MeshArrays& a) { return readTetObjArrays(p, 0, a); },
         "line 2: a vertex coordinate \"zero\" is not a number"},
        {folder.path("m.ele"), [](const char* p, MeshArrays& a) { return readTetGenArrays(p, a); },
         folder.path("m.node") + ", line 4: a node coordinate \"1e999\" is not a finite number"},
        {folder.path("n.ele"), [](const char* p, MeshArrays& a) { return readTetGenArrays(p, a); },
         folder.path("n.ele") + ", line 2: the corner \"three\" is not an integer"},
    };
    for (const auto& m : meshes) {
        ConsoleCapture console;
        MeshArrays arrays = filledRecord();
        EXPECT_FALSE(m.read(m.path.c_str(), arrays)) << m.path;
        expectUnchanged(arrays, m.path.c_str());
        // Messages that start with "line" get the path passed in as their prefix. The TetGen
        // messages already name their own file, which can differ from that path.
        const std::string expected = m.line.rfind("line", 0) == 0 ? m.path + ", " + m.line : m.line;
        EXPECT_EQ(console.lines(), std::vector<std::string>{"ERROR [quonError]: " + expected});
    }
}

TEST(MeshFormats, FailedReadsLeaveTheRecordAsItWas)
{
    // One capture spans every case, so the final count checks that each failed read printed
    // exactly one line.
    ConsoleCapture console;
    TempFolder folder;
    // The node file exists but lone.ele does not, so the TetGen read fails only on the missing
    // element file.
    folder.write("lone.node", "1 3 0 0\n0 0 0 0\n");
    struct Case {
        const char* what;
        bool (*read)(const char*, MeshArrays&);
        std::string path;
    };
    const Case cases[] = {
        {"tetobj index beyond the vertices", [](const char* p, MeshArrays& a) { return readTetObjArrays(p, 0, a); },
         folder.write("bad.tetobj", "v 0 0 0\nf 1 2 3\n")},
        {"TetGen element file missing", [](const char* p, MeshArrays& a) { return readTetGenArrays(p, a); },
         folder.path("lone.ele")},
        {"OFF corner beyond the vertices", readMeshArrays, folder.write("bad.off", "OFF\n1 1 0\n0 0 0\n3 0 1 2\n")},
        {"unknown extension", readMeshArrays, folder.write("m.stl", "solid\n")},
    };
    for (const Case& c : cases) {
        MeshArrays arrays = filledRecord();
        EXPECT_FALSE(c.read(c.path.c_str(), arrays)) << c.what;
        expectUnchanged(arrays, c.what);
    }
    EXPECT_EQ(console.lines().size(), std::size(cases));
}
