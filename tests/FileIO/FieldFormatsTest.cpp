/*
 * Checks the readers and writers of the tens3d, lintens3d, tetfield, rosy and tens3DVertConst
 * formats. It uses round trips through a TempFolder, exact text where a layout matters, and a
 * large tens3d file read on one thread and on all. A single parameterized test runs one table of
 * malformed files against the readers. Each reader must return false, leave its output as passed
 * in and print one line: "ERROR [quonError]: ", the path, ", " and a message that names the line.
 * Paths that cannot be opened are checked for all writers and for two readers.
 */
#include "FileIO/FieldFormats.h"
#include "support/ConsoleCapture.h"
#include "support/TempFolder.h"
#include "support/ThreadCount.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <new>
#include <sstream>
#include <string>
#include <vector>

using QuonMath::Vector3;

TEST(FieldFormats, Tens3dRoundTripKeepsSixDecimalsOfNonTracelessTensors)
{
    TempFolder folder;
    const std::string path = folder.path("field.tens3d");
    // The second tensor's 0.1234567 has seven decimals, and the first tensor is not traceless.
    // Both come back within 5e-7, which six decimals allow.
    const std::vector<SymmetricTensor6> written = {{1.25, -2.5, 0.125, 3.0, 0.0, 7.75}, {0.1234567, 0, 0, 0, 0, 1}};
    ASSERT_TRUE(writeTens3dArrays(path.c_str(), written));
    // The file starts with the record count on its own line.
    EXPECT_EQ(fileText(path).substr(0, 2), "2\n");
    std::vector<SymmetricTensor6> read;
    ASSERT_TRUE(readTens3dArrays(path.c_str(), read));
    ASSERT_EQ(read.size(), 2u);
    for (size_t i = 0; i < 2; ++i)
        for (size_t k = 0; k < 6; ++k)
            EXPECT_NEAR(read[i][k], written[i][k], 5e-7);
}

// A file of many megabytes is read in pieces on all threads: the records come out in file order
// on any number of threads, lines after the counted ones are not read, and of several malformed
// lines the first in the file is named.
TEST(FieldFormats, Tens3dOfManyPiecesReadsInFileOrder)
{
    TempFolder folder;
    constexpr int records = 200000;
    std::ostringstream text;
    text << "\n" << records << "\n";
    for (int i = 0; i < records; ++i)
        text << i << " 0.5 -" << i << " 1 2 " << (i % 7) << (i % 1000 == 0 ? "\n\n" : "\n");
    const std::string body = text.str();
    // Text after the 200000 counted records must not be read; otherwise this line would fail the
    // read.
    const std::string path = folder.write("many.tens3d", body + "not a record\n");
    // ThreadCount caps the reader's threads while limit lives: once at 1, once at
    // availableThreads().
    for (int threads : {1, availableThreads()}) {
        const ThreadCount limit(threads);
        std::vector<SymmetricTensor6> read;
        ConsoleCapture console;
        ASSERT_TRUE(readTens3dArrays(path.c_str(), read)) << console.text();
        ASSERT_EQ(read.size(), static_cast<size_t>(records));
        for (int i = 0; i < records; ++i)
            ASSERT_EQ(read[i], (SymmetricTensor6{double(i), 0.5, -double(i), 1, 2, double(i % 7)})) << i;
    }

    // Record k is on line 3 + k, after a blank line for each of the records 0, 1000, 2000 ... before it.
    const auto lineOf = [](int record) { return 3 + record + (record + 999) / 1000; };
    std::string broken = body;
    // Replaces the first five numbers of a record's line and leaves its last one, i % 7, after the
    // new text.
    const auto breakRecord = [&](int record, const char* with) {
        const std::string line = std::to_string(record) + " 0.5 -" + std::to_string(record) + " 1 2 ";
        const size_t at = broken.find("\n" + line) + 1;
        broken.replace(at, line.size(), with);
    };
    // Record 190000 becomes "1 2 3 6" (190000 % 7 = 6), four numbers, and record 150001 becomes "1
    // 2 z 4 5 5". Both are malformed, but only the earlier one, 150001, may be named.
    breakRecord(190000, "1 2 3 ");
    breakRecord(150001, "1 2 z 4 5 ");
    // A count beyond the records: the end of the file is named, after the last line.
    const std::string longer = "\n" + std::to_string(records + 1) + body.substr(body.find('\n', 1));
    const struct {
        std::string path;
        std::string message;
    } failures[] = {
        {folder.write("broken.tens3d", broken), "line " + std::to_string(lineOf(150001)) + ": \"z\" is not a number"},
        {folder.write("short.tens3d", longer), "line " + std::to_string(lineOf(records - 1) + 1) + ": the file ends early"},
    };
    for (const auto& failure : failures) {
        // A non-empty sentinel shows that the failed read neither clears nor grows the output.
        std::vector<SymmetricTensor6> untouched = {{9, 9, 9, 9, 9, 9}};
        ConsoleCapture console;
        EXPECT_FALSE(readTens3dArrays(failure.path.c_str(), untouched));
        EXPECT_EQ(untouched.size(), 1u);
        ASSERT_EQ(console.lines().size(), 1u) << console.text();
        EXPECT_EQ(console.lines()[0], "ERROR [quonError]: " + failure.path + ", " + failure.message);
    }
}

TEST(FieldFormats, LinTens3dIsFourTabbedLinesReadAtSinglePrecision)
{
    TempFolder folder;
    const std::string path = folder.path("field.lintens3d");
    LinearFieldRows rows;
    for (int r = 0; r < 4; ++r)
        for (int i = 0; i < 5; ++i)
            rows[r][i] = r - 0.1 * i;
    ASSERT_TRUE(writeLinTens3dArrays(path.c_str(), rows));
    const std::string text = fileText(path);
    // Each number prints with six decimals between a leading blank and " \t", and the row ends in
    // a blank and a newline.
    EXPECT_EQ(text.substr(0, text.find('\n') + 1), " 0.000000 \t -0.100000 \t -0.200000 \t -0.300000 \t -0.400000 \n");
    LinearFieldRows read = {};
    ASSERT_TRUE(readLinTens3dArrays(path.c_str(), read));
    for (int r = 0; r < 4; ++r)
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(read[r][i], static_cast<double>(static_cast<float>(rows[r][i])));
}

// A record made without values holds zeros, whatever its memory held: a caller comparing the
// record a failed read left as it was (the fuzz target's sentinel) must not meet a stale NaN,
// which is unequal to itself.
TEST(FieldFormats, ATetFieldRecordMadeWithoutValuesHoldsZeros)
{
    // new without parentheses default-initializes, so the zeros must come from TetFieldRecord's
    // own initialization, not from the new-expression.
    alignas(TetFieldRecord) unsigned char storage[sizeof(TetFieldRecord)];
    // Every double of the bytes 0xff is a NaN.
    std::memset(storage, 0xff, sizeof storage);
    const TetFieldRecord* record = new (storage) TetFieldRecord;
    for (const TensorComponents5& value : record->values)
        for (double component : value)
            EXPECT_EQ(component, 0.0);
    // Placement new requires the destructor to be called by hand, since the bytes belong to
    // storage.
    record->~TetFieldRecord();
}

TEST(FieldFormats, TetFieldKeepsEveryDoubleAndAlignsEachBlock)
{
    TempFolder folder;
    const std::string path = folder.path("field.tetfield");
    TetFieldRecord record;
    // 1/3 and the c/7 values have no short decimal form, so EXPECT_EQ after the round trip shows
    // every double is written with enough digits.
    record.corners = {Vector3(-1, -1, -1), Vector3(1.0 / 3.0, 1, -1), Vector3(1, -1, 1), Vector3(-1, 1, 0.1)};
    for (int i = 0; i < 4; ++i)
        for (int c = 0; c < 5; ++c)
            record.values[i][c] = (i + 1) * 0.7 - c / 7.0;
    ASSERT_TRUE(writeTetFieldArrays(path.c_str(), record));
    std::istringstream lines(fileText(path));
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, "tet");
    // Every corner line is padded to the widest number of the block.
    std::vector<std::string> cornerLines(4);
    for (std::string& l : cornerLines)
        std::getline(lines, l);
    for (const std::string& l : cornerLines)
        EXPECT_EQ(l.size(), cornerLines[1].size()) << l;
    // The first corner line starts with two blanks: the padding goes before the numbers.
    EXPECT_EQ(cornerLines[0].substr(0, 2), "  ");

    TetFieldRecord read;
    ASSERT_TRUE(readTetFieldArrays(path.c_str(), read));
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(read.corners[i].x, record.corners[i].x);
        EXPECT_EQ(read.corners[i].y, record.corners[i].y);
        EXPECT_EQ(read.corners[i].z, record.corners[i].z);
        for (int c = 0; c < 5; ++c)
            EXPECT_EQ(read.values[i][c], record.values[i][c]);
    }
}

TEST(FieldFormats, RosyAndVertConstRoundTrip)
{
    TempFolder folder;
    const std::string rosy = folder.path("f.rosy");
    ASSERT_TRUE(writeRosyArrays(rosy.c_str(), {Vector3(1, 0, 0), Vector3(0, -3, 0.5)}));
    // The header holds the vertex count 2 and the symmetry order 2.
    EXPECT_EQ(fileText(rosy).substr(0, 4), "2 2\n");
    int order = 0;
    std::vector<Vector3> vectors;
    ASSERT_TRUE(readRosyArrays(rosy.c_str(), order, vectors));
    EXPECT_EQ(order, 2);
    ASSERT_EQ(vectors.size(), 2u);
    EXPECT_EQ(vectors[1].y, -3.0);
    EXPECT_EQ(vectors[1].z, 0.5);

    const std::string constraints = folder.path("f.tens3DVertConst");
    VertConstRecord record;
    // Each constraint is a vertex index and five components.
    record.constraints = {{0, {1, 0, 0, -1, 0}}, {17, {0.5, 0.25, 0, 0, 2}}};
    ASSERT_TRUE(writeVertConstArrays(constraints.c_str(), record));
    // The count line, then "TETMESH: " with the mesh flag, then the first record starting with
    // vertex 0: 14 characters in all.
    EXPECT_EQ(fileText(constraints).substr(0, 14), "2\nTETMESH: 0\n0");
    VertConstRecord read;
    ASSERT_TRUE(readVertConstArrays(constraints.c_str(), read));
    EXPECT_EQ(read.meshFlag, 0);
    ASSERT_EQ(read.constraints.size(), 2u);
    EXPECT_EQ(read.constraints[1].vertex, 17);
    EXPECT_EQ(read.constraints[1].tensor, record.constraints[1].tensor);
}

TEST(FieldFormats, WritersReportAFileThatCannotBeCreated)
{
    const char* path = "/nonexistent-folder/field";
    // Empty data still fails, because the file cannot be created under a root folder that does not
    // exist.
    EXPECT_FALSE(writeTens3dArrays(path, {}));
    EXPECT_FALSE(writeLinTens3dArrays(path, {}));
    EXPECT_FALSE(writeTetFieldArrays(path, {}));
    EXPECT_FALSE(writeRosyArrays(path, {}));
    EXPECT_FALSE(writeVertConstArrays(path, {}));
}

// Each reader on a malformed file: false, the record untouched, and exactly this one line.
struct MalformedFile {
    const char* name;
    const char* content;
    const char* message;
};

class FieldFormatRejects : public testing::TestWithParam<MalformedFile> {};

TEST_P(FieldFormatRejects, OneLineAndNothingRead)
{
    const MalformedFile& c = GetParam();
    TempFolder folder;
    const std::string path = folder.write(c.name, c.content);
    // The extension picks the reader, and each is given a sentinel it must not change.
    const std::string extension = path.substr(path.rfind('.'));
    ConsoleCapture console;
    bool read = true, untouched = false;
    if (extension == ".tens3d") {
        std::vector<SymmetricTensor6> t = {{9, 9, 9, 9, 9, 9}};
        read = readTens3dArrays(path.c_str(), t);
        untouched = t.size() == 1 && t[0][0] == 9;
    } else if (extension == ".lintens3d") {
        LinearFieldRows rows = {};
        rows[0][0] = 9;
        read = readLinTens3dArrays(path.c_str(), rows);
        // rows[3][4] must stay 0 as well, so no row of a partly read file was stored.
        untouched = rows[0][0] == 9 && rows[3][4] == 0;
    } else if (extension == ".tetfield") {
        TetFieldRecord record;
        record.values[0][0] = 9;
        read = readTetFieldArrays(path.c_str(), record);
        untouched = record.values[0][0] == 9 && record.corners[0].x == 0;
    } else if (extension == ".rosy") {
        int order = 7;
        std::vector<Vector3> v(3);
        read = readRosyArrays(path.c_str(), order, v);
        untouched = order == 7 && v.size() == 3;
    } else {
        VertConstRecord record;
        record.meshFlag = 9;
        read = readVertConstArrays(path.c_str(), record);
        untouched = record.meshFlag == 9 && record.constraints.empty();
    }
    EXPECT_FALSE(read);
    EXPECT_TRUE(untouched);
    ASSERT_EQ(console.lines().size(), 1u) << console.text();
    EXPECT_EQ(console.lines()[0], "ERROR [quonError]: " + path + ", " + c.message);
}

INSTANTIATE_TEST_SUITE_P(
    FieldFiles, FieldFormatRejects,
    testing::Values(MalformedFile{"short.tens3d", "2\n1 2 3 4 5 6\n1 2 3 4 5\n", "line 3: expected 6 numbers, found 5"},
                    MalformedFile{"ends.tens3d", "3\n1 2 3 4 5 6\n", "line 3: the file ends early"},
                    MalformedFile{"negative.tens3d", "-1\n", "line 1: the count is negative"},
                    MalformedFile{"count.tens3d", "two\n", "line 1: \"two\" is not an integer"},
                    MalformedFile{"nan.tens3d", "1\n1 2 nan 4 5 6\n", "line 2: \"nan\" is not a finite number"},
                    MalformedFile{"huge.tens3d", "1\n1 2 1e39 4 5 6\n", "line 2: \"1e39\" is not a finite number"},
                    MalformedFile{"blank.tens3d", "\n \r\n2\n\n1 2 3 4 5 6\r\n\t\n1 2 x 4 5 6\n",
                                  "line 7: \"x\" is not a number"},
                    MalformedFile{"empty.tens3d", "", "line 1: the file ends early"},
                    MalformedFile{"blanks.tens3d", "\n\t\n", "line 3: the file ends early"},
                    MalformedFile{"pair.tens3d", "2 3\n", "line 1: expected a count"},
                    MalformedFile{"short.lintens3d", " 1 \t 2 \t 3 \t 4 \t 5\n 1 \t 2 \t 3 \t 4\n",
                                  "line 2: expected 5 numbers, found 4"},
                    MalformedFile{"word.lintens3d", "1 2 3 4 x\n", "line 1: \"x\" is not a number"},
                    MalformedFile{"three.lintens3d", "1 2 3 4 5\n1 2 3 4 5\n\n1 2 3 4 5\n",
                                  "line 5: the file ends early"},
                    MalformedFile{"corner.tetfield", "tet\n0 0 0\n1 0\n", "line 3: expected 3 numbers, found 2"},
                    MalformedFile{"values.tetfield", "tet\n0 0 0\n1 0 0\n0 1 0\n0 0 1\n1 2 3 4 5\n",
                                  "line 7: the file ends early"},
                    MalformedFile{"empty.tetfield", "", "line 1: the file ends early"},
                    MalformedFile{"header.rosy", "3\n", "line 1: expected the vertex count and the symmetry order"},
                    MalformedFile{"short.rosy", "2 2\n1 0 0\n0 1\n", "line 3: expected 3 numbers, found 2"},
                    MalformedFile{"mesh.tens3DVertConst", "1\nTETMESH 0\n", "line 2: expected \"TETMESH: <flag>\""},
                    MalformedFile{"record.tens3DVertConst", "1\nTETMESH: 0\n0 1 0 0 -1\n",
                                  "line 3: expected a vertex index and 5 numbers, found 5 values"},
                    MalformedFile{"index.tens3DVertConst", "1\nTETMESH: 0\n0.5 1 0 0 -1 0\n",
                                  "line 3: \"0.5\" is not an integer"},
                    MalformedFile{"count.tens3DVertConst", "-2\nTETMESH: 0\n", "line 1: the count is negative"}),
    [](const testing::TestParamInfo<MalformedFile>& info) {
        // googletest parameter names may hold only letters, digits and underscores, so
        // short.tens3d becomes short_tens3d.
        std::string name = info.param.name;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

// A file the user picked that is gone says so, with the reason: it was silent, for the default
// data's sake, which its reader now looks for first.
TEST(FieldFormats, MissingFileSaysWhy)
{
    // A missing file's message carries no line number: the path follows "couldn't open ", then the
    // system's text for ENOENT.
    std::vector<SymmetricTensor6> t;
    LinearFieldRows rows;
    // Each reader is wrapped to take only the path, so one loop covers both formats.
    const std::pair<const char*, std::function<bool(const char*)>> readers[] = {
        {"/nonexistent/a.tens3d", [&](const char* path) { return readTens3dArrays(path, t); }},
        {"/nonexistent/a.lintens3d", [&](const char* path) { return readLinTens3dArrays(path, rows); }}};
    for (const auto& [path, read] : readers) {
        ConsoleCapture console;
        EXPECT_FALSE(read(path));
        EXPECT_EQ(console.lines(), std::vector<std::string>{std::string("ERROR [quonError]: couldn't open ") + path +
                                                            ": " + std::strerror(ENOENT)});
    }
}
