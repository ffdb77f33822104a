#include "FileIO/ObjModel.h"

#include "FileIO/FileBytes.h"
#include "FileIO/NumberTokens.h"
#include "FileIO/TextTokens.h"
#include "gui/console/ConsoleLog.h"

#include <algorithm>
#include <limits>
#include <string_view>

using QuonMath::Vector3;

namespace {

// One corner token "v", "v/t", "v/t/n" or "v//n", as written in the file (0 = absent).
struct ObjCorner {
    long vertex = 0;
    long texture = 0;
    long normal = 0;
};

struct ObjParserState {
    explicit ObjParserState(ObjModel& m) : model(m) {}

    ObjModel& model;
    int currentMaterial = -1;
    int lineNumber = 0;
    // The line of each face, for the message when a face is rejected.
    std::vector<int> faceLines;
    // Faces with more corners than a face keeps: how many, and the line of the first.
    int longFaces = 0;
    int firstLongFaceLine = 0;
    // Why the file is refused, with the line; empty while nothing is wrong.
    std::string error;

    bool fail(const std::string& why)
    {
        error = "line " + std::to_string(lineNumber) + ": " + why;
        return false;
    }
};

std::string withoutLineBreak(std::string line)
{
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    return line;
}

// File index k > 0 is k − 1, −k counts back from the entries read so far, 0 is absent (−1).
long toZeroBased(long fileIndex, size_t count)
{
    if (fileIndex > 0)
        return fileIndex - 1;
    if (fileIndex < 0)
        return static_cast<long>(count) + fileIndex;
    return -1;
}

// The parts of a corner token between its slashes; an empty part is absent. False (reported)
// when a part is no integer.
bool obj_read_indices(ObjParserState& state, const std::string& token, ObjCorner& corner)
{
    long* parts[] = {&corner.vertex, &corner.texture, &corner.normal};
    size_t start = 0;
    for (long* part : parts) {
        const size_t slash = std::min(token.find('/', start), token.size());
        const std::string_view text = std::string_view(token).substr(start, slash - start);
        if (!text.empty() && !parseInteger(text, *part))
            return state.fail("the index " + notAnInteger(text));
        if (slash == token.size())
            break;
        start = slash + 1;
    }
    return true;
}

// The 0-based index of file index k into a list of `count` entries, where it fits an int; an
// index beyond is refused with the text `what` names the list by.
bool zeroBasedIndex(ObjParserState& state, long fileIndex, size_t count, const char* what, int& index)
{
    const long i = toZeroBased(fileIndex, count);
    if (i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max())
        return state.fail(std::string("the ") + what + " index " + std::to_string(fileIndex) + " is out of range (" +
                          std::to_string(count) + " so far)");
    index = static_cast<int>(i);
    return true;
}

// The numbers after the keyword, at most three (missing ones read as 0); the first word that is no
// finite number is named in `bad`.
Vector3 obj_parse_vector(const std::vector<std::string>& tokens, std::string& bad)
{
    Vector3 v;
    for (int k = 0; k < 3 && k + 1 < static_cast<int>(tokens.size()); ++k)
        if (!parseNumber(tokens[k + 1], Precision::full, v[k])) {
            bad = notANumber(tokens[k + 1], Precision::full);
            return Vector3();
        }
    return v;
}

bool appendVector(ObjParserState& state, const std::vector<std::string>& tokens, std::vector<Vector3>& into)
{
    std::string bad;
    const Vector3 v = obj_parse_vector(tokens, bad);
    if (!bad.empty())
        return state.fail(bad);
    into.push_back(v);
    return true;
}

// A face keeps at most four corners; a longer one is skipped rather than cut, which would
// silently change the surface, and counted for one console line after the file.
bool obj_parse_face(ObjParserState& state, const std::vector<std::string>& tokens)
{
    const int corners = static_cast<int>(tokens.size()) - 1;
    if (corners > objMaxFaceCorners) {
        if (state.longFaces++ == 0)
            state.firstLongFaceLine = state.lineNumber;
        return true;
    }
    ObjModel& m = state.model;
    ObjFace face;
    face.vertexCount = corners;
    face.materialIndex = state.currentMaterial;
    for (int k = 0; k < corners; ++k) {
        ObjCorner c;
        if (!obj_read_indices(state, tokens[k + 1], c) ||
            !zeroBasedIndex(state, c.vertex, m.vertices.size(), "vertex", face.vertexIndex[k]) ||
            !zeroBasedIndex(state, c.texture, m.textureCoords.size(), "texture coordinate", face.textureIndex[k]) ||
            !zeroBasedIndex(state, c.normal, m.normals.size(), "normal", face.normalIndex[k]))
            return false;
    }
    m.faces.push_back(face);
    state.faceLines.push_back(state.lineNumber);
    return true;
}

// Spheres and planes: corner 1 is the position, corners 2 and 3 the up and equator normals.
bool parseSphere(ObjParserState& state, const std::vector<std::string>& tokens, std::vector<ObjSphere>& into)
{
    const ObjModel& m = state.model;
    ObjSphere s;
    s.materialIndex = state.currentMaterial;
    for (int k = 0; k < 3 && k + 1 < static_cast<int>(tokens.size()); ++k) {
        ObjCorner c;
        int& index = k == 0 ? s.positionIndex : k == 1 ? s.upNormalIndex : s.equatorNormalIndex;
        if (!obj_read_indices(state, tokens[k + 1], c) ||
            !zeroBasedIndex(state, c.vertex, k == 0 ? m.vertices.size() : m.normals.size(),
                            k == 0 ? "vertex" : "normal", index) ||
            !zeroBasedIndex(state, c.texture, m.textureCoords.size(), "texture coordinate", s.textureIndex[k]))
            return false;
    }
    into.push_back(s);
    return true;
}

// The vertex part of token k (1-based), converted against the list of `count` entries; -1 when the
// line has no token k.
bool indexOfToken(ObjParserState& state, const std::vector<std::string>& tokens, size_t k, size_t count,
                  const char* what, int& index)
{
    ObjCorner c;
    if (k >= tokens.size()) {
        index = -1;
        return true;
    }
    return obj_read_indices(state, tokens[k], c) && zeroBasedIndex(state, c.vertex, count, what, index);
}

int findMaterial(const std::vector<ObjMaterial>& materials, const std::string& name)
{
    for (size_t i = 0; i < materials.size(); ++i)
        if (materials[i].name.compare(0, name.size(), name) == 0)
            return static_cast<int>(i);
    return -1;
}

// False (reported in the state) when the line is malformed.
bool parseObjLine(ObjParserState& state, const std::string& line)
{
    const std::vector<std::string> tokens = splitTokens(line, " \t\r\n");
    if (tokens.empty() || tokens[0][0] == '#')
        return true;
    ObjModel& m = state.model;
    const std::string& kind = tokens[0];
    const size_t vertices = m.vertices.size(), normals = m.normals.size();
    if (kind == "v")
        return appendVector(state, tokens, m.vertices);
    if (kind == "vn")
        return appendVector(state, tokens, m.normals);
    if (kind == "vt")
        return appendVector(state, tokens, m.textureCoords);
    if (kind == "f")
        return obj_parse_face(state, tokens);
    if (kind == "sp")
        return parseSphere(state, tokens, m.spheres);
    if (kind == "pl")
        return parseSphere(state, tokens, m.planes);
    if (kind == "lp") {
        ObjPointLight light;
        light.materialIndex = state.currentMaterial;
        if (!indexOfToken(state, tokens, 1, vertices, "vertex", light.positionIndex))
            return false;
        m.pointLights.push_back(light);
    } else if (kind == "ld") {
        ObjDiscLight light;
        light.materialIndex = state.currentMaterial;
        if (!indexOfToken(state, tokens, 1, vertices, "vertex", light.positionIndex) ||
            !indexOfToken(state, tokens, 2, normals, "normal", light.normalIndex))
            return false;
        m.discLights.push_back(light);
    } else if (kind == "lq") {
        ObjQuadLight light;
        for (int k = 0; k < 4; ++k)
            if (!indexOfToken(state, tokens, k + 1, vertices, "vertex", light.vertexIndex[k]))
                return false;
        light.materialIndex = state.currentMaterial;
        m.quadLights.push_back(light);
    } else if (kind == "c") {
        auto camera = std::make_unique<ObjCamera>();
        if (!indexOfToken(state, tokens, 1, vertices, "vertex", camera->positionIndex) ||
            !indexOfToken(state, tokens, 2, vertices, "vertex", camera->lookAtIndex) ||
            !indexOfToken(state, tokens, 3, normals, "normal", camera->upNormalIndex))
            return false;
        m.camera = std::move(camera);
    } else if (kind == "usemtl") {
        state.currentMaterial = tokens.size() > 1 ? findMaterial(m.materials, tokens[1]) : -1;
    } else if (kind == "mtllib") {
        if (tokens.size() > 1)
            mtl_parse_file(tokens[1].c_str(), m.materials);
    } else if (kind != "p" && kind != "o" && kind != "s" && kind != "g") {
        consolePrintLine("Unknown command '%s' in scene code at line %i: \"%s\".", escapedText(kind).c_str(),
                         state.lineNumber, escapedText(line).c_str());
    }
    return true;
}

// UTF-16 text starts with its byte-order mark; read as bytes it would give nothing but unknown
// commands.
bool startsAsUtf16(std::string_view text)
{
    return text.rfind("\xFF\xFE", 0) == 0 || text.rfind("\xFE\xFF", 0) == 0;
}

// 0 with `error` set when the file cannot be read, is not 8-bit text or holds a malformed line.
int obj_parse_file(ObjParserState& state, const char* path, std::string& error)
{
    const FileBytes file(path);
    if (!file.whole()) {
        error = file.reason();
        return 0;
    }
    const std::string_view text = file.text();
    if (startsAsUtf16(text)) {
        error = "the file is UTF-16 text; OBJ files are read as ASCII or UTF-8";
        return 0;
    }
    for (size_t at = 0; at < text.size();) {
        ++state.lineNumber;
        if (!parseObjLine(state, withoutLineBreak(std::string(nextLine(text, at))))) {
            error = state.error;
            return 0;
        }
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

// False for a keyword the material files do not know; a word where a number belongs is named in
// `bad`, and the material keeps the value it had.
bool applyMtlLine(std::vector<ObjMaterial>& materials, const std::string& keyword,
                  const std::vector<std::string>& values, std::string& bad)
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
            const Vector3 colour = obj_parse_vector(values, bad);
            if (bad.empty())
                material.*c.member = colour;
            return true;
        }
    for (const MtlNumber& n : mtlNumbers)
        if (keyword == n.keyword) {
            double value = 0.0;
            if (values.size() > 1 && !parseNumber(values[1], Precision::full, value))
                bad = notANumber(values[1], Precision::full);
            else
                material.*n.member = value;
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
    const FileBytes file(path);
    if (!file.whole()) {
        consolePrintLine("Error reading file: %s", file.failure().c_str());
        return 0;
    }
    const std::string_view text = file.text();
    int lineNumber = 0;
    for (size_t at = 0; at < text.size();) {
        ++lineNumber;
        const std::string line = withoutLineBreak(std::string(nextLine(text, at)));
        const std::vector<std::string> words = splitTokens(line, " \t\r\n");
        if (words.empty() || words[0] == "#" || words[0] == "//")
            continue;
        std::string bad;
        if (!applyMtlLine(materials, words[0], splitTokens(line, " \t"), bad))
            consolePrintLine("Unknown command '%s' in material file %s at line %i:\n\t%s",
                             escapedText(words[0]).c_str(), path, lineNumber, escapedText(line).c_str());
        else if (!bad.empty())
            consolePrintLine("Material file %s, line %i: %s; the material keeps its value", path, lineNumber,
                             bad.c_str());
    }
    return 1;
}

int ObjModel::load(const char* path)
{
    ObjModel parsed;
    ObjParserState state(parsed);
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
