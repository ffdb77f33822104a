// The same-frame and gamma-r points found from their input alone (a basis, a reference tetrahedron
// and a mode surface; no field, scene or GL), and found again only after that input changed.
#include "Fields/SameFramePoints.h"
#include "FieldFixtures.h"
#include "Fields/LinearFieldBasis.h"
#include "Fields/LinearFieldPipeline.h"
#include "Fields/LinearFieldResults.h"
#include "Fields/PanelTextValues.h"
#include "Fields/ReferenceTet.h"
#include "support/ConsoleCapture.h"
#include "support/DefaultLinearField.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using QuonMath::Matrix33;
using QuonMath::Vector3;

namespace {

double modeOf(const Matrix33& T)
{
    return tensorMode(T.determinant(), T.frobeniusNorm());
}

// How often the search wrote its line "invalid same frame verts: …".
int searches(const ConsoleCapture& console)
{
    int n = 0;
    for (const std::string& line : console.lines())
        n += line.rfind("invalid same frame verts: ", 0) == 0;
    return n;
}

void expectSamePoints(const SameFramePoints& a, const SameFramePoints& b)
{
    EXPECT_EQ(a.sameFrameDirections, b.sameFrameDirections);
    ASSERT_EQ(a.sameFrameVerts.size(), b.sameFrameVerts.size());
    for (size_t i = 0; i < a.sameFrameVerts.size(); ++i) {
        const SameFramePoint &p = a.sameFrameVerts[i], &q = b.sameFrameVerts[i];
        EXPECT_EQ(p.mode_value, q.mode_value) << i;
        EXPECT_EQ(p.point, q.point) << i;
        EXPECT_EQ(p.direction, q.direction) << i;
        EXPECT_EQ(p.query_direction, q.query_direction) << i;
        EXPECT_EQ(p.valid, q.valid) << i;
    }
    ASSERT_EQ(a.gammaRZeroPoints.size(), b.gammaRZeroPoints.size());
    for (size_t i = 0; i < a.gammaRZeroPoints.size(); ++i) {
        EXPECT_EQ(a.gammaRZeroPoints[i].direction, b.gammaRZeroPoints[i].direction) << i;
        EXPECT_EQ(a.gammaRZeroPoints[i].point, b.gammaRZeroPoints[i].point) << i;
        EXPECT_EQ(a.gammaRZeroPoints[i].success, b.gammaRZeroPoints[i].success) << i;
    }
}

class SameFramePointsOfField : public FieldOnCube {
protected:
    void SetUp() override
    {
        FieldOnCube::SetUp();
        field->linCoeffs = defaultLinearCoefficients;
        panelText.sameFrameFirstText = [] { return std::string("3"); };
        panelText.sameFrameSecondText = [] { return std::string("40"); };
        field->panelText.sameFrameFirstText = panelText.sameFrameFirstText;
        field->panelText.sameFrameSecondText = panelText.sameFrameSecondText;
    }

    PanelTextValues panelText;
    const SameFramePointsShown both{true, true};
};

} // namespace

// The part on its own finds what the field's part finds from the field's input, and its points
// lie on the mode surface in their directions: at the mode value (mode 0 searched at 1e-5), or
// across the sweep.
TEST_F(SameFramePointsOfField, FoundFromABasisAReferenceTetAndAModeSurfaceAlone)
{
    ConsoleCapture quiet;
    for (const double mode : {0.5, 0.0, -0.3})
        for (const bool onModeSurface : {true, false}) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << (onModeSurface ? " on surface" : " sweep"));
            LinearFieldBasis basis;
            basis.linCoeffs = field->linCoeffs;
            const ReferenceTet tet;
            ModeSurfaceState modeSurface;
            modeSurface.modeValue = mode;
            SameFramePoints alone;
            alone.showSameFrameLinesOnModeSurface = onModeSurface;
            LinearFieldResults results;
            alone.ensureSameFramePoints(sameFramePointsInput(alone, modeSurface, basis, tet, panelText), both, results);

            field->modeValue = mode;
            analyzeLinearField(*field);
            SameFramePoints& held = field->sameFramePoints();
            held.showSameFrameLinesOnModeSurface = onModeSurface;
            held.ensureSameFramePoints(sameFramePointsInput(held, *field, *field, *field, field->panelText), both,
                                       *field);
            expectSamePoints(alone, held);

            ASSERT_EQ(alone.sameFrameDirections.size(), 629u);
            ASSERT_EQ(alone.gammaRZeroPoints.size(), 2 * alone.sameFrameDirections.size());
            int valid = 0;
            for (const SameFramePoint& p : alone.sameFrameVerts) {
                if (onModeSurface) {
                    EXPECT_EQ(p.mode_value, mode == 0.0 ? 1e-5 : mode);
                }
                if (p.valid) {
                    ++valid;
                    EXPECT_NEAR(modeOf(basis.linCoeffs.at(p.point)), p.mode_value, 1e-6);
                }
            }
            EXPECT_GT(valid, 0);
            for (const SameFramePoints::GammaRZeroPoint& g : alone.gammaRZeroPoints)
                if (g.success) {
                    EXPECT_NEAR(std::abs(modeOf(basis.linCoeffs.at(g.point))), std::abs(mode == 0.0 ? 1e-5 : mode),
                                1e-6);
                }
        }
}

// Shown, a stale list is found once; a current one (also one made by hand) stays through any
// number of ensures; a hidden one is not found; after the input changed (the analysis marks the
// lists stale), the next ensure finds the new field's points.
TEST_F(SameFramePointsOfField, FoundOnceThenAgainOnlyAfterTheInputChanged)
{
    SameFramePoints& points = field->sameFramePoints();
    points.showSameFrameLinesOnModeSurface = true;
    const auto ensure = [&](const SameFramePointsShown& shown) {
        points.ensureSameFramePoints(sameFramePointsInput(points, *field, *field, *field, field->panelText), shown,
                                     *field);
    };
    field->modeValue = 0.5;
    ConsoleCapture quiet;
    analyzeLinearField(*field);

    ensure({false, false});
    EXPECT_TRUE(points.sameFrameVerts.empty());
    EXPECT_TRUE(points.gammaRZeroPoints.empty());
    {
        ConsoleCapture console;
        ensure(both);
        ensure(both);
        EXPECT_EQ(searches(console), 1);
    }
    ASSERT_FALSE(points.sameFrameVerts.empty());
    ASSERT_FALSE(points.gammaRZeroPoints.empty());
    const SameFramePoint first = points.sameFrameVerts[0];
    points.sameFrameVerts[0].mode_value = 42.0;
    points.gammaRZeroPoints[0].success = 7;
    ensure(both);
    EXPECT_EQ(points.sameFrameVerts[0].mode_value, 42.0);
    EXPECT_EQ(points.gammaRZeroPoints[0].success, 7);

    // The same field analysed again: stale, but hidden lists are left alone.
    analyzeLinearField(*field);
    ensure({false, false});
    EXPECT_EQ(points.sameFrameVerts[0].mode_value, 42.0);
    ensure({true, false});
    EXPECT_EQ(points.sameFrameVerts[0].mode_value, first.mode_value);
    EXPECT_EQ(points.sameFrameVerts[0].point, first.point);
    EXPECT_EQ(points.gammaRZeroPoints[0].success, 7);
    ensure({false, true});
    EXPECT_NE(points.gammaRZeroPoints[0].success, 7);

    // Another field: T0 in the span of the spatial tensors has isolated directions, not the cone.
    for (int i = 0; i < 5; ++i)
        field->linCoeffs(i, 3) = 0.4 * field->linCoeffs(i, 0) - 0.7 * field->linCoeffs(i, 1);
    analyzeLinearField(*field);
    ensure(both);
    EXPECT_FALSE(points.sameFrameDirections.empty());
    EXPECT_LE(points.sameFrameDirections.size(), 8u);
    LinearFieldBasis basis;
    basis.linCoeffs = field->linCoeffs;
    const ReferenceTet tet;
    ModeSurfaceState modeSurface;
    modeSurface.modeValue = 0.5;
    SameFramePoints alone;
    alone.showSameFrameLinesOnModeSurface = true;
    LinearFieldResults results;
    alone.ensureSameFramePoints(sameFramePointsInput(alone, modeSurface, basis, tet, panelText), both, results);
    expectSamePoints(alone, points);
}
