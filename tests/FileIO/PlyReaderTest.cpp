#include "FileIO/PlyReader.h"
#include "MeshFileFixtures.h"
#include "support/ConsoleCapture.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <limits>
#include <vector>

namespace {

struct VertexRecord {
    float x, y, z;
    unsigned char* other;
};

struct FaceRecord {
    unsigned char count;
    int* indices;
    char* label;
};

const PlyPropertyInfo vertexRequests[] = {
    {"x", PLY_FLOAT32, PLY_FLOAT32, offsetof(VertexRecord, x), PLY_SCALAR, 0, 0, 0},
    {"y", PLY_FLOAT32, PLY_FLOAT32, offsetof(VertexRecord, y), PLY_SCALAR, 0, 0, 0},
    {"z", PLY_FLOAT32, PLY_FLOAT32, offsetof(VertexRecord, z), PLY_SCALAR, 0, 0, 0},
};
const PlyPropertyInfo faceIndicesRequest = {"vertex_indices", PLY_INT32,  PLY_INT32,
                                            offsetof(FaceRecord, indices), PLY_LIST, PLY_UINT8,
                                            PLY_UINT8, offsetof(FaceRecord, count)};
const PlyPropertyInfo faceLabelRequest = {"label", PLY_INT8, PLY_INT8, offsetof(FaceRecord, label),
                                          PLY_STRING, 0,     0,        0};

// What a mesh reader does with a file: vertices and faces into records, everything else kept.
struct ReadResult {
    std::string error;
    std::vector<VertexRecord> vertices;
    std::vector<std::vector<int>> faces;
    std::vector<std::string> labels;
    int otherElements = 0;
};

ReadResult readMesh(const std::string& path)
{
    ReadResult result;
    FILE* file = std::fopen(path.c_str(), "rb");
    std::unique_ptr<PlyInput> in = ply_read_header(file, result.error);
    if (!in) {
        if (file)
            std::fclose(file);
        return result;
    }
    bool ok = true;
    for (int e = 0; ok && e < static_cast<int>(in->elements.size()); ++e) {
        const int count = ply_select_element(*in, e);
        const std::string& name = in->elements[e].name;
        if (name == "vertex") {
            for (const PlyPropertyInfo& p : vertexRequests)
                ok = ok && ply_get_property(*in, p);
            const PlyOtherProps other = ply_describe_other_props(*in, "vertex", offsetof(VertexRecord, other));
            for (int i = 0; ok && i < count; ++i) {
                VertexRecord v{};
                ok = ply_read_instance(*in, &v);
                ply_free_other_buffer(other, v.other);
                if (ok)
                    result.vertices.push_back(v);
            }
        } else if (name == "face") {
            ok = ply_get_property(*in, faceIndicesRequest) && ply_get_property(*in, faceLabelRequest);
            for (int i = 0; ok && i < count; ++i) {
                FaceRecord f{};
                ok = ply_read_instance(*in, &f);
                if (ok) {
                    result.faces.emplace_back(f.indices, f.indices + f.count);
                    result.labels.push_back(f.label ? f.label : "");
                }
                std::free(f.indices);
                std::free(f.label);
            }
        } else {
            ok = ply_get_other_properties(*in);
        }
    }
    if (!ok)
        result.error = in->error;
    result.otherElements = static_cast<int>(in->otherElements.size());
    std::fclose(file);
    return result;
}

std::string header(int fileType, const std::string& elements)
{
    return std::string("ply\nformat ") + PlyBody::formatName(fileType) + " 1.0\n" + elements + "end_header\n";
}

class PlyEncoding : public ::testing::TestWithParam<int> {};

// Every encoding holds the same content: list and string properties, unrequested properties,
// comments and an extra element after the faces.
TEST_P(PlyEncoding, ReadsListsOtherPropertiesCommentsAndOtherElements)
{
    const int fileType = GetParam();
    const std::string head = "ply\nformat " + std::string(PlyBody::formatName(fileType)) +
                             " 1.0\n"
                             "comment   made by hand\n"
                             "obj_info\tgenerated for a test\n"
                             "element vertex 4\n"
                             "property float x\nproperty float y\nproperty double z\n"
                             "property list uchar int neighbours\n"
                             "property uchar confidence\n"
                             "element face 1\n"
                             "property list uchar int vertex_indices\n"
                             "property string label\n"
                             "element edge 2\nproperty int vertex1\nproperty int vertex2\n"
                             "end_header\n";
    PlyBody body(fileType);
    const double positions[4][3] = {{0.5, -1.25, 0.1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int i = 0; i < 4; ++i) {
        body.add(PLY_FLOAT32, positions[i][0]).add(PLY_FLOAT32, positions[i][1]).add(PLY_FLOAT64, positions[i][2]);
        body.add(PLY_UINT8, 2).add(PLY_INT32, (i + 1) % 4).add(PLY_INT32, (i + 3) % 4);
        body.add(PLY_UINT8, 200 + i).endLine();
    }
    body.add(PLY_UINT8, 4).add(PLY_INT32, 0).add(PLY_INT32, 1).add(PLY_INT32, 2).add(PLY_INT32, 3);
    body.text("two words").endLine();
    body.add(PLY_INT32, 0).add(PLY_INT32, 1).endLine().add(PLY_INT32, 1).add(PLY_INT32, 2).endLine();

    TempFolder folder;
    const std::string path = folder.write("encoded.ply", head + body.bytes);

    FILE* file = std::fopen(path.c_str(), "rb");
    std::string error;
    std::unique_ptr<PlyInput> in = ply_read_header(file, error);
    ASSERT_TRUE(in) << error;
    EXPECT_EQ(in->fileType, fileType);
    EXPECT_FLOAT_EQ(in->version, 1.0f);
    EXPECT_EQ(in->comments, std::vector<std::string>{"made by hand"});
    EXPECT_EQ(in->objInfo, std::vector<std::string>{"generated for a test"});
    ASSERT_EQ(in->elements.size(), 3u);

    // Vertices: x, y, z requested; the list and the uchar stay per vertex as other properties.
    ASSERT_EQ(ply_select_element(*in, 0), 4);
    for (const PlyPropertyInfo& p : vertexRequests)
        ASSERT_TRUE(ply_get_property(*in, p));
    const PlyOtherProps other = ply_describe_other_props(*in, "vertex", offsetof(VertexRecord, other));
    ASSERT_EQ(other.properties.size(), 2u);
    for (int i = 0; i < 4; ++i) {
        VertexRecord v{};
        ASSERT_TRUE(ply_read_instance(*in, &v)) << in->error;
        EXPECT_EQ(v.x, static_cast<float>(positions[i][0]));
        EXPECT_EQ(v.y, static_cast<float>(positions[i][1]));
        // Declared double, requested float: the nearest single-precision value.
        EXPECT_EQ(v.z, static_cast<float>(positions[i][2]));
        for (const PlyPropertyInfo& p : other.properties) {
            if (p.name == "confidence") {
                EXPECT_EQ(v.other[p.offset], 200 + i);
            } else {
                ASSERT_EQ(v.other[p.countOffset], 2);
                int* list;
                std::memcpy(&list, v.other + p.offset, sizeof list);
                EXPECT_EQ(list[0], (i + 1) % 4);
                EXPECT_EQ(list[1], (i + 3) % 4);
            }
        }
        ply_free_other_buffer(other, v.other);
    }

    ASSERT_EQ(ply_select_element(*in, 1), 1);
    ASSERT_TRUE(ply_get_property(*in, faceIndicesRequest));
    ASSERT_TRUE(ply_get_property(*in, faceLabelRequest));
    FaceRecord f{};
    ASSERT_TRUE(ply_read_instance(*in, &f)) << in->error;
    ASSERT_EQ(f.count, 4);
    EXPECT_EQ(std::vector<int>(f.indices, f.indices + 4), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_STREQ(f.label, "two words");
    std::free(f.indices);
    std::free(f.label);

    ASSERT_EQ(ply_select_element(*in, 2), 2);
    ASSERT_TRUE(ply_get_other_properties(*in)) << in->error;
    ASSERT_EQ(in->otherElements.size(), 1u);
    const PlyOtherElement& edges = *in->otherElements[0];
    EXPECT_EQ(edges.name, "edge");
    ASSERT_EQ(edges.instances.size(), 2u);
    int32_t second[2];
    std::memcpy(second, edges.instances[1], sizeof second);
    EXPECT_EQ(second[0], 1);
    EXPECT_EQ(second[1], 2);
    EXPECT_EQ(in->bytesLeft(), 0);
    std::fclose(file);
}

INSTANTIATE_TEST_SUITE_P(PlyReader, PlyEncoding, ::testing::Values(PLY_ASCII, PLY_BINARY_BE, PLY_BINARY_LE));

TEST(PlyReader, TwelveBytesPerVertexOfThreeFloats)
{
    PlyBody body(PLY_BINARY_LE);
    body.add(PLY_FLOAT32, 1).add(PLY_FLOAT32, 2).add(PLY_FLOAT32, 3).add(PLY_FLOAT32, 4).add(PLY_FLOAT32, 5);
    body.add(PLY_FLOAT32, 6);
    TempFolder folder;
    const std::string path = folder.write(
        "v.ply", header(PLY_BINARY_LE, "element vertex 2\nproperty float x\nproperty float y\nproperty float z\n") +
                     body.bytes);
    const ReadResult r = readMesh(path);
    ASSERT_EQ(r.error, "");
    ASSERT_EQ(r.vertices.size(), 2u);
    EXPECT_EQ(r.vertices[1].x, 4.0f);
    EXPECT_EQ(r.vertices[1].z, 6.0f);
}

TEST(PlyReader, DoublesBeyondSinglePrecisionBecomeInfinite)
{
    TempFolder folder;
    const std::string path = folder.write(
        "big.ply", header(PLY_ASCII, "element vertex 1\nproperty double x\nproperty double y\nproperty double z\n") +
                       "1e300 -1e300 0.5\n");
    const ReadResult r = readMesh(path);
    ASSERT_EQ(r.error, "");
    ASSERT_EQ(r.vertices.size(), 1u);
    EXPECT_EQ(r.vertices[0].x, std::numeric_limits<float>::infinity());
    EXPECT_EQ(r.vertices[0].y, -std::numeric_limits<float>::infinity());
    EXPECT_EQ(r.vertices[0].z, 0.5f);
}

TEST(PlyReader, MissingPropertyWarnsAndIsSkipped)
{
    TempFolder folder;
    const std::string path = folder.write("xy.ply", header(PLY_ASCII, "element vertex 1\nproperty float x\n"
                                                                      "property float y\n") +
                                                        "1 2\n");
    ConsoleCapture capture;
    const ReadResult r = readMesh(path);
    ASSERT_EQ(r.error, "");
    ASSERT_EQ(r.vertices.size(), 1u);
    EXPECT_EQ(r.vertices[0].y, 2.0f);
    EXPECT_TRUE(capture.contains("Warning:  Can't find property 'z' in element 'vertex'"));
}

struct MalformedCase {
    const char* name;
    std::string bytes;
    const char* message;
};

void PrintTo(const MalformedCase& c, std::ostream* out)
{
    *out << c.name;
}

std::string littleEndian(std::initializer_list<std::pair<int, double>> items)
{
    PlyBody body(PLY_BINARY_LE);
    for (const auto& [type, v] : items)
        body.add(type, v);
    return body.bytes;
}

const std::string xyz = "property float x\nproperty float y\nproperty float z\n";
const std::string faceList = "element face 1\nproperty list uchar int vertex_indices\n";

// Header rejects and data errors: each file fails with its reason and nothing crashes or leaks.
const MalformedCase malformedPlyFiles[] = {
    {"Empty", "", "empty"},
    {"NotPly", "plx\nformat ascii 1.0\nend_header\n", "not a PLY file"},
    {"FormatWithTwoWords", "ply\nformat ascii\nend_header\n", "bad format line"},
    {"UnknownFormat", "ply\nformat binary_middle_endian 1.0\nend_header\n", "unknown format"},
    {"NoFormat", "ply\nelement vertex 0\nend_header\n", "no format line"},
    {"NoEndHeader", "ply\nformat ascii 1.0\nelement vertex 0\n", "no end_header"},
    {"PropertyBeforeElement", header(PLY_ASCII, "property float x\n"), "property before any element"},
    {"UnknownType", header(PLY_ASCII, "element vertex 1\nproperty real x\n") + "1\n", "bad property line"},
    {"BadCount", header(PLY_ASCII, "element vertex many\n" + xyz), "bad element line"},
    {"NegativeElementCount", header(PLY_ASCII, "element vertex -3\n" + xyz), "bad element line"},
    {"MoreVerticesThanTheFileHolds",
     header(PLY_BINARY_LE, "element vertex 1000000\n" + xyz) + littleEndian({{PLY_FLOAT32, 1}}),
     "more data than the file holds"},
    {"HeaderLineTooLong", "ply\ncomment " + std::string(5000, 'x') + "\n", "longer than 4095"},
    {"AsciiLineWithTooFewWords", header(PLY_ASCII, "element vertex 1\n" + xyz) + "1 2\n", "too few words"},
    {"AsciiListLongerThanItsLine",
     header(PLY_ASCII, "element vertex 3\n" + xyz + faceList) + "0 0 0\n1 0 0\n0 1 0\n3 0 1\n", "too few words"},
    {"AsciiMissingLine", header(PLY_ASCII, "element vertex 2\n" + xyz) + "1 2 3\n", "unexpected end of file"},
    {"TruncatedBinaryList",
     header(PLY_BINARY_LE, "element vertex 1\n" + xyz + faceList) +
         littleEndian({{PLY_FLOAT32, 0}, {PLY_FLOAT32, 0}, {PLY_FLOAT32, 0}, {PLY_UINT8, 200}, {PLY_INT32, 0}}),
     "runs past the end of the file"},
    {"NegativeListCount",
     header(PLY_BINARY_LE, "element face 1\nproperty list int int vertex_indices\n") +
         littleEndian({{PLY_INT32, -5}, {PLY_INT32, 0}}),
     "negative list count"},
    {"HugeListCount",
     header(PLY_BINARY_LE, "element face 1\nproperty list uint int vertex_indices\n") +
         littleEndian({{PLY_UINT32, 2000000000}, {PLY_INT32, 0}}),
     "runs past the end of the file"},
    {"HugeStringLength",
     header(PLY_BINARY_LE, "element face 1\nproperty list uchar int vertex_indices\nproperty string label\n") +
         littleEndian({{PLY_UINT8, 0}, {PLY_INT32, 2147483647}}),
     "runs past the end of the file"},
    {"NegativeStringLength",
     header(PLY_BINARY_LE, "element vertex 1\nproperty string e\n") + littleEndian({{PLY_INT32, -256}}),
     "negative string length -256 in element 'vertex'"},
    {"IndicesDeclaredAsScalar", header(PLY_ASCII, "element face 1\nproperty int vertex_indices\n") + "7\n",
     "is a scalar, not a list"},
    {"TruncatedOtherElement",
     header(PLY_BINARY_LE, "element edge 2\nproperty list uchar int ends\n") +
         littleEndian({{PLY_UINT8, 1}, {PLY_INT32, 0}, {PLY_UINT8, 3}}),
     "runs past the end of the file"},
};

class PlyMalformed : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(PlyMalformed, IsRejectedWithItsReason)
{
    TempFolder folder;
    const ReadResult r = readMesh(folder.write("bad.ply", GetParam().bytes));
    EXPECT_NE(r.error.find(GetParam().message), std::string::npos) << "error: " << r.error;
}

INSTANTIATE_TEST_SUITE_P(MalformedFile, PlyMalformed, ::testing::ValuesIn(malformedPlyFiles),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PlyReader, MissingFileHasNoRecord)
{
    std::string error;
    EXPECT_FALSE(ply_read_header(nullptr, error));
    EXPECT_EQ(error, "cannot open the file");
}

TEST(PlyReader, SelectingAnElementOutsideTheHeaderWarns)
{
    TempFolder folder;
    FILE* file = std::fopen(folder.write("e.ply", header(PLY_ASCII, "element vertex 0\n")).c_str(), "rb");
    std::string error;
    std::unique_ptr<PlyInput> in = ply_read_header(file, error);
    ASSERT_TRUE(in) << error;
    ConsoleCapture capture;
    EXPECT_EQ(ply_select_element(*in, 1), -1);
    EXPECT_TRUE(capture.contains("Warning:  No element with index 1"));
    std::fclose(file);
}

TEST(PlyReader, WordsSplitAtBlanksAndTabsAndQuotesKeepBlanks)
{
    EXPECT_EQ(ply_read_words("  element\tvertex   8 \"a b\" c"),
              (std::vector<std::string>{"element", "vertex", "8", "a b", "c"}));
}

TEST(PlyReader, TypeNamesOfBothColumns)
{
    EXPECT_EQ(ply_get_prop_type("float32"), PLY_FLOAT32);
    EXPECT_EQ(ply_get_prop_type("uchar"), PLY_UINT8);
    EXPECT_EQ(ply_get_prop_type("double"), PLY_FLOAT64);
    EXPECT_EQ(ply_get_prop_type("real"), PLY_INVALID);
}

} // namespace
