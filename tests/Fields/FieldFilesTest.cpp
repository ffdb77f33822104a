/*
 * Tests the field file readers and writers: linear coefficients (.lintens3d and .tetfield through
 * one writer and reader pair), per-vertex tensors (.tens3d), line directions on the boundary
 * surface (.rosy) and vertex constraints (.tens3DVertConst). Most tests use the FieldOnCube
 * fixture, write into a TempFolder, clear the field's state and read the file back, so any value
 * that matches can only have come from the file. A ConsoleCapture is opened just before each read,
 * so the test sees only that read's output: exact error lines, or none at all. Failed reads are
 * also checked to leave the field's earlier values in place. One test loads the sphere mesh and
 * default surface field by paths relative to the working directory.
 */
#include "Fields/FieldFiles.h"
#include "FieldFixtures.h"
#include "Fields/BoundSurfTensorField.h"
#include "support/TempFolder.h"

#include "DefaultLineField.h"

#include <array>
#include <cmath>
#include <fstream>
#include <sstream>

using QuonMath::Matrix33;
using QuonMath::Vector2;
using QuonMath::Vector3;

namespace {

// Gives 20 deterministic coefficients with mixed signs: sin(1.7 i + 0.3) is scaled by 1, 2 or 3 as
// i mod 3 cycles, so i = 0 gives sin 0.3 ≈ 0.296 and i = 1 gives 2 sin 2.0 ≈ 1.819. Distinct
// values make any reordering in a file show up in the comparison.
QuonMath::LinearCoefficients sampleCoefficients()
{
    QuonMath::LinearCoefficients c;
    // Twenty matches the number of coefficients that the round-trip tests read and compare.
    for (int i = 0; i < 20; ++i)
        c[i] = std::sin(1.7 * i + 0.3) * (1 + i % 3);
    return c;
}

} // namespace

using FieldFiles = FieldOnCube;

// The same writer and reader serve the .tetfield test below. Only the extension differs, yet the
// precision kept and the console output differ, so the extension decides the format.
TEST_F(FieldFiles, LinTens3dRoundTripKeepsTheCoefficientsInLineOrderT0TXTYTZ)
{
    TempFolder folder;
    const std::string path = folder.path("f.lintens3d");
    field->linCoeffs = sampleCoefficients();
    ASSERT_TRUE(writeLinearFieldFile(path.c_str(), *field));
    std::ifstream in(path);
    double first;
    in >> first;
    // 5e-7 covers rounding to six decimals.
    EXPECT_NEAR(first, field->linCoeffs[3], 5e-7) << "line 1 starts with the constant term of M00";
    const auto written = field->linCoeffs;
    // Zeroing the coefficients means a passing comparison proves the reader filled them.
    field->linCoeffs = {};
    ConsoleCapture console;
    ASSERT_TRUE(readLinearFieldFile(path.c_str(), *field));
    for (int i = 0; i < 20; ++i)
        // Six decimals, read back at single precision.
        EXPECT_NEAR(field->linCoeffs[i], written[i], 5e-7 + 1e-7 * std::abs(written[i])) << i;
    EXPECT_TRUE(console.lines().empty()) << "a .lintens3d read analyses nothing itself";
}

// What start-up finds on the default surface field (the scene reads it so), pinned: one
// singularity of index +½ (winding 1) at each of the four umbilics, each with the single
// separatrix of a wedge, and no console line. The field used to give eight singularities in two
// clusters, split from two of index +1.
TEST(DefaultFields, StartUpFindsTheFourUmbilicsOfTheDefaultSurfaceField)
{
    // Captures the mesh load's own output, so the console check after the reader sees only the
    // reader.
    ConsoleCapture meshLines;
    // A relative path, so the test depends on running from a directory where ../data resolves.
    TetMesh mesh("../data/common_models/sphere_vec.tetobj");
    ASSERT_TRUE(mesh.isValid());
    BoundSurfTensorField surfaceField(mesh.boundarySurface);
    ConsoleCapture console;
    // On failure the captured text is printed, so the reader's error message appears in the test
    // log.
    ASSERT_TRUE(readRosyFile(defaultSurfaceFieldPath, surfaceField)) << console.text();
    EXPECT_TRUE(console.lines().empty()) << console.text();
    // The reader keeps directions only: unit values everywhere.
    for (const Vertex* v : mesh.boundarySurface->vertices)
        ASSERT_NEAR(surfaceField.vertexValue[v].length(), 1.0, 1e-6);
    const std::array<Vector3, 4> umbilics = default_line_field::umbilics();
    // The sizes must agree first. Otherwise the nearest-umbilic tally below could pass with extra
    // or missing singularities.
    ASSERT_EQ(surfaceField.singularities.size(), umbilics.size());
    // Counts how many singularities land nearest to each umbilic.
    std::array<int, 4> found{};
    for (const BoundSurfSingularity* s : surfaceField.singularities) {
        EXPECT_EQ(s->index, 1);
        EXPECT_EQ(s->directions2D.size(), 1u);
        // Strict less-than keeps the lowest index when two umbilics are equally near.
        size_t nearest = 0;
        for (size_t k = 1; k < umbilics.size(); ++k) {
            if ((s->position - umbilics[k]).length() < (s->position - umbilics[nearest]).length())
                nearest = k;
        }
        // Within a third of an edge (about 0.1 long) of the umbilic on the unit sphere, which the
        // faceted mesh approximates from inside.
        EXPECT_LT((s->position - umbilics[nearest]).length(), 0.03) << nearest;
        // The tally is compared with one per umbilic at the end. Two singularities sharing an
        // umbilic therefore fail even though the total count matches.
        ++found[nearest];
    }
    EXPECT_EQ(found, (std::array<int, 4>{1, 1, 1, 1}));
}

// Covers the .tens3d round trip, then a file whose tensor count disagrees with the mesh's vertex
// count.
TEST_F(FieldFiles, Tens3dRoundTripAndCountMismatch)
{
    TempFolder folder;
    const std::string path = folder.path("f.tens3d");
    for (size_t i = 0; i < field->vertexTensors.size(); ++i)
        field->vertexTensors.values[i] = Matrix33(i, 0.5, -1, 0.5, 2, 0.25, -1, 0.25, 3 + 0.1 * i);
    const auto written = field->vertexTensors.values;
    ASSERT_TRUE(writeTens3dFile(path.c_str(), *field));
    // Every tensor is reset to a default-constructed value, so a passing comparison proves the
    // reader wrote each vertex.
    field->vertexTensors.values.assign(written.size(), Matrix33());
    ASSERT_TRUE(readTens3dFile(path.c_str(), *field));
    for (size_t i = 0; i < written.size(); ++i)
        EXPECT_NEAR((field->vertexTensors.values[i] - written[i]).frobeniusNorm(), 0.0, 2e-6) << i;
    // The read also refreshes the per-vertex analysis: the stored norm of vertex 5 equals the
    // Frobenius norm of its written tensor.
    EXPECT_NEAR(field->vertexInfo.values[5].norm, written[5].frobeniusNorm(), 2e-6);

    // A file of another mesh.
    const std::string other = folder.write("other.tens3d", "1\n1 0 0 0 0 -1\n");
    ConsoleCapture console;
    EXPECT_FALSE(readTens3dFile(other.c_str(), *field));
    // The message names the file, the count found and the mesh's vertex count.
    EXPECT_EQ(console.lines(),
              std::vector<std::string>{"Error: File mismatch! " + other + ": 1 tensors for the mesh's " +
                                       std::to_string(written.size()) + " vertices"});
    // The refused read leaves the vertex tensors as they were.
    EXPECT_EQ(field->vertexTensors.values[5].m00, written[5].m00);
}

// Unlike .lintens3d, a .tetfield read runs the field analysis after setting the coefficients.
TEST_F(FieldFiles, TetFieldRoundTripSetsTheCoefficientsThenAnalysesOnce)
{
    TempFolder folder;
    const std::string path = folder.path("f.tetfield");
    field->linCoeffs = sampleCoefficients();
    const auto written = field->linCoeffs;
    ASSERT_TRUE(writeLinearFieldFile(path.c_str(), *field));
    field->linCoeffs = {};
    ConsoleCapture console;
    ASSERT_TRUE(readLinearFieldFile(path.c_str(), *field));
    for (int i = 0; i < 20; ++i)
        EXPECT_NEAR(field->linCoeffs[i], written[i], 1e-13) << i;
    int reports = 0;
    for (const std::string& line : console.lines())
        reports += line.rfind("The bifurcation mode:", 0) == 0;
    // Exactly one report means the coefficients are set in one step and analysed once, not once
    // per coefficient.
    EXPECT_EQ(reports, 1);
    // The analysis describes the loaded field: tBarPrime is orthogonal to its basis tensors.
    for (int k = 0; k < 4; ++k) {
        const Matrix33 B = field->linCoeffs.tensor(k);
        double dot = 0.0;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                dot += B.at(r, c) * field->tBarPrime.at(r, c);
        EXPECT_NEAR(dot, 0.0, 1e-12) << k;
    }
}

// The file gives four corner points, then one line of five values per corner.
TEST_F(FieldFiles, TetFieldWithOffsetCentresTheCornersAndKeepsTheValuesThere)
{
    TempFolder folder;
    // The corners (1,0,0), (3,0,0), (1,2,0) and (1,0,4) have centroid (1.5, 0.5, 1).
    const std::string path = folder.write("moved.tetfield", "tet\n1 0 0\n3 0 0\n1 2 0\n1 0 4\n"
                                                            "1 0 0 0 0\n0 1 0 0 0\n0 0 1 0 0\n0 0 0 1 0\n");
    // With the offset flag set, the reader moves the corners so that their centroid is the origin.
    field->tetFieldOffset = true;
    ConsoleCapture console;
    ASSERT_TRUE(readLinearFieldFile(path.c_str(), *field));
    const Eigen::Vector3d centroid = field->tetCornerPoints.rowwise().mean();
    EXPECT_NEAR(centroid.norm(), 0.0, 1e-15);
    // Corner 0's x becomes 1 − 1.5 = −0.5.
    EXPECT_NEAR(field->tetCornerPoints(0, 0), 1 - 1.5, 1e-15);
    // Corner 1 becomes (3 − 1.5, 0 − 0.5, 0 − 1). All these values are exact in binary, so exact
    // equality holds. The tet surface vertices move with the corner points.
    EXPECT_EQ(field->tetSurface.vertices[1]->position, Vector3(3 - 1.5, -0.5, -1));
    // The coefficients are re-expressed about the moved corners. At corner k the field gives 1 in
    // the k-th of (m00, m01, m02, m11, m12) and 0 in the others; m12 is zero at every corner
    // because no line sets it.
    for (int k = 0; k < 4; ++k) {
        const Matrix33 T =
            field->linCoeffs.at(Vector3(field->tetCornerPoints(0, k), field->tetCornerPoints(1, k),
                                                    field->tetCornerPoints(2, k)));
        const double values[5] = {T.m00, T.m01, T.m02, T.m11, T.m12};
        for (int c = 0; c < 5; ++c)
            EXPECT_NEAR(values[c], c == k ? 1.0 : 0.0, 1e-14) << k << ", " << c;
    }
}

// All four corners have z = 0, so they span no volume and the read must fail.
TEST_F(FieldFiles, TetFieldWithCoplanarCornersIsRejected)
{
    TempFolder folder;
    const std::string path = folder.write("flat.tetfield", "tet\n0 0 0\n1 0 0\n0 1 0\n1 1 0\n"
                                                           "1 0 0 0 0\n0 1 0 0 0\n0 0 1 0 0\n0 0 0 1 0\n");
    field->linCoeffs = sampleCoefficients();
    const auto coefficients = field->linCoeffs;
    const Eigen::Matrix<double, 3, 4> corners = field->tetCornerPoints;
    ConsoleCapture console;
    // The failed read keeps the earlier coefficients and corner points, checked below.
    EXPECT_FALSE(readLinearFieldFile(path.c_str(), *field));
    EXPECT_EQ(console.lines(),
              std::vector<std::string>{"ERROR [quonError]: " + path + ": the four corners lie in one plane"});
    EXPECT_EQ(field->linCoeffs, coefficients);
    EXPECT_EQ(field->tetCornerPoints, corners);
    // An unopenable path makes the writer return false for both extensions.
    EXPECT_FALSE(writeLinearFieldFile("/nonexistent-folder/f.tetfield", *field));
    EXPECT_FALSE(writeLinearFieldFile("/nonexistent-folder/f.lintens3d", *field));
}

// Each case writes one 3D vector per boundary vertex and checks the 2D value stored in that
// vertex's tangent frame.
TEST_F(FieldFiles, RosyReadsLineDirectionsInTheTangentFrames)
{
    BoundSurfTensorField surface(mesh->boundarySurface);
    TempFolder folder;
    // The header is the vertex count followed by 2, then one "x y z" line per boundary vertex in
    // the surface's vertex order.
    const auto writeVectors = [&](const std::string& name, Vector3 (*vector)(const Vertex*)) {
        std::string text = std::to_string(mesh->boundarySurface->vertices.size()) + " 2\n";
        for (const Vertex* v : mesh->boundarySurface->vertices) {
            const Vector3 d = vector(v);
            text += std::to_string(d.x) + " " + std::to_string(d.y) + " " + std::to_string(d.z) + "\n";
        }
        return folder.write(name, text);
    };
    struct Case {
        const char* name;
        Vector3 (*vector)(const Vertex*);
        Vector2 value;
    };
    // The expected values match (cos 2θ, sin 2θ) for a direction at angle θ from tangentU. θ = 0
    // gives (1, 0), θ = 90° gives (−1, 0) and θ = 45° gives (0, 1). The factors 3 and 0.5 show
    // that the length of the written vector is ignored.
    const Case cases[] = {
        {"u.rosy", [](const Vertex* v) { return v->tangentU; }, Vector2(1, 0)},
        {"v.rosy", [](const Vertex* v) { return v->tangentV * 3.0; }, Vector2(-1, 0)},
        {"diagonal.rosy", [](const Vertex* v) { return (v->tangentU + v->tangentV) * 0.5; }, Vector2(0, 1)}};
    for (const Case& c : cases) {
        const std::string path = writeVectors(c.name, c.vector);
        ConsoleCapture console;
        ASSERT_TRUE(readRosyFile(path.c_str(), surface));
        for (const Vertex* v : mesh->boundarySurface->vertices) {
            EXPECT_NEAR(surface.vertexValue[v].x, c.value.x, 1e-5) << c.name;
            EXPECT_NEAR(surface.vertexValue[v].y, c.value.y, 1e-5) << c.name;
        }
    }
    // A value of magnitude 3 is written as a vector of length 3 along its line and reads back unit.
    const Vertex* first = mesh->boundarySurface->vertices[0];
    // The value (0, 3) has magnitude 3 and doubled angle 90°, so the written direction lies at
    // 45°, along (tangentU + tangentV)/√2.
    surface.setVertexValue(mesh->boundarySurface->vertices[0], 0.0, 3.0);
    const std::string path = folder.path("written.rosy");
    ASSERT_TRUE(writeRosyFile(path.c_str(), surface));
    std::ifstream in(path);
    int count, order;
    double x, y, z;
    in >> count >> order >> x >> y >> z;
    const Vector3 d(x, y, z);
    EXPECT_NEAR(d.length(), 3.0, 1e-5);
    // The absolute value is taken because a line direction may be written with either sign.
    EXPECT_NEAR(std::abs(Vector3::dot(d, (first->tangentU + first->tangentV) / std::sqrt(2.0))), 3.0, 1e-5);
    ConsoleCapture console;
    ASSERT_TRUE(readRosyFile(path.c_str(), surface));
    // The length is dropped on reading, so the magnitude-3 value comes back as a unit value.
    EXPECT_NEAR(surface.vertexValue[first].length(), 1.0, 1e-6);
}

// The first text has the right vertex count but order 4. The second has order 2 but a count of one
// vertex.
TEST_F(FieldFiles, RosyOfAnotherOrderOrSurfaceIsAMismatch)
{
    BoundSurfTensorField surface(mesh->boundarySurface);
    TempFolder folder;
    const std::string n = std::to_string(mesh->boundarySurface->vertices.size());
    std::string body;
    for (size_t i = 0; i < mesh->boundarySurface->vertices.size(); ++i)
        body += "1 0 0\n";
    for (const std::string& text : {n + " 4\n" + body, std::string("1 2\n1 0 0\n")}) {
        const std::string path = folder.write("bad.rosy", text);
        ConsoleCapture console;
        EXPECT_FALSE(readRosyFile(path.c_str(), surface));
        EXPECT_EQ(console.lines(), std::vector<std::string>{"Error: file mismatch."});
        // A new field's values start at zero length, so this shows that the failed read wrote
        // nothing.
        EXPECT_EQ(surface.vertexValue.values[0].length(), 0.0);
    }
}

// Each data line is a vertex index followed by five tensor numbers. The count on the first line
// gives how many such lines follow.
TEST_F(FieldFiles, VertConstFixesVerticesAndRejectsIndicesOutsideTheMesh)
{
    TempFolder folder;
    // Vertex 0 gets m00 = 1 and m11 = −1. Vertex 3's fifth number, 2, lands in m12.
    const std::string good = folder.write("c.tens3DVertConst", "2\nTETMESH: 0\n0 1 0 0 -1 0\n3 0.5 0.25 0 0 2\n");
    ASSERT_TRUE(readVertConstFile(good.c_str(), *field));
    const Matrix33& T = field->vertexTensors.values[0];
    EXPECT_EQ(T.m00, 1.0);
    EXPECT_EQ(T.m11, -1.0);
    EXPECT_EQ(T.m22, 0.0);
    EXPECT_EQ(field->fixedFlags.values[0], 1);
    EXPECT_EQ(field->fixedFlags.values[3], 1);
    EXPECT_EQ(field->vertexTensors.values[3].m12, 2.0);
    EXPECT_EQ(field->fixedFlags.values[1], 0);
    // The analysis follows the written tensors.
    EXPECT_DOUBLE_EQ(field->vertexInfo.values[0].norm, std::sqrt(2.0));
    // Each tet's maximum norm must be at least the norm of every one of its vertices' tensors. The
    // 1e-12 allows for rounding.
    for (const Tet* tet : mesh->tets)
        for (const TetVert* v : tet->vertices)
            EXPECT_GE(field->tetMaxNorm[tet], field->vertexTensors[v].frobeniusNorm() - 1e-12);

    const auto tensors = field->vertexTensors.values;
    const auto flags = field->fixedFlags.values;
    // The test expects each of these indices to be refused as not a vertex of the cube mesh.
    for (const char* index : {"-1", "27", "100000"}) {
        const std::string bad =
            folder.write("bad.tens3DVertConst", std::string("2\nTETMESH: 0\n1 0 0 0 0 0\n") + index + " 1 0 0 -1 0\n");
        ConsoleCapture console;
        EXPECT_FALSE(readVertConstFile(bad.c_str(), *field));
        EXPECT_EQ(console.lines(), std::vector<std::string>{"ERROR [quonError]: " + bad + ": vertex " + index +
                                                            " is not a vertex of the mesh"});
        EXPECT_EQ(field->fixedFlags.values, flags);
        // Vertex 1's tensor is unchanged even though its line came before the bad one, so the read
        // applies nothing unless every line is valid.
        EXPECT_EQ(field->vertexTensors.values[1].m00, tensors[1].m00);
    }
}

TEST_F(FieldFiles, VertConstOnASubMeshUsesRootIndicesBothWays)
{
    // The cube as a sub-mesh whose vertex i is vertex 100 + 2i of its root mesh.
    mesh->isRoot = false;
    // parentIndices maps local vertex i to root index 100 + 2i. The file's index 104 therefore
    // means local vertex 2.
    mesh->parentIndices.init(mesh->vertices, 0);
    for (size_t i = 0; i < mesh->vertices.size(); ++i)
        mesh->parentIndices.values[i] = 100 + 2 * static_cast<int>(i);
    TempFolder folder;
    const std::string path = folder.write("c.tens3DVertConst", "1\nTETMESH: 0\n104 1 0 0 -1 0\n");
    ASSERT_TRUE(readVertConstFile(path.c_str(), *field));
    EXPECT_EQ(field->fixedFlags.values[2], 1);
    EXPECT_EQ(field->vertexTensors.values[2].m00, 1.0);
    const std::string written = folder.path("w.tens3DVertConst");
    ASSERT_TRUE(writeVertConstFile(written.c_str(), *field));
    std::ifstream in(written);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The first 17 characters are "1\n" (2), "TETMESH: 0\n" (11) and "104 " (4). The writer maps
    // local vertex 2 back to root index 104.
    EXPECT_EQ(text.substr(0, 17), "1\nTETMESH: 0\n104 ");
    // An index of the root mesh that this sub-mesh does not hold.
    const std::string outside = folder.write("o.tens3DVertConst", "1\nTETMESH: 0\n2 1 0 0 -1 0\n");
    ConsoleCapture console;
    EXPECT_FALSE(readVertConstFile(outside.c_str(), *field));
    mesh->isRoot = true;
}

// A TETMESH value of 1 asks for a companion mesh that is not available here. The reader reports
// this but still applies the constraint lines.
TEST_F(FieldFiles, VertConstReportsAMissingCompanionMeshAndReadsOn)
{
    TempFolder folder;
    const std::string path = folder.write("c.tens3DVertConst", "1\nTETMESH: 1\n5 1 0 0 -1 0\n");
    ConsoleCapture console;
    ASSERT_TRUE(readVertConstFile(path.c_str(), *field));
    EXPECT_TRUE(console.contains("ERROR: Tetmesh unavailable"));
    EXPECT_EQ(field->fixedFlags.values[5], 1);
}
