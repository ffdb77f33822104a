#include "FieldFixtures.h"
#include "Fields/LinearFieldPipeline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

using QuonMath::Matrix33;
using QuonMath::Vector3;

namespace {

class InvariantSurfacesTest : public FieldOnCube {
protected:
    void SetUp() override
    {
        makeField(6);
        // The vertex tensors of the default linear field.
        const auto& c = field->linCoeffs;
        for (const TetVert* v : mesh->vertices) {
            field->vertexTensors[v] = c.at(v->position);
        }
    }

    std::set<const Tet*> cutTets() const
    {
        std::set<const Tet*> tets;
        for (const IsoTriangle& t : field->isoSurface->triangles)
            tets.insert(t.tet);
        return tets;
    }
};

} // namespace

TEST(NormIsoColorRange, IsNineTenthsOfTheLargestDeterminantOnTheSurface)
{
    EXPECT_NEAR(normIsoColorRange(0.1), 0.0038729833, 1e-9);
    EXPECT_EQ(normIsoColorRange(0.0), 0.0f);
}

TEST_F(InvariantSurfacesTest, NormSurfaceIsColouredByTheSignOfTheDeterminant)
{
    field->normIsoLevel = 2.0;
    extractNormIsoSurface(*field);
    ASSERT_FALSE(field->normIsoSurface->triangles.empty());
    int red = 0, green = 0;
    for (const IsoTriangle& t : field->normIsoSurface->triangles)
        for (const Vector3& colour : t.colors) {
            EXPECT_EQ(colour.z, 0.0);
            EXPECT_TRUE(colour.x == 0.0 || colour.y == 0.0);
            red += colour.x > 0;
            green += colour.y > 0;
        }
    // det T(−p) = −det T(p) for the default (purely linear) field, so both signs occur.
    EXPECT_GT(red, 0);
    EXPECT_GT(green, 0);

    field->normIsoLevel = 1e6;
    extractNormIsoSurface(*field);
    EXPECT_TRUE(field->normIsoSurface->triangles.empty());
}

TEST_F(InvariantSurfacesTest, DeterminantAndModeSurfacesCutTheSameTetsAtZero)
{
    field->invariantIsoLevel = 0.0;
    field->modeValue = 0.0;
    field->extractDetIsoSurface(field->vertexTensors, field->linCoeffs);
    const auto detTets = cutTets();
    ASSERT_FALSE(detTets.empty());
    field->extractModeIsoSurface(field->vertexTensors, field->linCoeffs, field->modeValue);
    EXPECT_EQ(cutTets(), detTets);

    field->invariantIsoLevel = 5.0;
    field->extractModeIsoSurface(field->vertexTensors, field->linCoeffs, field->modeValue);
    EXPECT_TRUE(field->isoSurface->triangles.empty());
}
