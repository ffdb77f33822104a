#include "FileIO/ObjModel.h"

#include "FileIO/TextTokens.h"
#include "gui/console/ConsoleLog.h"

#include <cstdlib>
#include <cstring>
#include <fstream>

using QuonMath::Vector3;

namespace {

// One corner token "v", "v/t", "v/t/n" or "v//n", as written in the file (0 = absent).
struct ObjCorner {
    int vertex = 0;
    int texture = 0;
    int normal = 0;
};

struct ObjParserState {
    ObjModel& model;
    int currentMaterial = -1;
    int lineNumber = 0;
    // The line of each face, for the message when a face is rejected.
    std::vector<int> faceLines;
    // Faces with more corners than a face keeps: how many, and the line of the first.
    int longFaces = 0;
    int firstLongFaceLine = 0;
};

std::string withoutLineBreak(std::string line)
{
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    return line;
}

// File index k > 0 is k − 1, −k counts back from the entries read so far, 0 is absent.
int toZeroBased(int fileIndex, size_t count)
{
    if (fileIndex > 0)
        return fileIndex - 1;
    if (fileIndex < 0)
        return static_cast<int>(count) + fileIndex;
    return -1;
}

ObjCorner obj_read_indices(const std::string& token)
{
    ObjCorner corner;
    const char* text = token.c_str();
    char* end = nullptr;
    corner.vertex = static_cast<int>(std::strtol(text, &end, 10));
    if (*end != '/')
        return corner;
    text = end + 1;
    if (*text != '/')
        corner.texture = static_cast<int>(std::strtol(text, &end, 10));
    else
        end = const_cast<char*>(text);
    if (*end == '/')
        corner.normal = static_cast<int>(std::strtol(end + 1, nullptr, 10));
    return corner;
}

// Missing numbers read as 0.
Vector3 obj_parse_vector(const std::vector<std::string>& tokens)
{
    Vector3 v;
    for (int k = 0; k < 3 && k + 1 < static_cast<int>(tokens.size()); ++k)
        v[k] = std::strtod(tokens[k + 1].c_str(), nullptr);
    return v;
}

// A face keeps at most four corners; a longer one is skipped rather than cut, which would
// silently change the surface, and counted for one console line after the file.
void obj_parse_face(ObjParserState& state, const std::vector<std::string>& tokens)
{
    const int corners = static_cast<int>(tokens.size()) - 1;
    if (corners > objMaxFaceCorners) {
        if (state.longFaces++ == 0)
            state.firstLongFaceLine = state.lineNumber;
        return;
    }
    ObjModel& m = state.model;
    ObjFace face;
    face.vertexCount = corners;
    face.materialIndex = state.currentMaterial;
    for (int k = 0; k < corners; ++k) {
        const ObjCorner c = obj_read_indices(tokens[k + 1]);
        face.vertexIndex[k] = toZeroBased(c.vertex, m.vertices.size());
        face.textureIndex[k] = toZeroBased(c.texture, m.textureCoords.size());
        face.normalIndex[k] = toZeroBased(c.normal, m.normals.size());
    }
    m.faces.push_back(face);
    state.faceLines.push_back(state.lineNumber);
}

// Spheres and planes: corner 1 is the position, corners 2 and 3 the up and equator normals.
ObjSphere parseSphere(const ObjParserState& state, const std::vector<std::string>& tokens)
{
    const ObjModel& m = state.model;
    ObjSphere s;
    s.materialIndex = state.currentMaterial;
    for (int k = 0; k < 3 && k + 1 < static_cast<int>(tokens.size()); ++k) {
        const ObjCorner c = obj_read_indices(tokens[k + 1]);
        const int index = toZeroBased(c.vertex, k == 0 ? m.vertices.size() : m.normals.size());
        (k == 0 ? s.positionIndex : k == 1 ? s.upNormalIndex : s.equatorNormalIndex) = index;
        s.textureIndex[k] = toZeroBased(c.texture, m.textureCoords.size());
    }
    return s;
}

// The vertex part of token k (1-based), converted against the list of `count` entries.
int indexOfToken(const std::vector<std::string>& tokens, size_t k, size_t count)
{
    return k < tokens.size() ? toZeroBased(obj_read_indices(tokens[k]).vertex, count) : -1;
}

int findMaterial(const std::vector<ObjMaterial>& materials, const std::string& name)
{
    for (size_t i = 0; i < materials.size(); ++i)
        if (materials[i].name.compare(0, name.size(), name) == 0)
            return static_cast<int>(i);
    return -1;
}

void parseObjLine(ObjParserState& state, const std::string& line)
{
    const std::vector<std::string> tokens = splitTokens(line, " \t\r\n");
    if (tokens.empty() || tokens[0][0] == '#')
        return;
    ObjModel& m = state.model;
    const std::string& kind = tokens[0];
    if (kind == "v") {
        m.vertices.push_back(obj_parse_vector(tokens));
    } else if (kind == "vn") {
        m.normals.push_back(obj_parse_vector(tokens));
    } else if (kind == "vt") {
        m.textureCoords.push_back(obj_parse_vector(tokens));
    } else if (kind == "f") {
        obj_parse_face(state, tokens);
    } else if (kind == "sp") {
        m.spheres.push_back(parseSphere(state, tokens));
    } else if (kind == "pl") {
        m.planes.push_back(parseSphere(state, tokens));
    } else if (kind == "lp") {
        m.pointLights.push_back({indexOfToken(tokens, 1, m.vertices.size()), state.currentMaterial});
    } else if (kind == "ld") {
        m.discLights.push_back({indexOfToken(tokens, 1, m.vertices.size()), indexOfToken(tokens, 2, m.normals.size()),
                                state.currentMaterial});
    } else if (kind == "lq") {
        ObjQuadLight light;
        for (int k = 0; k < 4; ++k)
            light.vertexIndex[k] = indexOfToken(tokens, k + 1, m.vertices.size());
        light.materialIndex = state.currentMaterial;
        m.quadLights.push_back(light);
    } else if (kind == "c") {
        m.camera = std::make_unique<ObjCamera>();
        m.camera->positionIndex = indexOfToken(tokens, 1, m.vertices.size());
        m.camera->lookAtIndex = indexOfToken(tokens, 2, m.vertices.size());
        m.camera->upNormalIndex = indexOfToken(tokens, 3, m.normals.size());
    } else if (kind == "usemtl") {
        state.currentMaterial = tokens.size() > 1 ? findMaterial(m.materials, tokens[1]) : -1;
    } else if (kind == "mtllib") {
        if (tokens.size() > 1)
            mtl_parse_file(tokens[1].c_str(), m.materials);
    } else if (kind != "p" && kind != "o" && kind != "s" && kind != "g") {
        consolePrintLine("Unknown command '%s' in scene code at line %i: \"%s\".", kind.c_str(), state.lineNumber,
                         line.c_str());
    }
}

// UTF-16 text starts with its byte-order mark; read as bytes it would give nothing but unknown
// commands.
bool startsAsUtf16(std::ifstream& file)
{
    char mark[2] = {};
    file.read(mark, sizeof mark);
    const bool utf16 =
        file.gcount() == 2 && ((mark[0] == '\xFF' && mark[1] == '\xFE') || (mark[0] == '\xFE' && mark[1] == '\xFF'));
    file.clear();
    file.seekg(0);
    return utf16;
}

// 0 with `error` set when the file cannot be opened or is not 8-bit text.
int obj_parse_file(ObjParserState& state, const char* path, std::string& error)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        consolePrintLine("Error reading file: %s", path);
        error = "cannot open the file";
        return 0;
    }
    if (startsAsUtf16(file)) {
        error = "the file is UTF-16 text; OBJ files are read as ASCII or UTF-8";
        return 0;
    }
    for (std::string line; std::getline(file, line);) {
        ++state.lineNumber;
        parseObjLine(state, withoutLineBreak(line));
    }
    if (state.longFaces > 0)
        consolePrintLine("%d faces with more than %d corners skipped (the first at line %d)", state.longFaces,
                         objMaxFaceCorners, state.firstLongFaceLine);
    return 1;
}

// The first index of a face outside its list, described for the message; empty when all fit.
std::string badFaceIndex(const ObjModel& m, const ObjFace& face)
{
    struct IndexList {
        const int* indices;
        size_t count;
        bool optional;
        const char* what;
    };
    const IndexList lists[] = {{face.vertexIndex, m.vertices.size(), false, "vertex"},
                               {face.textureIndex, m.textureCoords.size(), true, "texture coordinate"},
                               {face.normalIndex, m.normals.size(), true, "normal"}};
    for (const IndexList& list : lists)
        for (int k = 0; k < face.vertexCount; ++k) {
            const int i = list.indices[k];
            if ((i == -1 && list.optional) || (i >= 0 && static_cast<size_t>(i) < list.count))
                continue;
            return std::string(list.what) + " " + std::to_string(i + 1) + " of " + std::to_string(list.count);
        }
    return {};
}

struct MtlColour {
    const char* keyword;
    Vector3 ObjMaterial::*member;
};
constexpr MtlColour mtlColours[] = {
    {"Ka", &ObjMaterial::ambient}, {"Kd", &ObjMaterial::diffuse}, {"Ks", &ObjMaterial::specular}};

struct MtlNumber {
    const char* keyword;
    double ObjMaterial::*member;
};
constexpr MtlNumber mtlNumbers[] = {{"Ns", &ObjMaterial::shininess},
                                    {"d", &ObjMaterial::transparency},
                                    {"r", &ObjMaterial::reflection},
                                    {"sharpness", &ObjMaterial::glossiness},
                                    {"Ni", &ObjMaterial::refractionIndex}};

// The first word after the keyword (blanks and tabs separate), cut to `limit` characters.
std::string nameAfterKeyword(const std::vector<std::string>& values, size_t limit)
{
    return values.size() > 1 ? values[1].substr(0, limit) : std::string();
}

bool applyMtlLine(std::vector<ObjMaterial>& materials, const std::string& keyword,
                  const std::vector<std::string>& values)
{
    if (keyword == "newmtl") {
        materials.emplace_back();
        materials.back().name = nameAfterKeyword(values, objMaterialNameMax);
        return true;
    }
    if (materials.empty())
        return false;
    ObjMaterial& material = materials.back();
    for (const MtlColour& c : mtlColours)
        if (keyword == c.keyword) {
            material.*c.member = obj_parse_vector(values);
            return true;
        }
    for (const MtlNumber& n : mtlNumbers)
        if (keyword == n.keyword) {
            material.*n.member = values.size() > 1 ? std::strtod(values[1].c_str(), nullptr) : 0.0;
            return true;
        }
    if (keyword == "map_Ka") {
        material.textureFilename = nameAfterKeyword(values, objTextureNameMax);
        return true;
    }
    return keyword == "illum";
}

} // namespace

int mtl_parse_file(const char* path, std::vector<ObjMaterial>& materials)
{
    std::ifstream file(path);
    if (!file) {
        consolePrintLine("Error reading file: %s", path);
        return 0;
    }
    int lineNumber = 0;
    for (std::string raw; std::getline(file, raw);) {
        ++lineNumber;
        const std::string line = withoutLineBreak(raw);
        const std::vector<std::string> words = splitTokens(line, " \t\r\n");
        if (words.empty() || words[0] == "#" || words[0] == "//")
            continue;
        if (!applyMtlLine(materials, words[0], splitTokens(line, " \t")))
            consolePrintLine("Unknown command '%s' in material file %s at line %i:\n\t%s", words[0].c_str(), path,
                             lineNumber, line.c_str());
    }
    return 1;
}

int ObjModel::load(const char* path)
{
    ObjModel parsed;
    ObjParserState state{parsed, -1, 0, {}, 0, 0};
    *this = ObjModel();
    std::string failure;
    if (!obj_parse_file(state, path, failure)) {
        error = failure;
        return 0;
    }
    for (size_t f = 0; f < parsed.faces.size(); ++f) {
        const std::string bad = badFaceIndex(parsed, parsed.faces[f]);
        if (!bad.empty()) {
            error = "the face at line " + std::to_string(state.faceLines[f]) + " refers to " + bad;
            return 0;
        }
    }
    *this = std::move(parsed);
    return 1;
}
