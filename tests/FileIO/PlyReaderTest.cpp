/*
 * Builds PLY files in ASCII, big-endian and little-endian binary with PlyBody, writes them to a
 * TempFolder and reads them back through the reader's calls. Each read follows a fixed order:
 * ply_read_header, then ply_select_element for each element in header order, then ply_get_property
 * requests, then either ply_read_instance once per instance or ply_read_element_records once for
 * the whole element. readMesh and readMeshWhole run these two styles through the shared driver
 * readElements, so one file can be checked for the same result both ways. The table of malformed
 * files goes through both helpers, and each case must report its expected reason.
 */
#include "FileIO/PlyReader.h"
#include "MeshFileFixtures.h"
#include "support/ConsoleCapture.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>
#include <limits>
#include <vector>

namespace {

// Destination for one vertex: the requests write x, y and z at their offsets, and other receives a
// buffer holding the properties nobody requested.
struct VertexRecord {
    float x, y, z;
    // Set by ply_read_instance when other properties were described; the values sit at the offsets
    // listed in PlyOtherProps::properties, and the buffer goes back through ply_free_other_buffer.
    unsigned char* other;
};

// count receives a list length stored as a byte, so a face holds at most 255 indices; indices and
// label receive allocated memory that the caller releases with std::free.
struct FaceRecord {
    unsigned char count;
    int* indices;
    char* label;
};

// The third column is the in-memory type and the fourth the offset, so all three coordinates land
// as floats in VertexRecord.
const PlyPropertyInfo vertexRequests[] = {
    {"x", PLY_FLOAT32, PLY_FLOAT32, offsetof(VertexRecord, x), PLY_SCALAR, 0, 0, 0},
    {"y", PLY_FLOAT32, PLY_FLOAT32, offsetof(VertexRecord, y), PLY_SCALAR, 0, 0, 0},
    {"z", PLY_FLOAT32, PLY_FLOAT32, offsetof(VertexRecord, z), PLY_SCALAR, 0, 0, 0},
};
// A list request: the length goes to count as a byte, and a pointer to the int items goes to
// indices.
const PlyPropertyInfo faceIndicesRequest = {"vertex_indices", PLY_INT32,  PLY_INT32,
                                            offsetof(FaceRecord, indices), PLY_LIST, PLY_UINT8,
                                            PLY_UINT8, offsetof(FaceRecord, count)};
// PLY_STRING kind: the text arrives as a char pointer in label.
const PlyPropertyInfo faceLabelRequest = {"label", PLY_INT8, PLY_INT8, offsetof(FaceRecord, label),
                                          PLY_STRING, 0,     0,        0};

// What a mesh reader does with a file: vertices and faces into records, everything else kept.
struct ReadResult {
    // Empty on success; otherwise the header's reason, or in->error from the first element that
    // failed.
    std::string error;
    std::vector<VertexRecord> vertices;
    std::vector<std::vector<int>> faces;
    std::vector<std::string> labels;
    // How many elements ply_get_other_properties kept, counted after every element has been
    // handled.
    int otherElements = 0;
};

// Opens the file, hands each element to readElement(in, element index, count, result) and
// closes it again; a failed read leaves the reader's reason in the result.
template <class ReadElement>
ReadResult readElements(const std::string& path, ReadElement readElement)
{
    ReadResult result;
    // No check here: ply_read_header accepts a null file and reports "cannot open the file", as
    // MissingFileHasNoRecord shows.
    FILE* file = std::fopen(path.c_str(), "rb");
    std::unique_ptr<PlyInput> in = ply_read_header(file, result.error);
    // With no header there is nothing to read; the file is closed only if fopen succeeded.
    if (!in) {
        if (file)
            std::fclose(file);
        return result;
    }
    bool ok = true;
    // Elements must be visited in header order; the first failure stops the loop and leaves later
    // elements unread.
    for (int e = 0; ok && e < static_cast<int>(in->elements.size()); ++e)
        ok = readElement(*in, e, ply_select_element(*in, e), result);
    // A failed element leaves its reason in the input record, not in the lambda's return value.
    if (!ok)
        result.error = in->error;
    // Filled in on failure as well, so a partial read still reports what was kept.
    result.otherElements = static_cast<int>(in->otherElements.size());
    std::fclose(file);
    return result;
}

// Reads instance by instance: vertices with their other properties, faces with indices and labels.
ReadResult readMesh(const std::string& path)
{
    // Handles vertex and face by name and keeps every other element whole, so a file with only an
    // "edge" element still reads without error.
    return readElements(path, [](PlyInput& in, int e, int count, ReadResult& result) {
        const std::string& name = in.elements[e].name;
        bool ok = true;
        if (name == "vertex") {
            // ok short-circuits, so no request runs after one fails; a property missing from the
            // header only warns and still counts as success (MissingPropertyWarnsAndIsSkipped).
            for (const PlyPropertyInfo& p : vertexRequests)
                ok = ok && ply_get_property(in, p);
            // Called after the requests, as in every use here, so it describes the properties they
            // left out; the buffers land at VertexRecord::other.
            const PlyOtherProps other = ply_describe_other_props(in, "vertex", offsetof(VertexRecord, other));
            for (int i = 0; ok && i < count; ++i) {
                // Zeroed, so other starts null and a coordinate missing from the file stays 0.
                VertexRecord v{};
                ok = ply_read_instance(in, &v);
                // The extra properties are not kept, so the buffer is released on every instance,
                // including a failed one.
                ply_free_other_buffer(other, v.other);
                if (ok)
                    result.vertices.push_back(v);
            }
        } else if (name == "face") {
            // Both requests must succeed before any face is read; the label comes from the string
            // property "label".
            ok = ply_get_property(in, faceIndicesRequest) && ply_get_property(in, faceLabelRequest);
            for (int i = 0; ok && i < count; ++i) {
                FaceRecord f{};
                ok = ply_read_instance(in, &f);
                if (ok) {
                    result.faces.emplace_back(f.indices, f.indices + f.count);
                    // A file without a label property leaves label null, which is recorded as an
                    // empty string so labels stays parallel to faces.
                    result.labels.push_back(f.label ? f.label : "");
                }
                // f{} starts both pointers null, so these frees are harmless when the read failed
                // before allocating.
                std::free(f.indices);
                std::free(f.label);
            }
        } else {
            // Any element other than vertex or face is kept as an other element and adds to
            // ReadResult::otherElements.
            ok = ply_get_other_properties(in);
        }
        return ok;
    });
}

// The same as readMesh with each vertex and face element read whole: faces' indices only.
ReadResult readMeshWhole(const std::string& path)
{
    // Reads each vertex and face element with a single ply_read_element_records call; list items
    // from every record are appended to one byte buffer.
    return readElements(path, [](PlyInput& in, int e, int count, ReadResult& result) {
        const std::string& name = in.elements[e].name;
        // Receives every list item of the element back to back, in record order.
        std::vector<unsigned char> items;
        bool ok = true;
        if (name == "vertex") {
            for (const PlyPropertyInfo& p : vertexRequests)
                ok = ok && ply_get_property(in, p);
            // The record array must already hold count records before the whole-element read fills
            // it in place.
            result.vertices.resize(count);
            // Runs only if every request succeeded.
            ok = ok && ply_read_element_records(in, result.vertices.data(), sizeof(VertexRecord), items);
        } else if (name == "face") {
            // Only the indices are requested; the label string is skipped, so a bad string is
            // still detected while skipping.
            std::vector<FaceRecord> faces(count);
            ok = ply_get_property(in, faceIndicesRequest) &&
                 ply_read_element_records(in, faces.data(), sizeof(FaceRecord), items);
            // Items are copied into an int vector instead of being read through a cast pointer,
            // because the byte buffer makes no alignment promise.
            std::vector<int> indices(items.size() / sizeof(int));
            // An empty buffer may have a null data pointer, so the copy runs only when there is
            // something to copy.
            if (!items.empty())
                std::memcpy(indices.data(), items.data(), items.size());
            // at is the offset of face f's first index: it is the sum of the earlier counts. For
            // counts 3, 4, 5 the faces start at 0, 3 and 7, and the buffer holds 12 ints.
            for (size_t f = 0, at = 0; ok && f < faces.size(); at += faces[f++].count)
                result.faces.emplace_back(indices.begin() + at, indices.begin() + at + faces[f].count);
        } else {
            ok = ply_get_other_properties(in);
        }
        return ok;
    });
}

// Wraps element lines in the magic line, a format line for fileType with version 1.0, and
// end_header; the body bytes follow it directly.
std::string header(int fileType, const std::string& elements)
{
    return std::string("ply\nformat ") + PlyBody::formatName(fileType) + " 1.0\n" + elements + "end_header\n";
}

// The parameter is the file type; the suite runs once for each of the three encodings listed at
// the instantiation below.
class PlyEncoding : public ::testing::TestWithParam<int> {};

// Every encoding holds the same content: list and string properties, unrequested properties,
// comments and an extra element after the faces.
TEST_P(PlyEncoding, ReadsListsOtherPropertiesCommentsAndOtherElements)
{
    const int fileType = GetParam();
    // Extra blanks after "comment" and a tab after "obj_info" check that the text is stored
    // without its leading separators; z is declared double but requested as float.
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
    // PlyBody writes each value in fileType's encoding; endLine ends an instance in ASCII.
    PlyBody body(fileType);
    const double positions[4][3] = {{0.5, -1.25, 0.1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int i = 0; i < 4; ++i) {
        body.add(PLY_FLOAT32, positions[i][0]).add(PLY_FLOAT32, positions[i][1]).add(PLY_FLOAT64, positions[i][2]);
        // Each vertex carries a two-item neighbour list; vertex 0 gets 1 and 3.
        body.add(PLY_UINT8, 2).add(PLY_INT32, (i + 1) % 4).add(PLY_INT32, (i + 3) % 4);
        // 200 + i stays within a byte (200 to 203) and is read back later as an other property.
        body.add(PLY_UINT8, 200 + i).endLine();
    }
    // One face with four indices, then a label containing a blank.
    body.add(PLY_UINT8, 4).add(PLY_INT32, 0).add(PLY_INT32, 1).add(PLY_INT32, 2).add(PLY_INT32, 3);
    body.text("two words").endLine();
    // Two edges of two ints each; this third element is only kept, never requested.
    body.add(PLY_INT32, 0).add(PLY_INT32, 1).endLine().add(PLY_INT32, 1).add(PLY_INT32, 2).endLine();

    TempFolder folder;
    const std::string path = folder.write("encoded.ply", head + body.bytes);

    FILE* file = std::fopen(path.c_str(), "rb");
    std::string error;
    std::unique_ptr<PlyInput> in = ply_read_header(file, error);
    ASSERT_TRUE(in) << error;
    EXPECT_EQ(in->fileType, fileType);
    EXPECT_FLOAT_EQ(in->version, 1.0f);
    // Only the text after the keyword and its separators is kept.
    EXPECT_EQ(in->comments, std::vector<std::string>{"made by hand"});
    EXPECT_EQ(in->objInfo, std::vector<std::string>{"generated for a test"});
    // vertex, face and edge, in header order.
    ASSERT_EQ(in->elements.size(), 3u);

    // Vertices: x, y, z requested; the list and the uchar stay per vertex as other properties.
    ASSERT_EQ(ply_select_element(*in, 0), 4);
    for (const PlyPropertyInfo& p : vertexRequests)
        ASSERT_TRUE(ply_get_property(*in, p));
    const PlyOtherProps other = ply_describe_other_props(*in, "vertex", offsetof(VertexRecord, other));
    // The two unrequested vertex properties: the neighbour list and confidence.
    ASSERT_EQ(other.properties.size(), 2u);
    for (int i = 0; i < 4; ++i) {
        VertexRecord v{};
        ASSERT_TRUE(ply_read_instance(*in, &v)) << in->error;
        // x and y are declared float, so they must match exactly.
        EXPECT_EQ(v.x, static_cast<float>(positions[i][0]));
        EXPECT_EQ(v.y, static_cast<float>(positions[i][1]));
        // Declared double, requested float: the nearest single-precision value.
        EXPECT_EQ(v.z, static_cast<float>(positions[i][2]));
        for (const PlyPropertyInfo& p : other.properties) {
            if (p.name == "confidence") {
                // A scalar other property is one byte at its offset in the buffer.
                EXPECT_EQ(v.other[p.offset], 200 + i);
            } else {
                // A list other property keeps its length at countOffset and a pointer to its items
                // at offset; the pointer is copied out because the buffer need not be aligned for
                // it.
                ASSERT_EQ(v.other[p.countOffset], 2);
                int* list;
                std::memcpy(&list, v.other + p.offset, sizeof list);
                EXPECT_EQ(list[0], (i + 1) % 4);
                EXPECT_EQ(list[1], (i + 3) % 4);
            }
        }
        // Releases the buffer, including the list items it points to.
        ply_free_other_buffer(other, v.other);
    }

    // Elements are selected in order; the return value is the face count, 1.
    ASSERT_EQ(ply_select_element(*in, 1), 1);
    ASSERT_TRUE(ply_get_property(*in, faceIndicesRequest));
    ASSERT_TRUE(ply_get_property(*in, faceLabelRequest));
    FaceRecord f{};
    ASSERT_TRUE(ply_read_instance(*in, &f)) << in->error;
    ASSERT_EQ(f.count, 4);
    EXPECT_EQ(std::vector<int>(f.indices, f.indices + 4), (std::vector<int>{0, 1, 2, 3}));
    // The string keeps its inner blank in every encoding.
    EXPECT_STREQ(f.label, "two words");
    std::free(f.indices);
    std::free(f.label);

    // The edge element has 2 instances.
    ASSERT_EQ(ply_select_element(*in, 2), 2);
    ASSERT_TRUE(ply_get_other_properties(*in)) << in->error;
    ASSERT_EQ(in->otherElements.size(), 1u);
    // Kept raw: each instance is bytes, read here as two int32 values in memory order in every
    // file encoding.
    const PlyOtherElement& edges = *in->otherElements[0];
    EXPECT_EQ(edges.name, "edge");
    ASSERT_EQ(edges.instances.size(), 2u);
    int32_t second[2];
    std::memcpy(second, edges.instances[1], sizeof second);
    EXPECT_EQ(second[0], 1);
    EXPECT_EQ(second[1], 2);
    // Nothing left over: every body byte, in every encoding, was consumed.
    EXPECT_EQ(in->bytesLeft(), 0);
    std::fclose(file);
}

// Whole elements in every encoding: scalars and a list converted to other types, unrequested
// scalars, lists and strings skipped, list items laid one after the other.
TEST_P(PlyEncoding, ReadsWholeElementsIntoRecordsAndOneItemArray)
{
    const int fileType = GetParam();
    // The properties are mixed so that the requested ones are separated by a list, a string and a
    // second list that must be skipped or read.
    const std::string head = header(fileType, "element vertex 3\n"
                                              "property uchar confidence\n"
                                              "property float x\nproperty float y\nproperty double z\n"
                                              "property list uchar int neighbours\n"
                                              "property string note\n"
                                              "property list uint short rings\n"
                                              "property int id\n");
    PlyBody body(fileType);
    for (int i = 0; i < 3; ++i) {
        // Vertex i has x = i + 0.5, y = -i and z = 0.1 * i, with z stored as a double.
        body.add(PLY_UINT8, 200 + i).add(PLY_FLOAT32, i + 0.5).add(PLY_FLOAT32, -i).add(PLY_FLOAT64, 0.1 * i);
        body.add(PLY_UINT8, 2).add(PLY_INT32, 7).add(PLY_INT32, 8);
        body.text("n" + std::to_string(i));
        // Vertex i has i + 1 rings, counted as an unsigned int; for i = 2 they are -20, -21 and
        // -22.
        body.add(PLY_UINT32, i + 1);
        for (int k = 0; k <= i; ++k)
            body.add(PLY_INT16, -10 * i - k);
        body.add(PLY_INT32, 1000 + i).endLine();
    }
    TempFolder folder;
    FILE* file = std::fopen(folder.write("whole.ply", head + body.bytes).c_str(), "rb");
    std::string error;
    std::unique_ptr<PlyInput> in = ply_read_header(file, error);
    ASSERT_TRUE(in) << error;
    // Fields are ordered unlike the file, and types are chosen to differ from it, so offsets and
    // conversions are both exercised.
    struct Record {
        double id;
        float x, y, z;
        int ringCount;
        // The offset handed to the list request; its items are checked only through the shared
        // items buffer.
        void* unused;
    };
    // id is read from an int into a double, and the rings count from an unsigned int into an int;
    // confidence, neighbours and note are left unrequested.
    const PlyPropertyInfo requests[] = {
        {"x", PLY_FLOAT32, PLY_FLOAT32, offsetof(Record, x), PLY_SCALAR, 0, 0, 0},
        {"y", PLY_FLOAT32, PLY_FLOAT32, offsetof(Record, y), PLY_SCALAR, 0, 0, 0},
        {"z", PLY_FLOAT64, PLY_FLOAT32, offsetof(Record, z), PLY_SCALAR, 0, 0, 0},
        {"id", PLY_INT32, PLY_FLOAT64, offsetof(Record, id), PLY_SCALAR, 0, 0, 0},
        {"rings", PLY_INT16, PLY_INT32, offsetof(Record, unused), PLY_LIST, PLY_UINT32, PLY_INT32,
         offsetof(Record, ringCount)}};
    ASSERT_EQ(ply_select_element(*in, 0), 3);
    for (const PlyPropertyInfo& p : requests)
        ASSERT_TRUE(ply_get_property(*in, p));
    std::vector<Record> records(3);
    std::vector<unsigned char> items;
    // One call fills all three records and appends the 1 + 2 + 3 = 6 ring items to items.
    ASSERT_TRUE(ply_read_element_records(*in, records.data(), sizeof(Record), items)) << in->error;
    // The ring items arrive as ints, the requested memory type, not as the file's shorts.
    std::vector<int> rings(items.size() / sizeof(int));
    std::memcpy(rings.data(), items.data(), items.size());
    std::vector<int> expectedRings;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(records[i].x, i + 0.5f);
        EXPECT_EQ(records[i].y, -i);
        EXPECT_EQ(records[i].z, static_cast<float>(0.1 * i));
        // 1000 + i survives the conversion to double exactly.
        EXPECT_EQ(records[i].id, 1000 + i);
        EXPECT_EQ(records[i].ringCount, i + 1);
        for (int k = 0; k <= i; ++k)
            expectedRings.push_back(-10 * i - k);
    }
    EXPECT_EQ(rings, expectedRings);
    EXPECT_EQ(in->bytesLeft(), 0);
    std::fclose(file);
}

// Several buffer-fulls, with instances across the buffer's ends and a list longer than the
// buffer: whole elements read exactly what the instance reader reads.
TEST_P(PlyEncoding, WholeElementsMatchTheInstanceReaderAcrossBufferEnds)
{
    const int fileType = GetParam();
    // 300000 ints in one list, longer than the reader's buffer according to this test's comment;
    // in binary that is about 1.2 MB.
    const int longList = 300000;
    // An odd vertex count so that instances straddle buffer ends at varying positions.
    const int vertices = 90001;
    const int faces = 60000;
    PlyBody body(fileType);
    body.add(PLY_INT32, longList);
    for (int k = 0; k < longList; ++k)
        body.add(PLY_INT32, k);
    body.endLine();
    for (int i = 0; i < vertices; ++i)
        body.add(PLY_FLOAT32, i * 0.25).add(PLY_FLOAT32, -i).add(PLY_FLOAT32, i % 7).endLine();
    for (int f = 0; f < faces; ++f) {
        // Faces cycle through 3, 4 and 5 corners, so record sizes vary.
        const int corners = 3 + f % 3;
        body.add(PLY_UINT8, corners);
        for (int k = 0; k < corners; ++k)
            body.add(PLY_INT32, (f + k) % vertices);
        body.endLine();
    }
    // The ring element comes first, so both helpers must keep it as an other element before
    // reaching the vertices.
    const std::string head = header(fileType, "element ring 1\nproperty list int int vertex_indices\n"
                                              "element vertex " + std::to_string(vertices) +
                                                  "\nproperty float x\nproperty float y\nproperty float z\n" +
                                                  "element face " + std::to_string(faces) +
                                                  "\nproperty list uchar int vertex_indices\n");
    TempFolder folder;
    const std::string path = folder.write("big.ply", head + body.bytes);
    // Both reading styles run on the same file and must agree value for value.
    const ReadResult whole = readMeshWhole(path);
    const ReadResult single = readMesh(path);
    // Checked first so that the element-by-element comparisons below are meaningful.
    ASSERT_EQ(whole.error, "");
    ASSERT_EQ(single.error, "");
    ASSERT_EQ(whole.vertices.size(), static_cast<size_t>(vertices));
    for (int i = 0; i < vertices; ++i) {
        ASSERT_EQ(whole.vertices[i].x, single.vertices[i].x) << i;
        ASSERT_EQ(whole.vertices[i].y, single.vertices[i].y) << i;
        ASSERT_EQ(whole.vertices[i].z, single.vertices[i].z) << i;
    }
    EXPECT_EQ(whole.faces, single.faces);

    FILE* file = std::fopen(path.c_str(), "rb");
    std::string error;
    std::unique_ptr<PlyInput> in = ply_read_header(file, error);
    ASSERT_TRUE(in) << error;
    // A fresh read of the same file, looking only at the ring element.
    ASSERT_EQ(ply_select_element(*in, 0), 1);
    // The list count is an int here because the ring's list is declared "list int int".
    struct Ring {
        int count;
        int* items;
    } ring{};
    ASSERT_TRUE(ply_get_property(*in, {"vertex_indices", PLY_INT32, PLY_INT32, offsetof(Ring, items), PLY_LIST,
                                       PLY_INT32, PLY_INT32, offsetof(Ring, count)}));
    std::vector<unsigned char> items;
    // One record; its whole list lands in items.
    ASSERT_TRUE(ply_read_element_records(*in, &ring, sizeof ring, items)) << in->error;
    ASSERT_EQ(ring.count, longList);
    // Every item arrives even though the list is longer than the buffer.
    ASSERT_EQ(items.size(), longList * sizeof(int));
    std::vector<int> values(longList);
    std::memcpy(values.data(), items.data(), items.size());
    for (int k = 0; k < longList; ++k)
        ASSERT_EQ(values[k], k);
    std::fclose(file);
}

// Every PlyEncoding test runs once per encoding.
INSTANTIATE_TEST_SUITE_P(PlyReader, PlyEncoding, ::testing::Values(PLY_ASCII, PLY_BINARY_BE, PLY_BINARY_LE));

// Six little-endian floats make two vertices of 12 bytes each, so vertex 1 starts at byte 12 and
// reads x = 4 and z = 6.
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

// Plus or minus 1e300 is beyond float range, so narrowing yields signed infinity, while 0.5 is
// exact.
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

// The file lacks z; the read still succeeds, and only a console warning names the missing
// property.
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
    // The exact wording, with two blanks after "Warning:".
    EXPECT_TRUE(capture.contains("Warning:  Can't find property 'z' in element 'vertex'"));
}

// name labels the generated test, bytes is the whole file, and message is a substring the reported
// error must contain.
struct MalformedCase {
    const char* name;
    std::string bytes;
    const char* message;
};

// Makes gtest print a case by its name instead of its raw bytes.
void PrintTo(const MalformedCase& c, std::ostream* out)
{
    *out << c.name;
}

// Encodes (type, value) pairs as little-endian binary for the data after a header.
std::string littleEndian(std::initializer_list<std::pair<int, double>> items)
{
    PlyBody body(PLY_BINARY_LE);
    for (const auto& [type, v] : items)
        body.add(type, v);
    return body.bytes;
}

// Header fragments shared by several malformed cases.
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

// Read instance by instance; passes when the reason appears anywhere in the error.
TEST_P(PlyMalformed, IsRejectedWithItsReason)
{
    TempFolder folder;
    const ReadResult r = readMesh(folder.write("bad.ply", GetParam().bytes));
    EXPECT_NE(r.error.find(GetParam().message), std::string::npos) << "error: " << r.error;
}

TEST_P(PlyMalformed, IsRejectedWithItsReasonWhenReadWhole)
{
    // Faces are read whole without their labels, so a bad string must be found while skipping it.
    TempFolder folder;
    // The same files read whole, which must report the same reasons.
    const ReadResult r = readMeshWhole(folder.write("bad.ply", GetParam().bytes));
    EXPECT_NE(r.error.find(GetParam().message), std::string::npos) << "error: " << r.error;
}

// Each generated test is named after its case's name field.
INSTANTIATE_TEST_SUITE_P(MalformedFile, PlyMalformed, ::testing::ValuesIn(malformedPlyFiles),
                         [](const auto& info) { return std::string(info.param.name); });

// A null file stands for one that could not be opened: no record is returned and the error
// explains why.
TEST(PlyReader, MissingFileHasNoRecord)
{
    std::string error;
    EXPECT_FALSE(ply_read_header(nullptr, error));
    EXPECT_EQ(error, "cannot open the file");
}

// Only element 0 exists; index 1 returns -1 and prints a warning instead of failing the read.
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

// Blanks and tabs separate words; double quotes group a phrase and are dropped from it.
TEST(PlyReader, WordsSplitAtBlanksAndTabsAndQuotesKeepBlanks)
{
    EXPECT_EQ(ply_read_words("  element\tvertex   8 \"a b\" c"),
              (std::vector<std::string>{"element", "vertex", "8", "a b", "c"}));
}

// Both the sized name (float32) and the plain C name (uchar, double) are recognised; an unknown
// word such as "real" gives PLY_INVALID, which the UnknownType case reports as a bad property
// line.
TEST(PlyReader, TypeNamesOfBothColumns)
{
    EXPECT_EQ(ply_get_prop_type("float32"), PLY_FLOAT32);
    EXPECT_EQ(ply_get_prop_type("uchar"), PLY_UINT8);
    EXPECT_EQ(ply_get_prop_type("double"), PLY_FLOAT64);
    EXPECT_EQ(ply_get_prop_type("real"), PLY_INVALID);
}

} // namespace
