// Every reader of the file formats the File menu reaches, at every kind of path a user can pick
// (support/PathCases.h): the file's content, or one console line naming the path and the cause
// with the record as it was, and never a hang.
#include "FileIO/ArrangementFormats.h"
#include "FileIO/FieldFormats.h"
#include "FileIO/PPMFiles.h"
#include "FileIO/SurfaceMeshFormats.h"
#include "FileIO/TetMeshFormats.h"
#include "FileIO/ViewFile.h"
#include "support/PathCases.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

// The read of a record that starts as `sentinel`: its text when read, none when refused, and then
// the record must still be the sentinel.
template <class Record, class Read, class Text>
std::function<ReadOutcome(const std::string&)> recordReading(Record sentinel, Read read, Text text)
{
    // The sentinel, reader and formatter are captured by value, so every call starts from a fresh
    // copy of the sentinel.
    return [=](const std::string& path) -> ReadOutcome {
        Record record = sentinel;
        // A refusal must leave the record textually equal to the sentinel, so a failed read may
        // not touch the caller's data.
        if (!read(path.c_str(), record)) {
            EXPECT_EQ(text(record), text(sentinel));
            // No text marks a refusal; the text of a successful read is returned instead.
            return std::nullopt;
        }
        return text(record);
    };
}

// Each value is followed by one blank, including the last: {1, 2} becomes "1 2 ".
template <class Values>
std::string joined(const Values& values)
{
    std::ostringstream text;
    for (const auto& v : values)
        text << v << ' ';
    return text.str();
}

// Positions, tets, polygon corners and polygon ends all appear in the text, so a change to any of
// them changes the string.
std::string recordText(const MeshArrays& arrays)
{
    std::ostringstream text;
    for (const auto& p : arrays.positions)
        text << p.x << ' ' << p.y << ' ' << p.z << '\n';
    for (const auto& t : arrays.tets)
        text << joined(t) << '\n';
    text << joined(arrays.polygonCorners) << '\n' << joined(arrays.polygonEnds);
    return text.str();
}

// Not empty, so a refused read that cleared the arrays is told apart from one that left them
// alone.
MeshArrays meshSentinel()
{
    MeshArrays arrays;
    arrays.positions = {{9, 9, 9}};
    arrays.tets = {{0, 0, 0, 0}};
    return arrays;
}

// Turns a reader function passed as a template argument into a plain function that recordReading
// can capture like the other readers.
template <bool (*read)(const char*, MeshArrays&)>
bool readSurface(const char* path, MeshArrays& arrays)
{
    return read(path, arrays);
}

// Four vertices and one tet whose indices 1 to 4 name them.
const char* const tetText = "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\nt 1 2 3 4\n";

// One entry per format: label, file name, content, and the reading; TetGen also names a companion
// .ele file with its content.
std::vector<PathCaseReader> pathReaders()
{
    // Four rows of five numbers, read by lintens3d and, after its corner lines, by tetfield.
    const std::string rows = "1 2 3 4 5\n6 7 8 9 10\n11 12 13 14 15\n16 17 18 19 20\n";
    const std::string view = "0\n1.5\n0 0 1\n0.25 0.5\n1 0 0 0\n0 1 0 0\n0 0 1 0\n0 0 0 1\n";
    // A placement file with one record of 16 numbers after its leading fields, then a line of six
    // zeros.
    std::string placement = "0 1\n0 7";
    for (int i = 0; i < 16; ++i)
        placement += " " + std::to_string(i);
    placement += "\n0 0 0 0 0 0\n";
    std::string ppm = "P6\n2 1\n255\n";
    // Six raw bytes: a 2 by 1 image with three bytes per pixel.
    ppm += std::string("\x01\x02\x03\x04\x05\x06", 6);
    return {
        {"tens3d", "field.tens3d", "2\n1 2 3 4 5 6\n7 8 9 10 11 12\n",
         recordReading(
             std::vector<SymmetricTensor6>{{9, 9, 9, 9, 9, 9}},
             [](const char* p, std::vector<SymmetricTensor6>& t) { return readTens3dArrays(p, t); },
             [](const std::vector<SymmetricTensor6>& t) {
                 std::string text;
                 for (const SymmetricTensor6& row : t)
                     text += joined(row);
                 return text;
             })},
        {"lintens3d", "field.lintens3d", rows,
         recordReading(
             LinearFieldRows{}, readLinTens3dArrays,
             [](const LinearFieldRows& r) { return joined(r[0]) + joined(r[1]) + joined(r[2]) + joined(r[3]); })},
        {"tetfield", "field.tetfield", "tet\n0 0 0\n1 0 0\n0 1 0\n0 0 1\n" + rows,
         recordReading(TetFieldRecord{}, readTetFieldArrays,
                       [](const TetFieldRecord& r) {
                           // Each corner's three coordinates followed by its values.
                           std::string text;
                           for (int i = 0; i < 4; ++i)
                               text += joined(std::vector<double>{r.corners[i].x, r.corners[i].y, r.corners[i].z}) +
                                       joined(r.values[i]);
                           return text;
                       })},
        {"rosy", "field.rosy", "2 2\n1 0 0\n0 1 0\n",
         recordReading(
             std::pair<int, std::vector<QuonMath::Vector3>>{9, {{9, 9, 9}}},
             [](const char* p, std::pair<int, std::vector<QuonMath::Vector3>>& r) {
                 return readRosyArrays(p, r.first, r.second);
             },
             [](const std::pair<int, std::vector<QuonMath::Vector3>>& r) {
                 // The first number goes first, so a change there shows even when the vectors are
                 // unchanged.
                 std::string text = std::to_string(r.first) + ' ';
                 for (const QuonMath::Vector3& v : r.second)
                     text += joined(std::vector<double>{v.x, v.y, v.z});
                 return text;
             })},
        {"tens3DVertConst", "fixed.tens3DVertConst", "1\nTETMESH: 0\n3 1 0 0 -1 0\n",
         recordReading(VertConstRecord{9, {{9, {}}}}, readVertConstArrays,
                       [](const VertConstRecord& r) {
                           std::string text = std::to_string(r.meshFlag) + ' ';
                           for (const VertexConstraintRecord& c : r.constraints)
                               text += std::to_string(c.vertex) + ' ' + joined(c.tensor);
                           return text;
                       })},
        {"view", "view.trans", view,
         recordReading(ViewFileRecord{}, readViewFile,
                       [](const ViewFileRecord& r) {
                           // spare and zoom first, then the translation, pointer and rotation, so
                           // every field of the record is compared.
                           return joined(std::vector<double>{r.spare, r.zoom}) + joined(r.translation) +
                                  joined(r.pointer) + joined(r.rotation);
                       })},
        {"tetobj", "mesh.tetobj", tetText,
         recordReading(
             meshSentinel(), [](const char* p, MeshArrays& a) { return readTetObjArrays(p, 0, a); }, recordText)},
        {"TetGen",
         "mesh.node",
         "4 3 0 0\n0 0 0 0\n1 1 0 0\n2 0 1 0\n3 0 0 1\n",
         recordReading(
             meshSentinel(), [](const char* p, MeshArrays& a) { return readTetGenArrays(p, a); }, recordText),
         "mesh.ele",
         {{"mesh.ele", "1 4 0\n0 0 1 2 3\n"}}},
        {"OFF", "surface.off", "OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n",
         recordReading(meshSentinel(), readSurface<readOffArrays>, recordText)},
        {"OBJ", "surface.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n",
         recordReading(meshSentinel(), readSurface<readObjArrays>, recordText)},
        {"PLY", "surface.ply",
         "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\nproperty float z\n"
         "element face 1\nproperty list uchar int vertex_indices\nend_header\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n",
         recordReading(meshSentinel(), readSurface<readPlyArrays>, recordText)},
        {"discrElem", "scene.discrElem", "Types: 1\nType 0 : geom a.obj tex a.ppm\nTrans: items.txt\n",
         recordReading(
             ArrangementRecord{{}, "kept"}, [](const char* p, ArrangementRecord& r) { return readDiscrElemFile(p, r); },
             [](const ArrangementRecord& r) {
                 // The placement path first, so the "kept" sentinel shows whether a refused read
                 // left it alone.
                 std::string text = r.placementPath;
                 for (const ArrangementTypeRecord& t : r.types)
                     text += ' ' + std::to_string(t.typeIndex) + ' ' + t.geometryPath + ' ' + t.texturePath;
                 return text;
             })},
        {"placement", "items.txt", placement,
         recordReading(
             std::vector<PlacementRecord>{PlacementRecord{9, 9, {}}},
             [](const char* p, std::vector<PlacementRecord>& r) { return readPlacementFile(p, r); },
             [](const std::vector<PlacementRecord>& r) {
                 std::string text;
                 for (const PlacementRecord& item : r)
                     text += std::to_string(item.typeIndex) + ' ' + std::to_string(item.second) + ' ' +
                             joined(item.transform);
                 return text;
             })},
        {"PPM",
         "texture.ppm",
         ppm,
         recordReading(
             RGBImage{1, 1, {9, 9, 9}}, [](const char* p, RGBImage& image) { return readPPM(image, p); },
             [](const RGBImage& image) {
                 // Pixels are widened to int so they print as numbers instead of raw characters.
                 return std::to_string(image.width) + 'x' + std::to_string(image.height) + ' ' +
                        joined(std::vector<int>(image.pixels.begin(), image.pixels.end()));
             }),
         "",
         {},
         false},
    };
}

// Parameterised by a reader index into pathReaders and a path case.
class ReaderPaths : public testing::TestWithParam<PathCaseParam> {};

} // namespace

TEST_P(ReaderPaths, EndInTheContentOrOneLineNamingTheCause)
{
    // Splits the parameter into the reader's index and the path case to try.
    const auto [reader, pathCase] = GetParam();
    // The reader table is rebuilt for each test, so no state is shared between tests.
    expectPathCase(pathReaders()[reader], pathCase);
}

// everyPathCase is given the number of readers; the name generator rebuilds the table to name each
// reader and path case.
INSTANTIATE_TEST_SUITE_P(EveryReader, ReaderPaths, everyPathCase(pathReaders().size()),
                         [](const testing::TestParamInfo<PathCaseParam>& info) {
                             return pathCaseTestName(pathReaders(), info.param);
                         });
