/*
 * Reads a PLY file of triangles: the header first, then each element in file order. Vertices go to
 * positions, faces to triangles, and each element's unrequested properties go to per-instance
 * other buffers; any other element is kept whole. readPlyTriangleArrays fills a local record and
 * moves it into the caller's record only after every element and every corner index has passed.
 */
#include "FileIO/PlyTriangleArrays.h"

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <utility>

using QuonMath::Vector3;

namespace {

struct VertexRecord {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    unsigned char* other = nullptr;
};

struct FaceRecord {
    // Wide enough for any declared count type; the reader rejects counts beyond an int.
    int count = 0;
    // The corner list as read for one instance; readElements frees it with std::free after copying
    // a triangle out.
    int* verts = nullptr;
    unsigned char* other = nullptr;
};

const PlyPropertyInfo vertexProps[] = {
    {"x", PLY_FLOAT32, PLY_FLOAT32, offsetof(VertexRecord, x), PLY_SCALAR, 0, 0, 0},
    {"y", PLY_FLOAT32, PLY_FLOAT32, offsetof(VertexRecord, y), PLY_SCALAR, 0, 0, 0},
    {"z", PLY_FLOAT32, PLY_FLOAT32, offsetof(VertexRecord, z), PLY_SCALAR, 0, 0, 0},
};
const PlyPropertyInfo faceProps[] = {
    {"vertex_indices", PLY_INT32, PLY_INT32, offsetof(FaceRecord, verts), PLY_LIST, PLY_UINT8, PLY_INT32,
     offsetof(FaceRecord, count)},
};

// Frees each buffer with the layout that describes it and empties the vector, so freeing the same
// vector again does nothing.
void freeBuffers(const PlyOtherProps& props, std::vector<unsigned char*>& buffers)
{
    for (unsigned char* buffer : buffers)
        ply_free_other_buffer(props, buffer);
    buffers.clear();
}

// Reads every element into `data`; false with `error` set on the first fault.
bool readElements(PlyInput& in, PlyTriangleArrays& data, std::string& error)
{
    for (int e = 0; e < static_cast<int>(in.elements.size()); ++e) {
        const int count = ply_select_element(in, e);
        const std::string& name = in.elements[e].name;
        if (name == "vertex") {
            for (const PlyPropertyInfo& p : vertexProps)
                if (!ply_get_property(in, p))
                    return false;
            // Everything not requested above goes to one buffer per vertex, whose pointer lands in
            // record.other at this offset.
            data.vertexOtherProps = ply_describe_other_props(in, name, offsetof(VertexRecord, other));
            data.arrays.positions.reserve(count);
            data.vertexOther.reserve(count);
            for (int i = 0; i < count; ++i) {
                VertexRecord record;
                if (!ply_read_instance(in, &record))
                    return false;
                data.arrays.positions.emplace_back(record.x, record.y, record.z);
                data.vertexOther.push_back(record.other);
            }
        } else if (name == "face") {
            if (!ply_get_property(in, faceProps[0]))
                return false;
            data.faceOtherProps = ply_describe_other_props(in, name, offsetof(FaceRecord, other));
            data.arrays.triangles.reserve(count);
            data.faceOther.reserve(count);
            for (int i = 0; i < count; ++i) {
                FaceRecord record;
                if (!ply_read_instance(in, &record))
                    return false;
                data.faceOther.push_back(record.other);
                if (record.count == 3)
                    data.arrays.triangles.push_back({record.verts[0], record.verts[1], record.verts[2]});
                // Freed before the count check so a rejected face does not leak its list: a quad
                // reads count 4, adds no triangle, frees the list, then fails with "Face has 4
                // vertices (should be three)."
                std::free(record.verts);
                if (record.count != 3) {
                    error = "Face has " + std::to_string(record.count) + " vertices (should be three).";
                    return false;
                }
            }
        } else if (!ply_get_other_properties(in)) {
            return false;
        }
    }
    data.otherElements = std::move(in.otherElements);
    // The vertex element may follow the faces, so indices are checked once everything is read.
    const int vertexCount = static_cast<int>(data.arrays.positions.size());
    // With 4 vertices, a corner of 4 or -1 fails as "face t refers to vertex 4 of 4" (or of -1).
    for (size_t t = 0; t < data.arrays.triangles.size(); ++t)
        for (const int i : data.arrays.triangles[t])
            if (i < 0 || i >= vertexCount) {
                error = "face " + std::to_string(t) + " refers to vertex " + std::to_string(i) + " of " +
                        std::to_string(vertexCount);
                return false;
            }
    return true;
}

} // namespace

PlyTriangleArrays::~PlyTriangleArrays()
{
    freeBuffers(vertexOtherProps, vertexOther);
    freeBuffers(faceOtherProps, faceOther);
}

bool readPlyTriangleArrays(FILE* file, PlyTriangleArrays& record, std::string& error)
{
    error.clear();
    std::unique_ptr<PlyInput> in = ply_read_header(file, error);
    if (!in)
        return false;
    // Reading into a local record leaves the caller's record untouched on failure, and data's
    // destructor frees the buffers read so far.
    PlyTriangleArrays data;
    if (!readElements(*in, data, error)) {
        // readElements sets error only for non-triangle faces and bad corners; every other fault
        // is left in the reader's own error.
        if (error.empty())
            error = in->error;
        return false;
    }
    // The record's previous buffers are freed only now, once the new ones are certain.
    freeBuffers(record.vertexOtherProps, record.vertexOther);
    freeBuffers(record.faceOtherProps, record.faceOther);
    record.arrays = std::move(data.arrays);
    record.vertexOtherProps = std::move(data.vertexOtherProps);
    record.faceOtherProps = std::move(data.faceOtherProps);
    record.vertexOther = std::move(data.vertexOther);
    record.faceOther = std::move(data.faceOther);
    record.otherElements = std::move(data.otherElements);
    // Moved-from vectors are valid but not guaranteed empty; clearing them keeps data's destructor
    // from freeing buffers the record now owns.
    data.vertexOther.clear();
    data.faceOther.clear();
    return true;
}
