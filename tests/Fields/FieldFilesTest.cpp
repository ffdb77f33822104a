#include "FieldFixtures.h"
#include "Fields/BoundSurfTensorField.h"
#include "Fields/FieldFiles.h"
#include "support/TempFolder.h"

#include <cmath>
#include <fstream>
#include <sstream>

using QuonMath::Matrix33;
using QuonMath::Vector2;
using QuonMath::Vector3;

namespace {

std::array<double, 20> sampleCoefficients()
{
    std::array<double, 20> c;
    for (int i = 0; i < 20; ++i)
        c[i] = std::sin(1.7 * i + 0.3) * (1 + i % 3);
    return c;
}

} // namespace

using FieldFiles = FieldOnCube;

TEST_F(FieldFiles, LinTens3dRoundTripKeepsTheCoefficientsInLineOrderT0TXTYTZ)
{
    TempFolder folder;
    const std::string path = folder.path("f.lintens3d");
    field->linCoeffs = sampleCoefficients();
    ASSERT_TRUE(writeLinearFieldFile(path.c_str(), *field));
    std::ifstream in(path);
    double first;
    in >> first;
    EXPECT_NEAR(first, field->linCoeffs[3], 5e-7) << "line 1 starts with the constant term of M00";
    const auto written = field->linCoeffs;
    field->linCoeffs = {};
    ConsoleCapture console;
    ASSERT_TRUE(readLinearFieldFile(path.c_str(), *field));
    for (int i = 0; i < 20; ++i)
        // Six decimals, read back at single precision.
        EXPECT_NEAR(field->linCoeffs[i], written[i], 5e-7 + 1e-7 * std::abs(written[i])) << i;
    EXPECT_TRUE(console.lines().empty()) << "a .lintens3d read analyses nothing itself";
}

TEST(DefaultFields, StartUpReadsTheDefaultSurfaceFieldOnTheDefaultMesh)
{
    ConsoleCapture console;
    TetMesh mesh("../data/common_models/sphere_vec.tetobj");
    ASSERT_TRUE(mesh.isValid());
    BoundSurfTensorField surfaceField(mesh.boundarySurface);
    ASSERT_TRUE(readRosyFile(defaultSurfaceFieldPath, surfaceField)) << console.text();
    EXPECT_FALSE(console.contains("Error: file mismatch."));
    // A tangential line field: unit values everywhere but at its two singularities.
    int unit = 0;
    for (const Vertex* v : mesh.boundarySurface->vertices)
        unit += std::abs(surfaceField.vertexValue[v].length() - 1.0) < 1e-6;
    EXPECT_EQ(unit, static_cast<int>(mesh.boundarySurface->vertices.size()));
    // Smooth but for the two points where the tangent plane is normal to the generating axis: the
    // singularities gather there and their winding numbers sum to 2·χ = 4.
    int windingSum = 0;
    for (const BoundSurfSingularity* s : surfaceField.singularities) {
        windingSum += s->index;
        const Vector3 axis = Vector3(1, 2, 3) / std::sqrt(14.0);
        EXPECT_GT(std::abs(Vector3::dot(s->position, axis)), 0.95);
    }
    EXPECT_EQ(windingSum, 4);
}
