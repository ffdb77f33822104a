#include "FileIO/SurfaceMeshFormats.h"

#include "FileIO/FileBytes.h"
#include "FileIO/NumberTokens.h"
#include "FileIO/ObjModel.h"
#include "FileIO/PlyReader.h"
#include "FileIO/TextTokens.h"
#include "gui/console/ConsoleLog.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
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

// The record goes to the caller only when it has a face and all its corners refer to vertices
// of the file.
bool deliver(const char* path, MeshArrays& data, MeshArrays& arrays)
{
    if (data.polygonEnds.empty())
        return rejectMeshFile(path, "the file holds no faces (" + std::to_string(data.positions.size()) + " vertices)");
    const std::string bad = badCorner(data);
    if (!bad.empty())
        return rejectMeshFile(path, bad);
    arrays = std::move(data);
    return true;
}

// The coordinates of a vertex as the file's "x", "y" and "z" (0 where the file has none).
struct PlyPosition {
    float x = 0.0f, y = 0.0f, z = 0.0f;
};
constexpr const char* plyCoordinates[] = {"x", "y", "z"};
// A face's corner count; the corners themselves go to one item array. Ascii lines pass through
// a list pointer, which the whole-element read clears again.
struct PlyFaceRecord {
    int count = 0;
    int* corners = nullptr;
};
// The face's corner list goes by either name.
constexpr const char* plyCornerLists[] = {"vertex_indices", "vertex_index"};

// Reads the current element, whole, into `records` (one per instance) and the list items.
template <class Record>
bool readWholeElement(PlyInput& in, int count, std::vector<Record>& records, std::vector<unsigned char>& items)
{
    records.assign(static_cast<size_t>(count), Record());
    return ply_read_element_records(in, records.data(), sizeof(Record), items);
}

// Appends the vertices; the coordinates the file lacks are named in `lacking`.
bool readPlyPositions(PlyInput& in, int count, MeshArrays& data, std::string& lacking)
{
    PlyElementInfo& element = in.elements[in.currentElement];
    for (int k = 0; k < 3; ++k) {
        int index;
        if (!ply_find_property(element, plyCoordinates[k], index)) {
            lacking += lacking.empty() ? "" : ", ";
            lacking += plyCoordinates[k];
            continue;
        }
        const PlyPropertyInfo request = {
            plyCoordinates[k], PLY_FLOAT32, PLY_FLOAT32, static_cast<int>(k * sizeof(float)), PLY_SCALAR, 0, 0, 0};
        if (!ply_get_property(in, request))
            return false;
    }
    std::vector<PlyPosition> records;
    std::vector<unsigned char> noItems;
    if (!readWholeElement(in, count, records, noItems))
        return false;
    const size_t first = data.positions.size();
    data.positions.resize(first + records.size());
    for (size_t i = 0; i < records.size(); ++i)
        data.positions[first + i] = Vector3(records[i].x, records[i].y, records[i].z);
    return true;
}

// Appends the faces from the first corner list the element has; none when it has neither.
bool readPlyFaces(PlyInput& in, int count, MeshArrays& data)
{
    PlyElementInfo& element = in.elements[in.currentElement];
    for (const char* name : plyCornerLists) {
        int index;
        const PlyPropertyInfo* list = ply_find_property(element, name, index);
        if (!list)
            continue;
        const PlyPropertyInfo request = {name,      PLY_INT32,
                                         PLY_INT32, offsetof(PlyFaceRecord, corners),
                                         PLY_LIST,  list->countExternalType,
                                         PLY_INT32, offsetof(PlyFaceRecord, count)};
        if (!ply_get_property(in, request))
            return false;
        std::vector<PlyFaceRecord> counts;
        std::vector<unsigned char> items;
        if (!readWholeElement(in, count, counts, items))
            return false;
        const size_t firstCorner = data.polygonCorners.size();
        data.polygonCorners.resize(firstCorner + items.size() / sizeof(int));
        if (!items.empty())
            std::memcpy(data.polygonCorners.data() + firstCorner, items.data(), items.size());
        data.polygonEnds.reserve(data.polygonEnds.size() + counts.size());
        size_t end = firstCorner;
        for (const PlyFaceRecord& face : counts)
            data.polygonEnds.push_back(end += static_cast<size_t>(face.count));
        return true;
    }
    return ply_get_other_properties(in);
}

// Reads every element into `data`, each in one go; false with in.error set on the first fault.
// Properties the import does not use are skipped without a word; one line names the
// coordinates the vertices lack.
bool readPlyElements(const char* path, PlyInput& in, MeshArrays& data)
{
    std::string lacking;
    for (int e = 0; e < static_cast<int>(in.elements.size()); ++e) {
        const int count = ply_select_element(in, e);
        const std::string& name = in.elements[e].name;
        const bool read = name == "vertex" ? readPlyPositions(in, count, data, lacking)
                          : name == "face" ? readPlyFaces(in, count, data)
                                           : ply_get_other_properties(in);
        if (!read)
            return false;
    }
    if (!lacking.empty())
        consolePrintLine("Warning: the vertices of %s have no %s (read as 0)", path, lacking.c_str());
    return true;
}

// Blank-separated tokens of an OFF line, as views into it; tabs do not separate, a trailing
// carriage return goes.
void offTokens(std::string_view line, std::vector<std::string_view>& tokens)
{
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    splitTokens(line, " ", tokens);
}

// The lines of an OFF file that hold anything, as views into the whole text, which is read at
// once: a "#" starts a comment to the end of its line, and lines left blank or holding only
// blanks and tabs are skipped.
class OffLines {
public:
    explicit OffLines(std::string_view text) : text_(text) {}
    bool next(std::string_view& line)
    {
        while (position_ < text_.size()) {
            line = nextLine(text_, position_);
            ++number;
            line = line.substr(0, line.find('#'));
            if (line.find_first_not_of(" \t\r") != std::string_view::npos)
                return true;
        }
        return false;
    }
    // At most how many more lines of `shortest` characters the text can hold: a bound for
    // reserving what a file announces.
    size_t linesLeft(size_t shortest) const
    {
        return (text_.size() - std::min(position_, text_.size())) / shortest + 1;
    }
    int number = 0;

private:
    std::string_view text_;
    size_t position_ = 0;
};

bool readOffData(OffLines& lines, MeshArrays& data, std::string& error)
{
    std::string_view line;
    if (!lines.next(line)) {
        error = "the file is empty";
        return false;
    }
    const bool dimensionLine = line.find("nOFF") != std::string_view::npos;
    if ((dimensionLine || line.find("OFF") != std::string_view::npos) &&
        !(lines.next(line) && (!dimensionLine || lines.next(line)))) {
        error = "the file ends before its counts";
        return false;
    }
    std::vector<std::string_view> tokens;
    offTokens(line, tokens);
    long vertexCount = -1, faceCount = -1;
    if (tokens.size() < 2 || !parseInteger(tokens[0], vertexCount) || !parseInteger(tokens[1], faceCount) ||
        vertexCount < 0 || faceCount < 0) {
        error = "bad counts at line " + std::to_string(lines.number);
        return false;
    }
    // A word where a number belongs, named with its line.
    const auto lineFault = [&](const std::string& why) {
        error = "line " + std::to_string(lines.number) + ": " + why;
        return false;
    };
    // "x y z" and "0" are the shortest vertex and face lines.
    data.positions.reserve(std::min<size_t>(vertexCount, lines.linesLeft(6)));
    for (long i = 0; i < vertexCount; ++i) {
        if (!lines.next(line)) {
            error = "the file ends after " + std::to_string(i) + " of " + std::to_string(vertexCount) + " vertices";
            return false;
        }
        offTokens(line, tokens);
        if (tokens.size() < 3) {
            error = "line " + std::to_string(lines.number) + " holds fewer than three coordinates";
            return false;
        }
        Vector3 p;
        for (int k = 0; k < 3; ++k)
            if (!parseNumber(tokens[k], Precision::single, p[k]))
                return lineFault(notANumber(tokens[k], Precision::single));
        data.positions.push_back(p);
    }
    data.polygonEnds.reserve(std::min<size_t>(faceCount, lines.linesLeft(2)));
    std::vector<int> indices;
    for (long i = 0; i < faceCount; ++i) {
        if (!lines.next(line)) {
            error = "the file ends after " + std::to_string(i) + " of " + std::to_string(faceCount) + " faces";
            return false;
        }
        offTokens(line, tokens);
        long n = -1;
        if (!tokens.empty() && !parseInteger(tokens[0], n))
            return lineFault("the corner count " + notAnInteger(tokens[0]));
        if (n < 0 || static_cast<size_t>(n) >= tokens.size()) {
            error = "line " + std::to_string(lines.number) + " holds fewer indices than its count";
            return false;
        }
        indices.resize(static_cast<size_t>(n));
        for (long k = 1; k <= n; ++k)
            if (!parseInteger(tokens[k], indices[k - 1]))
                return lineFault("the vertex index " + notAnInteger(tokens[k]));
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

const SurfaceMeshFormat* surfaceMeshFormat(const char* path)
{
    static const SurfaceMeshFormat formats[] = {
        {"ply", "PLY", readPlyArrays}, {"obj", "OBJ", readObjArrays}, {"off", "OFF", readOffArrays}};
    const std::string file(path);
    const size_t slash = file.find_last_of("\\/");
    const size_t dot = file.rfind('.');
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    std::string extension = hasExtension ? file.substr(dot + 1) : std::string();
    if (extension.size() > longestExtension)
        return nullptr;
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const SurfaceMeshFormat& format : formats)
        if (extension == format.extension)
            return &format;
    return nullptr;
}

bool readMeshArrays(const char* path, MeshArrays& arrays)
{
    if (const SurfaceMeshFormat* format = surfaceMeshFormat(path))
        return format->read(path, arrays);
    return rejectMeshFile(path, "unknown file type (PLY, OBJ or OFF expected)");
}

bool readPlyArrays(const char* path, MeshArrays& arrays)
{
    const FileBytes file(path);
    if (!file.whole())
        return rejectMeshFile(path, file.reason());
    const auto stream = memoryStream(file.text());
    if (!stream)
        return rejectMeshFile(path, std::strerror(errno));
    std::string error;
    std::unique_ptr<PlyInput> in = ply_read_header(stream.get(), error);
    if (!in)
        return rejectMeshFile(path, error);
    MeshArrays data;
    if (!readPlyElements(path, *in, data))
        return rejectMeshFile(path, in->error);
    return deliver(path, data, arrays);
}

bool readOffArrays(const char* path, MeshArrays& arrays)
{
    const FileBytes file(path);
    if (!file.whole())
        return rejectMeshFile(path, file.reason());
    OffLines lines(file.text());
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
    data.positions = std::move(model.vertices);
    for (const ObjFace& face : model.faces)
        data.addPolygon(face.vertexIndex, face.vertexCount);
    return deliver(path, data, arrays);
}
