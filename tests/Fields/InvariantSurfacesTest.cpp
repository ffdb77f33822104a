/*
 * Tests the invariant iso-surfaces of a field on a cube. It checks that the norm surface is
 * coloured by the sign of the determinant, that the determinant and mode surfaces share one
 * surface, and that an extract cuts again only after its input changes. The fixture fills the
 * vertex tensors from the field's linear coefficients. Each extract is then called through a
 * member pointer, with input built from the field as every source. The caching test empties a
 * surface's triangles as a mark, makes one change and extracts again: triangles that reappear show
 * that the surface was recut.
 */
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

using Extract = void (InvariantIsoSurfaces::*)(const InvariantIsoSurfacesInput&);
// Member pointers let one helper run any of the three extracts, and let a case name its surface by
// value; `c.cut == norm` picks the norm surface's own triangle list.
constexpr Extract norm = &InvariantIsoSurfaces::extractNormIsoSurface;
constexpr Extract determinant = &InvariantIsoSurfaces::extractDetIsoSurface;
constexpr Extract mode = &InvariantIsoSurfaces::extractModeIsoSurface;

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
    // The field itself serves as all four views that `invariantIsoSurfacesInput` reads.
    void extract(Extract cut) { (surfaces().*cut)(invariantIsoSurfacesInput(*field, *field, *field, *field)); }

    // A set, so neither triangle order nor several triangles in one tet changes the comparison; it
    // reads the surface shared by the determinant and the mode.
    std::set<const Tet*> cutTets() const
    {
        std::set<const Tet*> tets;
        for (const IsoTriangle& t : field->isoSurfaces().isoSurface.triangles)
            tets.insert(t.tet);
        return tets;
    }
};

// Order-sensitive and bitwise: `memcmp` compares points and colours exactly, so two cuts match
// only if they give the same triangles in the same order.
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
    // A zero level gives exactly zero, compared as a float.
    EXPECT_EQ(normIsoColorRange(0.0), 0.0f);
}

TEST_F(InvariantSurfacesTest, NormSurfaceIsColouredByTheSignOfTheDeterminant)
{
    // Level 2.0 is the squared Frobenius norm the surface sits at, as the norm reference in the
    // caching test shows.
    field->normIsoLevel = 2.0;
    extract(norm);
    const std::vector<IsoTriangle>& triangles = surfaces().normIsoSurface.triangles;
    ASSERT_FALSE(triangles.empty());
    int red = 0, green = 0;
    for (const IsoTriangle& t : triangles)
        for (const Vector3& colour : t.colors) {
            // Each corner is pure red or pure green, never both and never blue.
            EXPECT_EQ(colour.z, 0.0);
            EXPECT_TRUE(colour.x == 0.0 || colour.y == 0.0);
            red += colour.x > 0;
            green += colour.y > 0;
        }
    // det T(−p) = −det T(p) for the default (purely linear) field, so both signs occur.
    EXPECT_GT(red, 0);
    EXPECT_GT(green, 0);

    // No vertex reaches a squared norm of 1e6, so nothing is cut; `triangles` still refers to the
    // member list, so it sees the new result.
    field->normIsoLevel = 1e6;
    extract(norm);
    EXPECT_TRUE(triangles.empty());
}

TEST_F(InvariantSurfacesTest, DeterminantAndModeSurfacesCutTheSameTetsAtZero)
{
    field->invariantIsoLevel = 0.0;
    field->modeValue = 0.0;
    extract(determinant);
    const auto detTets = cutTets();
    ASSERT_FALSE(detTets.empty());
    // A copy is needed, because the mode extract below overwrites the shared surface this vector
    // is taken from.
    const std::vector<IsoTriangle> det = surfaces().isoSurface.triangles;
    // The mode's surface, cut next, takes the shared surface: through the same tetrahedra, at other
    // points.
    extract(mode);
    EXPECT_EQ(cutTets(), detTets);
    EXPECT_FALSE(sameTriangles(surfaces().isoSurface.triangles, det));

    // At a shared level of 5 the mode extract finds no crossing anywhere.
    field->invariantIsoLevel = 5.0;
    extract(mode);
    EXPECT_TRUE(surfaces().isoSurface.triangles.empty());
}

// No surface is cut before its extract; each extract cuts from the current input, and again only
// when something it is cut from changed: a tensor write, its level, the coefficients that colour
// it, the mode value (the mode's surface only), an invalidate or the refresh of derived results.
// The first cuts are the marching tetrahedra of each invariant over the whole mesh.
TEST_F(InvariantSurfacesTest, EachSurfaceIsCutByItsExtractAndAgainOnlyAfterItsInputChanges)
{
    field->normIsoLevel = 2.0;
    field->invariantIsoLevel = 0.0;
    field->modeValue = 0.2;
    // Levels are set, but no extract has run yet, so both lists are still empty.
    EXPECT_TRUE(surfaces().normIsoSurface.triangles.empty());
    EXPECT_TRUE(surfaces().isoSurface.triangles.empty());

    // Builds the expected surface independently: it applies the invariant at each vertex and runs
    // a standalone `IsoSurface` at the given level, with optional colouring.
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
    extract(determinant);
    EXPECT_TRUE(sameTriangles(surfaces().isoSurface.triangles,
                              reference([](const Matrix33& T) { return T.determinant(); }, 0.0, &field->linCoeffs)));
    extract(norm);
    // The reference has no colouring, because the norm surface's colours come from the
    // determinant's sign; only the points are compared.
    const auto normReference = reference([](const Matrix33& T) { return std::pow(T.frobeniusNorm(), 2); }, 2.0, nullptr);
    ASSERT_EQ(surfaces().normIsoSurface.triangles.size(), normReference.size());
    for (size_t i = 0; i < normReference.size(); ++i)
        EXPECT_EQ(std::memcmp(surfaces().normIsoSurface.triangles[i].points, normReference[i].points,
                              sizeof normReference[i].points),
                  0);

    struct Case {
        std::string name;
        Extract cut;
        std::function<void()> change;
        bool cutAgain;
    };
    // Going through `writeTensors` is what counts as "a tensor write" for the cache.
    const auto scaleTensors = [&] {
        writeTensors(*field, *field, [&] {
            for (Matrix33& T : field->vertexTensors.values)
                T = T * 1.5;
        });
    };
    // Each case says whether a change must recut that one surface; for example, a new norm level
    // recuts the norm surface but leaves the determinant surface alone.
    const Case cases[] = {
        {"nothing changed", norm, [] {}, false},
        {"nothing changed", determinant, [] {}, false},
        {"a tensor write", norm, scaleTensors, true},
        {"a tensor write", mode, scaleTensors, true},
        {"the norm level", norm, [&] { field->normIsoLevel = 2.5; }, true},
        {"the norm level", determinant, [&] { field->normIsoLevel = 2.5; }, false},
        {"the invariant level", determinant, [&] { field->invariantIsoLevel = 0.01; }, true},
        {"the invariant level", norm, [&] { field->invariantIsoLevel = 0.01; }, false},
        {"the coefficients", norm, [&] { field->linCoeffs[0] += 0.25; }, true},
        {"the mode value", mode, [&] { field->modeValue = -0.2; }, true},
        {"the mode value", determinant, [&] { field->modeValue = -0.2; }, false},
        {"the mode value", norm, [&] { field->modeValue = -0.2; }, false},
        {"an invalidate", norm, [&] { surfaces().invalidateIsoSurfaces(); }, true},
        {"the refresh", determinant, [&] { refreshVisualizations(*field); }, true},
    };
    // Silences what the changes, such as the refresh, write to the console.
    ConsoleCapture quiet;
    for (const Case& c : cases) {
        extract(norm);
        // Extracting the mode just before the cut under test means a determinant case first
        // switches the shared surface back to itself. The check after the change then sees only
        // what the change causes.
        extract(mode);
        extract(c.cut);
        // The norm surface has its own list; the determinant and the mode share `isoSurface`.
        std::vector<IsoTriangle>& triangles =
            c.cut == norm ? surfaces().normIsoSurface.triangles : surfaces().isoSurface.triangles;
        // A mark no cut makes: it stays while the surface is current.
        triangles.clear();
        c.change();
        extract(c.cut);
        // This relies on each recut giving at least one triangle for the changed input.
        EXPECT_EQ(!triangles.empty(), c.cutAgain) << c.name;
    }
}
