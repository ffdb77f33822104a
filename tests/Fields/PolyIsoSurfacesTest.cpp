// Iso-surfaces of the field's three polynomials at the mesh vertices.

#include "Fields/PolyIsoSurfaces.h"
#include "FieldFixtures.h"

using QuonMath::Monomial;
using QuonMath::Polynomial;
using QuonMath::Vector3;

namespace {

// Σ coefficient·x^a·y^b·z^c over the given terms.
Polynomial polynomial(const std::vector<std::pair<double, std::array<int, 3>>>& terms)
{
    Polynomial p;
    for (const auto& [coefficient, exponents] : terms) {
        Monomial m(coefficient, 3);
        for (int k = 0; k < 3; ++k)
            m.exponents[k] = exponents[k];
        p.terms.push_back(m);
    }
    p.simplify();
    return p;
}

// Every point of the surface satisfies plane·p = level, in the given colour; the surface is not empty.
void expectPlane(const IsoSurface& surface, const Vector3& plane, double level, const Vector3& color)
{
    ASSERT_FALSE(surface.triangles.empty());
    for (const IsoTriangle& t : surface.triangles)
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(Vector3::dot(plane, t.points[k]), level, 1e-12);
            EXPECT_EQ(t.colors[k].x, color.x);
            EXPECT_EQ(t.colors[k].y, color.y);
            EXPECT_EQ(t.colors[k].z, color.z);
        }
}

} // namespace

class PolyIsoSurfacesOnCube : public FieldOnCube {
protected:
    void SetUp() override
    {
        makeField(4);
        // p1 = x, p2 = 1 (positive everywhere), p3 = y.
        field->gradCrossPolys = {polynomial({{1.0, {1, 0, 0}}}), polynomial({{1.0, {0, 0, 0}}}),
                                 polynomial({{1.0, {0, 1, 0}}})};
    }
};

TEST_F(PolyIsoSurfacesOnCube, ThreeSurfacesAtTheirLevelsAndColours)
{
    PolyIsoSurfaces iso(field.get());
    EXPECT_EQ(iso.mesh, mesh.get());
    EXPECT_EQ(iso.combineWeight, 1.0);
    EXPECT_EQ(iso.subdivision->finestLevel, 4);
    EXPECT_EQ(iso.coefficients[3].size(), 20u);
    EXPECT_EQ(iso.values[2].size(), mesh->vertices.size());
    expectPlane(*iso.surfaces[0], {1, 0, 0}, 0.2, {1, 1, 0});
    EXPECT_TRUE(iso.surfaces[1]->triangles.empty());
    expectPlane(*iso.surfaces[2], {0, 1, 0}, 0.2, {1, 0, 1});

    field->gradCrossPolys[1] = polynomial({{1.0, {0, 0, 1}}});
    iso.update();
    expectPlane(*iso.surfaces[1], {0, 0, 1}, 0.0, {0, 1, 1});
}

TEST_F(PolyIsoSurfacesOnCube, CombinedModeAddsTheWeightedThirdToTheFirst)
{
    PolyIsoSurfaces iso(field.get());
    iso.combineMode = 1;
    iso.update();
    EXPECT_TRUE(iso.surfaces[2]->triangles.empty());
    expectPlane(*iso.surfaces[0], {1, 1, 0}, 0.2, {1, 1, 0});
    iso.combineWeight = 2.0;
    iso.update();
    expectPlane(*iso.surfaces[0], {1, 2, 0}, 0.2, {1, 1, 0});
    // Modes other than 0 and 1 sample nothing: the surfaces come from the last values.
    const std::vector<double> before = iso.values[0].values;
    iso.combineMode = 2;
    field->gradCrossPolys[0] = polynomial({{5.0, {0, 0, 0}}});
    iso.update();
    EXPECT_EQ(iso.values[0].values, before);
    expectPlane(*iso.surfaces[0], {1, 2, 0}, 0.2, {1, 1, 0});
}
