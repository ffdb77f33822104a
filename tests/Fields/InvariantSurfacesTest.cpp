#include "FieldFixtures.h"
#include "Fields/DesignOperations.h"
#include "Fields/InvariantIsoSurfaces.h"
#include "Fields/LinearFieldPipeline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <set>
#include <string>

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

    InvariantIsoSurfaces& surfaces() { return field->isoSurfaces(); }
    void ensure(const IsoSurfacesShown& shown)
    {
        surfaces().ensureIsoSurfaces(invariantIsoSurfacesInput(*field, *field, *field, *field), shown);
    }

    std::set<const Tet*> cutTets() const
    {
        std::set<const Tet*> tets;
        for (const IsoTriangle& t : field->isoSurfaces().isoSurface.triangles)
            tets.insert(t.tet);
        return tets;
    }
};

bool sameTriangles(const std::vector<IsoTriangle>& a, const std::vector<IsoTriangle>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].tet != b[i].tet || std::memcmp(a[i].points, b[i].points, sizeof a[i].points) != 0 ||
            std::memcmp(a[i].colors, b[i].colors, sizeof a[i].colors) != 0 || !(a[i].normal == b[i].normal))
            return false;
    return true;
}

} // namespace

TEST(NormIsoColorRange, IsNineTenthsOfTheLargestDeterminantOnTheSurface)
{
    EXPECT_NEAR(normIsoColorRange(0.1), 0.0038729833, 1e-9);
    EXPECT_EQ(normIsoColorRange(0.0), 0.0f);
}

TEST_F(InvariantSurfacesTest, NormSurfaceIsColouredByTheSignOfTheDeterminant)
{
    field->normIsoLevel = 2.0;
    ensure({true});
    const std::vector<IsoTriangle>& triangles = surfaces().normIsoSurface.triangles;
    ASSERT_FALSE(triangles.empty());
    int red = 0, green = 0;
    for (const IsoTriangle& t : triangles)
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
    ensure({true});
    EXPECT_TRUE(triangles.empty());
}

TEST_F(InvariantSurfacesTest, DeterminantAndModeSurfacesCutTheSameTetsAtZero)
{
    field->invariantIsoLevel = 0.0;
    field->modeValue = 0.0;
    ensure({false, true, false});
    const auto detTets = cutTets();
    ASSERT_FALSE(detTets.empty());
    const std::vector<IsoTriangle> det = surfaces().isoSurface.triangles;
    // With both shown, the mode's surface is cut: through the same tetrahedra, at other points.
    ensure({false, true, true});
    EXPECT_EQ(cutTets(), detTets);
    EXPECT_FALSE(sameTriangles(surfaces().isoSurface.triangles, det));

    field->invariantIsoLevel = 5.0;
    ensure({false, false, true});
    EXPECT_TRUE(surfaces().isoSurface.triangles.empty());
}

// A surface no view shows is not cut; a shown one is cut from the current input, and again only
// when something it is cut from changed: a tensor write, its level, the coefficients that colour
// it, the mode value (the mode's surface only), an invalidate or the refresh of derived results.
// The first cuts are the marching tetrahedra of each invariant over the whole mesh.
TEST_F(InvariantSurfacesTest, EachSurfaceIsCutWhenShownAndAgainOnlyAfterItsInputChanges)
{
    field->normIsoLevel = 2.0;
    field->invariantIsoLevel = 0.0;
    field->modeValue = 0.2;
    ensure({});
    EXPECT_TRUE(surfaces().normIsoSurface.triangles.empty());
    EXPECT_TRUE(surfaces().isoSurface.triangles.empty());

    const auto reference = [&](const std::function<double(const Matrix33&)>& invariant, double level,
                               const QuonMath::LinearCoefficients* colouring) {
        QuonMath::GPAttribute<TetVert, double> values;
        values.init(static_cast<int>(mesh->vertices.size()), 0.0);
        for (const TetVert* v : mesh->vertices)
            values[v] = invariant(field->vertexTensors[v]);
        IsoSurface surface(mesh.get());
        surface.extract(level, values, colouring);
        return surface.triangles;
    };
    ensure({false, true, false});
    EXPECT_TRUE(sameTriangles(surfaces().isoSurface.triangles,
                              reference([](const Matrix33& T) { return T.determinant(); }, 0.0, &field->linCoeffs)));
    ensure({true});
    const auto normReference = reference([](const Matrix33& T) { return std::pow(T.frobeniusNorm(), 2); }, 2.0, nullptr);
    ASSERT_EQ(surfaces().normIsoSurface.triangles.size(), normReference.size());
    for (size_t i = 0; i < normReference.size(); ++i)
        EXPECT_EQ(std::memcmp(surfaces().normIsoSurface.triangles[i].points, normReference[i].points,
                              sizeof normReference[i].points),
                  0);

    struct Case {
        std::string name;
        IsoSurfacesShown shown;
        std::function<void()> change;
        bool cutAgain;
    };
    const auto scaleTensors = [&] {
        writeTensors(*field, *field, [&] {
            for (Matrix33& T : field->vertexTensors.values)
                T = T * 1.5;
        });
    };
    const Case cases[] = {
        {"nothing changed", {true}, [] {}, false},
        {"nothing changed", {false, true, false}, [] {}, false},
        {"a tensor write", {true}, scaleTensors, true},
        {"a tensor write", {false, false, true}, scaleTensors, true},
        {"the norm level", {true}, [&] { field->normIsoLevel = 2.5; }, true},
        {"the norm level", {false, true, false}, [&] { field->normIsoLevel = 2.5; }, false},
        {"the invariant level", {false, true, false}, [&] { field->invariantIsoLevel = 0.01; }, true},
        {"the invariant level", {true}, [&] { field->invariantIsoLevel = 0.01; }, false},
        {"the coefficients", {true}, [&] { field->linCoeffs[0] += 0.25; }, true},
        {"the mode value", {false, false, true}, [&] { field->modeValue = -0.2; }, true},
        {"the mode value", {false, true, false}, [&] { field->modeValue = -0.2; }, false},
        {"the mode value", {true}, [&] { field->modeValue = -0.2; }, false},
        {"an invalidate", {true}, [&] { surfaces().invalidateIsoSurfaces(); }, true},
        {"the refresh", {false, true, false}, [&] { refreshVisualizations(*field); }, true},
    };
    ConsoleCapture quiet;
    for (const Case& c : cases) {
        ensure({true, false, true});
        ensure(c.shown);
        std::vector<IsoTriangle>& triangles =
            c.shown.norm ? surfaces().normIsoSurface.triangles : surfaces().isoSurface.triangles;
        // A mark no cut makes: it stays while the surface is current.
        triangles.clear();
        c.change();
        ensure(c.shown);
        EXPECT_EQ(!triangles.empty(), c.cutAgain) << c.name;
    }
}
