// The cell and face tests of the A-patch extraction and their roots.

#include "Miscellaneous/APatchFaceTest.h"
#include "Miscellaneous/APatchPolyTest.h"
#include "Miscellaneous/APatchSigns.h"
#include "support/ConsoleCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <vector>

namespace {

using Exponents = std::vector<int>;

// Values at the domain points of the polynomial whose Bernstein coefficient is coefficient(e)
// for the basis function of exponents e.
std::vector<double> valuesOf(const QuonMath::BernsteinBasis& basis,
                             const std::function<double(const Exponents&)>& coefficient)
{
    // For each domain point p, sums over the basis functions basis.coefficients[i] × Π p[j]^e[j]
    // (built by repeated multiplication) times the wanted coefficient of that function.
    std::vector<double> values;
    for (const std::vector<double>& p : basis.domainPoints) {
        double sum = 0.0;
        for (int i = 0; i < basis.count; ++i) {
            double b = basis.coefficients[i];
            for (int j = 0; j < basis.nvars; ++j)
                for (int k = 0; k < basis.multiIndices[i][j]; ++k)
                    b *= p[j];
            sum += b * coefficient(basis.multiIndices[i]);
        }
        values.push_back(sum);
    }
    return values;
}

// A linear function of the barycentric weights has the function at the domain points as its
// coefficients.
std::function<double(const Exponents&)> linear(std::vector<double> atVertices)
{
    // Hard-wired to degree 3 by the division: with vertices {1, −1, −1, −1}, exponents (2, 1, 0,
    // 0) give (2 − 1)/3 = 1/3 and (3, 0, 0, 0) gives 1. The number of corners is e.size(), so the
    // same helper serves tetrahedra (4) and triangles (3).
    return [atVertices](const Exponents& e) {
        double sum = 0.0;
        for (size_t j = 0; j < e.size(); ++j)
            sum += atVertices[j] * e[j] / 3.0;
        return sum;
    };
}

int classify(APatchPolyTest& test, const std::function<double(const Exponents&)>& coefficient)
{
    // classify works from the values at the domain points, so the wanted coefficients are turned
    // into values first.
    test.values = valuesOf(test.tetBasis, coefficient);
    return test.classify();
}

} // namespace

TEST(APatchPolyTest, ClassifiesCellsByTheirBernsteinCoefficients)
{
    struct Case {
        const char* name;
        std::function<double(const Exponents&)> coefficient;
        int expected;
    };
    // A vertex basis function is one whose whole degree, 3, sits on a single exponent.
    const auto isVertex = [](const Exponents& e) { return e[0] == 3 || e[1] == 3 || e[2] == 3 || e[3] == 3; };
    const std::vector<Case> cases = {
        {"all positive", [](const Exponents&) { return 0.5; }, 0},
        {"all negative", [](const Exponents&) { return -0.5; }, 0},
        {"negative vertices, positive interior", [&](const Exponents& e) { return isVertex(e) ? -1.0 : 1.0; }, 1},
        {"one positive vertex over a negative face", linear({1, -1, -1, -1}), 2},
        {"one negative vertex", linear({1, 1, 1, -1}), 2},
        // Layers by the apex exponent: −1, 1, −1, 1 turn back.
        {"layers turning back", [](const Exponents& e) { return e[0] % 2 ? 1.0 : -1.0; }, 1},
        {"two-edge split", linear({1, 1, -1, -1}), 3},
        {"zero vertex coefficient", linear({0, 1, -1, -1}), 1},
    };
    // One object serves every case, so each classify must overwrite all state left by the previous
    // case.
    APatchPolyTest test(3);
    for (const Case& c : cases)
        EXPECT_EQ(classify(test, c.coefficient), c.expected) << c.name;
}

TEST(APatchPolyTest, ZeroPolynomialIsReportedAndHasNoPatch)
{
    APatchPolyTest test(3);
    ConsoleCapture console;
    EXPECT_EQ(classify(test, [](const Exponents&) { return 0.0; }), 0);
    EXPECT_TRUE(console.contains("Polynomial in tet zero."));
    // The same object must classify correctly right after the zero polynomial, and apex and result
    // come from this later call.
    EXPECT_EQ(classify(test, linear({1, -1, -1, -1})), 2);
    EXPECT_EQ(test.apex, 0);
    EXPECT_EQ(test.result, 2);
}

TEST(APatchPolyTest, ThreeSidedWithANegativeApexSwapsTheClasses)
{
    APatchPolyTest test(3);
    // Only vertex 3 is negative, so it is the odd one out and becomes the apex.
    ASSERT_EQ(classify(test, linear({1, 1, 1, -1})), 2);
    EXPECT_EQ(test.apex, 3);
    // The apex coefficient is negative but counts as positive for the rest of the classification.
    EXPECT_LT(test.coefficients[test.tetBasis.vertexFunctions[3]], 0.0);
    // The class is the swapped one, positive, while the stored coefficient keeps its negative
    // sign.
    EXPECT_EQ(test.classes[test.tetBasis.vertexFunctions[3]], apPositive);
}

TEST(APatchPolyTest, EdgeRootCountsOneRootInTheHalfOpenUnitInterval)
{
    struct Case {
        std::vector<double> bernstein;
        bool found;
        double root;
    };
    // Degree-3 coefficients −1, 1, 1, 1 are 2t³ − 6t² + 6t − 1, with one root in (0, 1] near
    // 0.2063; {−1, 0, 1} is linear with root 0.5.
    const std::vector<Case> cases = {
        {{-1, 1, 1, 1}, true, 0.2062995},
        // (t − 0.25)(t − 0.75): two roots.
        {{0.1875, -0.3125, 0.1875}, false, 0},
        // A root exactly at 0 does not count, one at 1 does; both cubics are linear.
        {{0, 1.0 / 3, 2.0 / 3, 1}, false, 0},
        {{-1, -2.0 / 3, -1.0 / 3, 0}, true, 1.0},
        {{-1, 0, 1}, true, 0.5},
        {{1, 2, 3, 4}, false, 0},
    };
    for (const Case& c : cases) {
        // Preset to −1 so that a call which does not set t cannot pass by accident; t is checked
        // only when a root is reported.
        double t = -1.0;
        // edgeRoot takes the degree, one less than the number of coefficients.
        const int d = static_cast<int>(c.bernstein.size()) - 1;
        EXPECT_EQ(APatchPolyTest::edgeRoot(c.bernstein.data(), t, d), c.found) << c.bernstein[0] << " " << d;
        if (c.found) {
            EXPECT_NEAR(t, c.root, 1e-7);
        }
    }
}

TEST(APatchFaceTest, RowRootsHaveClosedForms)
{
    double t = -1.0;
    const double cubic[] = {-1, 1, 1, 1};
    // rowRoot takes the number of coefficients (4 for a cubic), not the degree as edgeRoot does.
    ASSERT_TRUE(APatchFaceTest::rowRoot(cubic, 4, t));
    EXPECT_NEAR(t, 0.2062995, 1e-7);
    // Equal steps: the quadratic's leading coefficient vanishes.
    const double linearRow[] = {-1, 0, 1};
    ASSERT_TRUE(APatchFaceTest::rowRoot(linearRow, 3, t));
    EXPECT_DOUBLE_EQ(t, 0.5);
    const double noRoot[] = {1, 2, 3};
    EXPECT_FALSE(APatchFaceTest::rowRoot(noRoot, 3, t));
    // −1·(1 − t) + 3t = 4t − 1, so the root of the two-entry row is 0.25.
    const double segment[] = {-1, 3};
    ASSERT_TRUE(APatchFaceTest::rowRoot(segment, 2, t));
    EXPECT_DOUBLE_EQ(t, 0.25);
}

TEST(APatchFaceTest, RowStatesAndMonotoneCrossings)
{
    APatchFaceTest face(3);
    const auto coefficientsOf = [&](const std::function<double(const Exponents&)>& coefficient) {
        std::vector<double> c;
        // Coefficients are listed in triangleBasis.multiIndices order, the order face.coefficients
        // is indexed by.
        for (const Exponents& e : face.triangleBasis.multiIndices)
            c.push_back(coefficient(e));
        return c;
    };
    // Rows by the exponent of corner 0: row 0 negative, rows 1 and 2 mixed starting positive.
    const auto rows = [](double lastOfRowTwo) {
        return [lastOfRowTwo](const Exponents& e) {
            // Keyed by (e[0], e[1]), with e[2] = 3 − e[0] − e[1]: row 1 reads +, −, −; row 2 reads
            // + and then lastOfRowTwo; row 3 is its single corner, +.
            const std::map<std::pair<int, int>, double> table = {{{1, 0}, 1.0}, {{1, 1}, -1.0},         {{1, 2}, -1.0},
                                                                 {{2, 0}, 1.0}, {{2, 1}, lastOfRowTwo}, {{3, 0}, 1.0}};
            const auto it = table.find({e[0], e[1]});
            // Row 0 has no entries in the table, so it is negative throughout.
            return it == table.end() ? -1.0 : it->second;
        };
    };
    struct Case {
        const char* name;
        std::function<double(const Exponents&)> coefficient;
        bool passes;
    };
    const std::vector<Case> cases = {
        {"one positive corner", linear({1, -1, -1}), true},
        {"one negative corner", linear({-1, 1, 1}), true},
        {"three positive corners", [](const Exponents&) { return 1.0; }, false},
        {"zero corner", linear({0, 1, -1}), false},
        // Row 0 reads −, +, −, −: two changes.
        {"row changing twice", [](const Exponents& e) { return e[0] == 3 || (e[0] == 0 && e[1] == 1) ? 1.0 : -1.0; },
         false},
        // Crossings at 0.195 (row 1), then 0.303 or 0.167 (row 2).
        {"crossings moving away from the positive side", rows(-0.1), true},
        {"crossings moving back", rows(-1.0), false},
    };
    for (const Case& c : cases) {
        face.coefficients = coefficientsOf(c.coefficient);
        // Kept to show that test() leaves the coefficients as it found them, even when it swaps
        // classes for a negative apex.
        const std::vector<double> before = face.coefficients;
        EXPECT_EQ(face.test(), c.passes) << c.name;
        EXPECT_EQ(face.coefficients, before) << c.name;
    }
    // The swapped classes of a negative apex are restored afterwards.
    face.coefficients = coefficientsOf(linear({-1, 1, 1}));
    ASSERT_TRUE(face.test());
    EXPECT_EQ(face.apex, 0);
    EXPECT_EQ(face.classes[face.triangleBasis.vertexFunctions[0]], apNegative);
    EXPECT_EQ(face.classes[face.triangleBasis.vertexFunctions[1]], apPositive);
}

TEST(APatchFaceTest, LoadsTheFaceOppositeAVertex)
{
    APatchPolyTest cell(3);
    // Only vertex 0 of the cell is positive, so the face opposite it holds three negative corners
    // and the face opposite vertex 3 holds the positive one.
    cell.values = valuesOf(cell.tetBasis, linear({1, -1, -1, -1}));
    ASSERT_EQ(cell.classify(), 2);
    APatchFaceTest face(3);
    face.load(cell.coefficients, cell.tetBasis, 0);
    // A degree-3 triangle basis has 10 functions; here every coefficient is −1, so there is no
    // sign change and the test fails.
    ASSERT_EQ(face.coefficients.size(), 10u);
    for (double c : face.coefficients)
        EXPECT_NEAR(c, -1.0, 1e-12);
    EXPECT_FALSE(face.test());
    face.load(cell.coefficients, cell.tetBasis, 3);
    EXPECT_TRUE(face.test());
    ConsoleCapture console;
    // An empty coefficient list is treated like the zero polynomial: it is reported, and the test
    // fails.
    face.coefficients.clear();
    EXPECT_FALSE(face.test());
    EXPECT_TRUE(console.contains("Polynomial in tet zero."));
}
