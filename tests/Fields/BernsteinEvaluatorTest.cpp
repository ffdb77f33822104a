/*
 * Tests the Bernstein evaluators used in the degenerate-curve search. One group covers the
 * triangle evaluator, which turns values at domain points into control values and checks them for
 * a sign change. Another covers the tetrahedral evaluator's control-point numbering and face
 * evaluators. The last covers the mode evaluator's function on one tetrahedron of a sampled field.
 */
#include "DegenerateFieldFixtures.h"
#include "Fields/BernsteinTetEvaluator.h"
#include "Fields/TetTensFldModeEvaluator.h"
#include "support/ConsoleCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using QuonMath::BernsteinBasis;
using QuonMath::Matrix33;
using QuonMath::Vector3;

class BernsteinTriEvaluatorTest : public testing::Test {
protected:
    // Both bases are cubic, so the triangle has 10 control points.
    BernsteinBasis segment{3, 1}, triangle{3, 2};
    BernsteinTriEvaluator evaluator{&segment, &triangle};
};

TEST_F(BernsteinTriEvaluatorTest, AWrongNumberOfValuesIsReportedAndChangesNothing)
{
    evaluator.setPointValues(std::vector<double>(10, 2.0));
    const std::vector<double> before = evaluator.controlValues;
    // With 9 or 11 values the input is rejected with a console message, and the earlier control
    // values remain.
    for (size_t n : {9u, 11u}) {
        ConsoleCapture console;
        evaluator.setPointValues(std::vector<double>(n, -1.0));
        EXPECT_TRUE(console.contains("Point value vector size does not match control points")) << n;
        EXPECT_EQ(evaluator.controlValues, before);
    }
}

TEST_F(BernsteinTriEvaluatorTest, ConstantsAreReproducedAndHaveNoSignChange)
{
    // Bernstein weights sum to one, so constant values give the same constant control values.
    evaluator.setPointValues(std::vector<double>(10, -0.75));
    ASSERT_EQ(evaluator.controlValues.size(), 10u);
    for (double c : evaluator.controlValues)
        EXPECT_NEAR(c, -0.75, 1e-14);
    EXPECT_FALSE(evaluator.hasSignChange());
}

TEST_F(BernsteinTriEvaluatorTest, ZeroCountsAsNonNegative)
{
    struct Case {
        double last;
        bool change;
    };
    // Zeros count as non-negative: only a −1 among zeros is reported, and an empty list reports
    // none.
    for (const Case c : {Case{-1.0, true}, Case{1.0, false}, Case{0.0, false}}) {
        evaluator.controlValues.assign(10, 0.0);
        evaluator.controlValues.back() = c.last;
        EXPECT_EQ(evaluator.hasSignChange(), c.change) << c.last;
    }
    evaluator.controlValues.clear();
    EXPECT_FALSE(evaluator.hasSignChange());
}

TEST_F(BernsteinTriEvaluatorTest, ALinearFunctionChangesSignOnlyWhereItCrossesZero)
{
    // Values of x + y − c at the domain points (barycentric weights w0, w1, w2 on corners
    // (1, 0), (0, 1), (0, 0)).
    for (double c : {-0.5, 0.5, 1.5}) {
        std::vector<double> values;
        for (const std::vector<double>& w : triangle.domainPoints)
            values.push_back(w[0] + w[1] - c);
        evaluator.setPointValues(values);
        // On the triangle, x + y ranges over [0, 1]. So c = −0.5 leaves every value positive, c =
        // 1.5 every value negative, and only c = 0.5 crosses zero.
        EXPECT_EQ(evaluator.hasSignChange(), c > 0.0 && c < 1.0) << c;
    }
}

TEST(BernsteinTetEvaluator, IndexTableNumbersEveryControlPointOnce)
{
    const BernsteinBasis segment(3, 1), triangle(3, 2), tet(3, 3);
    const BernsteinTetEvaluator evaluator(&segment, &triangle, &tet);
    EXPECT_EQ(evaluator.degree, 3);
    EXPECT_EQ(evaluator.count, 20);
    int expected = 0;
    // Planes, rows and entries are numbered consecutively, from 0 to 19, with no gaps or repeats.
    for (const auto& plane : evaluator.indexTable)
        for (const auto& row : plane)
            for (int n : row)
                EXPECT_EQ(n, expected++);
    EXPECT_EQ(expected, 20);
    for (const auto& face : evaluator.faceEvaluators)
        EXPECT_EQ(face->count, 10);
}

using ModeEvaluatorTest = DegenerateFieldTest;

TEST_F(ModeEvaluatorTest, ModeFunctionVanishesAtZeroDeterminantAndAtTheChosenMode)
{
    struct Case {
        Matrix33 tensor;
        double mode;
        double expected;
    };
    // The first case gives zero whenever the determinant is zero. The second gives zero at the
    // tensor's own mode, because for diag(2, −1, −1) √54·2 equals 6^1.5, its norm cubed. The third
    // gives √54·det at mode 0.
    const Case cases[] = {
        {Matrix33::diagonal(1.0, -1.0, 0.0), 0.7, 0.0},  // det 0, any mode
        {Matrix33::diagonal(2.0, -1.0, -1.0), 1.0, 0.0}, // √54·2 − 6^1.5
        {Matrix33::diagonal(2.0, -1.0, -1.0), 0.0, std::sqrt(54.0) * 2.0},
    };
    for (const Case& c : cases) {
        sampleField(*field, [&c](const Vector3&) { return c.tensor; });
        field->modeValue = c.mode;
        TetTensFldModeEvaluator evaluator(*field, field->modeValue);
        evaluator.setTet(mesh->tets[0]);
        // The sampled field is constant, so any point inside the tetrahedron gives the same value.
        EXPECT_NEAR(evaluator.evaluate(Vector3(0.2, 0.3, 0.1)), c.expected, 1e-12);
    }
}
