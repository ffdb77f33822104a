#include "FileIO/SurfaceMeshFormats.h"

#include "FileIO/ObjModel.h"
#include "FileIO/PlyReader.h"
#include "FileIO/TextTokens.h"
#include "gui/console/ConsoleLog.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using QuonMath::Vector3;

namespace {

// Empty when every corner refers to a vertex of the file, else what the first bad one refers to.
std::string badCorner(const MeshArrays& data)
{
    for (size_t p = 0; p < data.polygonEnds.size(); ++p) {
        for (size_t c = data.polygonStart(p); c < data.polygonEnds[p]; ++c)
            if (data.polygonCorners[c] < 0 || static_cast<size_t>(data.polygonCorners[c]) >= data.positions.size())
                return "face " + std::to_string(p) + " refers to vertex " + std::to_string(data.polygonCorners[c]) +
                       " of " + std::to_string(data.positions.size());
    }
    return {};
}

// The record goes to the caller only when all its corners refer to vertices of the file.
bool deliver(const char* path, MeshArrays& data, MeshArrays& arrays)
{
    const std::string bad = badCorner(data);
    if (!bad.empty())
        return rejectMeshFile(path, bad);
    arrays = std::move(data);
    return true;
}

struct PlyVertexRecord {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    int angleDeficit = 0;
    float vx = 0.0f, vy = 0.0f, vz = 0.0f;
};

struct PlyFaceRecord {
    // Wide enough for any declared count type; the reader rejects counts beyond an int.
    int count = 0;
    int* verts = nullptr;
    unsigned char layer = 0;
};

const PlyPropertyInfo plyVertexProps[] = {
    {"x", PLY_FLOAT32, PLY_FLOAT32, offsetof(PlyVertexRecord, x), PLY_SCALAR, 0, 0, 0},
    {"y", PLY_FLOAT32, PLY_FLOAT32, offsetof(PlyVertexRecord, y), PLY_SCALAR, 0, 0, 0},
    {"z", PLY_FLOAT32, PLY_FLOAT32, offsetof(PlyVertexRecord, z), PLY_SCALAR, 0, 0, 0},
    {"angle_deficit", PLY_INT32, PLY_INT32, offsetof(PlyVertexRecord, angleDeficit), PLY_SCALAR, 0, 0, 0},
    {"vx", PLY_FLOAT32, PLY_FLOAT32, offsetof(PlyVertexRecord, vx), PLY_SCALAR, 0, 0, 0},
    {"vy", PLY_FLOAT32, PLY_FLOAT32, offsetof(PlyVertexRecord, vy), PLY_SCALAR, 0, 0, 0},
    {"vz", PLY_FLOAT32, PLY_FLOAT32, offsetof(PlyVertexRecord, vz), PLY_SCALAR, 0, 0, 0},
};
const PlyPropertyInfo plyFaceProps[] = {
    {"vertex_indices", PLY_INT32, PLY_INT32, offsetof(PlyFaceRecord, verts), PLY_LIST, PLY_UINT8, PLY_INT32,
     offsetof(PlyFaceRecord, count)},
    {"layer", PLY_UINT8, PLY_UINT8, offsetof(PlyFaceRecord, layer), PLY_SCALAR, 0, 0, 0},
};

bool requestAll(PlyInput& in, const PlyPropertyInfo* first, const PlyPropertyInfo* last)
{
    return std::all_of(first, last, [&in](const PlyPropertyInfo& p) { return ply_get_property(in, p); });
}

// Reads every element into `data`; false with in.error set on the first fault.
bool readPlyElements(PlyInput& in, MeshArrays& data)
{
    for (int e = 0; e < static_cast<int>(in.elements.size()); ++e) {
        const int count = ply_select_element(in, e);
        const std::string& name = in.elements[e].name;
        if (name == "vertex") {
            if (!requestAll(in, std::begin(plyVertexProps), std::end(plyVertexProps)))
                return false;
            data.positions.reserve(data.positions.size() + count);
            for (int i = 0; i < count; ++i) {
                PlyVertexRecord v;
                if (!ply_read_instance(in, &v))
                    return false;
                data.positions.emplace_back(v.x, v.y, v.z);
            }
        } else if (name == "face") {
            if (!requestAll(in, std::begin(plyFaceProps), std::end(plyFaceProps)))
                return false;
            data.polygonEnds.reserve(data.polygonEnds.size() + count);
            data.polygonCorners.reserve(data.polygonCorners.size() + 3 * static_cast<size_t>(count));
            for (int i = 0; i < count; ++i) {
                PlyFaceRecord f;
                if (!ply_read_instance(in, &f))
                    return false;
                data.addPolygon(f.verts, f.count);
                std::free(f.verts);
            }
        } else if (!ply_get_other_properties(in)) {
            return false;
        }
    }
    return true;
}

// Blank-separated tokens of an OFF line; tabs do not separate, a trailing carriage return goes.
std::vector<std::string> offTokens(std::string line)
{
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return splitTokens(line, " ");
}

// The lines of an OFF file with "#" comment lines skipped.
class OffLines {
public:
    explicit OffLines(const char* path) : file_(path) {}
    bool isOpen() const { return static_cast<bool>(file_); }
    bool next(std::string& line)
    {
        while (std::getline(file_, line)) {
            ++number;
            if (line.empty() || line[0] != '#')
                return true;
        }
        return false;
    }
    int number = 0;

private:
    std::ifstream file_;
};

// Missing or unparsable numbers read as 0, as in the rest of the OFF text; numbers beyond an
// int saturate, so a huge index is rejected rather than wrapped into the vertex range.
long offInteger(const std::string& token)
{
    return std::clamp<long>(std::strtol(token.c_str(), nullptr, 10), INT_MIN, INT_MAX);
}

bool readOffData(OffLines& lines, MeshArrays& data, std::string& error)
{
    std::string line;
    if (!lines.next(line)) {
        error = "the file is empty";
        return false;
    }
    const bool dimensionLine = line.find("nOFF") != std::string::npos;
    if ((dimensionLine || line.find("OFF") != std::string::npos) &&
        !(lines.next(line) && (!dimensionLine || lines.next(line)))) {
        error = "the file ends before its counts";
        return false;
    }
    const std::vector<std::string> counts = offTokens(line);
    const long vertexCount = counts.size() >= 2 ? offInteger(counts[0]) : -1;
    const long faceCount = counts.size() >= 2 ? offInteger(counts[1]) : -1;
    if (vertexCount < 0 || faceCount < 0) {
        error = "bad counts at line " + std::to_string(lines.number);
        return false;
    }
    for (long i = 0; i < vertexCount; ++i) {
        if (!lines.next(line)) {
            error = "the file ends after " + std::to_string(i) + " of " + std::to_string(vertexCount) + " vertices";
            return false;
        }
        const std::vector<std::string> xyz = offTokens(line);
        if (xyz.size() < 3) {
            error = "line " + std::to_string(lines.number) + " holds fewer than three coordinates";
            return false;
        }
        // Coordinates are kept at single precision.
        auto coordinate = [&xyz](int k) { return static_cast<double>(std::strtof(xyz[k].c_str(), nullptr)); };
        data.positions.emplace_back(coordinate(0), coordinate(1), coordinate(2));
    }
    std::vector<int> indices;
    for (long i = 0; i < faceCount; ++i) {
        if (!lines.next(line)) {
            error = "the file ends after " + std::to_string(i) + " of " + std::to_string(faceCount) + " faces";
            return false;
        }
        const std::vector<std::string> tokens = offTokens(line);
        const long n = tokens.empty() ? -1 : offInteger(tokens[0]);
        if (n < 0 || static_cast<size_t>(n) >= tokens.size()) {
            error = "line " + std::to_string(lines.number) + " holds fewer indices than its count";
            return false;
        }
        indices.clear();
        for (long k = 1; k <= n; ++k)
            indices.push_back(static_cast<int>(offInteger(tokens[k])));
        data.addPolygon(indices.data(), static_cast<int>(n));
    }
    return true;
}

constexpr size_t longestExtension = 15;

} // namespace

bool rejectMeshFile(const char* path, const std::string& reason)
{
    consoleError("Cannot load the mesh %s: %s", path, reason.c_str());
    return false;
}

bool readMeshArrays(const char* path, MeshArrays& arrays)
{
    struct Reader {
        const char* extension;
        bool (*read)(const char*, MeshArrays&);
    };
    static const Reader readers[] = {{"ply", readPlyArrays}, {"obj", readObjArrays}, {"off", readOffArrays}};
    const std::string file(path);
    const size_t slash = file.find_last_of("\\/");
    const size_t dot = file.rfind('.');
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    std::string extension = hasExtension ? file.substr(dot + 1) : std::string();
    if (extension.size() <= longestExtension) {
        std::transform(extension.begin(), extension.end(), extension.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        for (const Reader& r : readers)
            if (extension == r.extension)
                return r.read(path, arrays);
    }
    return rejectMeshFile(path, "unknown file type (PLY, OBJ or OFF expected)");
}

bool readPlyArrays(const char* path, MeshArrays& arrays)
{
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path, "rb"), std::fclose);
    if (!file)
        return rejectMeshFile(path, "cannot open the file");
    std::string error;
    std::unique_ptr<PlyInput> in = ply_read_header(file.get(), error);
    if (!in)
        return rejectMeshFile(path, error);
    MeshArrays data;
    if (!readPlyElements(*in, data))
        return rejectMeshFile(path, in->error);
    return deliver(path, data, arrays);
}

bool readOffArrays(const char* path, MeshArrays& arrays)
{
    OffLines lines(path);
    if (!lines.isOpen())
        return rejectMeshFile(path, "cannot open the file");
    MeshArrays data;
    std::string error;
    if (!readOffData(lines, data, error))
        return rejectMeshFile(path, error);
    return deliver(path, data, arrays);
}

bool readObjArrays(const char* path, MeshArrays& arrays)
{
    ObjModel model;
    if (!model.load(path))
        return rejectMeshFile(path, model.error);
    MeshArrays data;
    data.positions = model.vertices;
    for (const ObjFace& face : model.faces)
        data.addPolygon(face.vertexIndex, face.vertexCount);
    return deliver(path, data, arrays);
}
