/*
 * Tests the five-component basis helpers, the heat-ramp colour map, the solver for directions that
 * are null for two quadratic forms, the cross-section discriminant, and the field's
 * spatial-gradient analysis and colouring. The free helpers build unit axes, random traceless
 * symmetric matrices and the traceless dyad that a degenerate tensor is expected to equal. The
 * spatial-gradient tests share the FieldOnCube fixture and call analyzeSpatialGradient directly.
 * They then check which case number it records (0 for dependent gradients, 2 for a constant in
 * their span, 1 otherwise) and the sizes and contents of the lists it fills.
 */
#include "FieldFixtures.h"
#include "Fields/DegenerateCurvesState.h"
#include "Fields/LinearFieldMath.h"

#include <cmath>
#include <limits>
#include <random>

using QuonMath::Matrix33;
using QuonMath::Vector3;
using QuonMath::VectorN;

namespace {

// The i-th axis of five components, compared with tolerance 0 in the completion test.
VectorN axis5(int i)
{
    VectorN e(5);
    e[i] = 1.0;
    return e;
}

// The vector is sized to the list's length before the list is copied into values, so any length
// can be built.
VectorN vector5(std::initializer_list<double> v)
{
    VectorN e(static_cast<int32_t>(v.size()));
    e.values = v;
    return e;
}

// The size check is fatal, so a mismatch stops the test before the loop indexes past the shorter
// vector; each failure names its component.
void expectSameVector(const VectorN& a, const VectorN& b, double tolerance)
{
    ASSERT_EQ(a.n, b.n);
    for (int i = 0; i < a.n; ++i)
        EXPECT_NEAR(a[i], b[i], tolerance) << i;
}

// The last diagonal entry, −(a + d), makes the trace zero, so the matrix has five free components.
// Each call draws five numbers, so a seed plus the order of calls fixes every matrix.
Matrix33 randomTraceless(std::mt19937& rng)
{
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    const double a = u(rng), b = u(rng), c = u(rng), d = u(rng), e = u(rng);
    return {a, b, c, b, d, e, c, e, -(a + d)};
}

// w·wᵀ − I/3, traceless for a unit w; for example w = (1, 0, 0) gives diag(2/3, −1/3, −1/3), with
// two equal eigenvalues.
Matrix33 dyad(const Vector3& w)
{
    return Matrix33(w.x * w.x, w.x * w.y, w.x * w.z, w.y * w.x, w.y * w.y, w.y * w.z, w.z * w.x, w.z * w.y,
                    w.z * w.z) -
           Matrix33::identity() * (1.0 / 3.0);
}

double distance(const Matrix33& a, const Matrix33& b)
{
    return (a - b).frobeniusNorm();
}

} // namespace

// Three distinct axes are independent; a vector and its double are not, whatever the third vector
// is.
TEST(FiveComponentBases, IndependenceOfThreeVectors)
{
    EXPECT_TRUE(areTensorsIndependent(axis5(0), axis5(2), axis5(4)));
    EXPECT_FALSE(areTensorsIndependent(vector5({1, 2, 3, 4, 5}), vector5({2, 4, 6, 8, 10}), axis5(0)));
    // A vector with no entries or more than five counts as zero.
    EXPECT_FALSE(areTensorsIndependent(axis5(0), VectorN(0), axis5(1)));
    EXPECT_FALSE(areTensorsIndependent(axis5(0), axis5(1), VectorN(6, 1.0)));
}

// Completing three axes gives the two missing ones in ascending order, for example {4, 0, 2} gives
// {1, 3}, compared exactly.
TEST(FiveComponentBases, CompletionsTakeTheFirstAxesLeft)
{
    struct Case {
        int given[3];
        int completed[2];
    };
    for (const Case& c : {Case{{0, 1, 2}, {3, 4}}, Case{{2, 3, 4}, {0, 1}}, Case{{4, 0, 2}, {1, 3}}}) {
        const std::vector<VectorN> e = completeOrthonormalBasis5(axis5(c.given[0]), axis5(c.given[1]), axis5(c.given[2]));
        ASSERT_EQ(e.size(), 2u);
        expectSameVector(e[0], axis5(c.completed[0]), 0.0);
        expectSameVector(e[1], axis5(c.completed[1]), 0.0);
    }
    // With axes 1 to 4 given, the only unit vector orthogonal to all of them is axis 0.
    expectSameVector(lastOrthonormalVector5(axis5(1), axis5(2), axis5(3), axis5(4)), axis5(0), 0.0);

    std::mt19937 rng(3);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    for (int trial = 0; trial < 5; ++trial) {
        std::vector<VectorN> v(4, VectorN(5));
        for (VectorN& x : v)
            for (double& value : x.values)
                value = u(rng);
        // all keeps only the first three inputs, so the two completions land at indices 3 and 4.
        std::vector<VectorN> all = v;
        all.resize(3);
        for (const VectorN& e : completeOrthonormalBasis5(v[0], v[1], v[2]))
            all.push_back(e);
        // e4, e5 are unit and orthogonal to each other and to the inputs.
        for (size_t i = 3; i < 5; ++i) {
            EXPECT_NEAR(all[i].norm(), 1.0, 1e-12);
            for (size_t j = 0; j < i; ++j)
                EXPECT_NEAR(VectorN::dot(all[i], all[j]), 0.0, 1e-12);
        }
        // v[3] takes part only here: the result must be orthogonal to all four random vectors.
        const VectorN n = lastOrthonormalVector5(v[0], v[1], v[2], v[3]);
        EXPECT_NEAR(n.norm(), 1.0, 1e-12);
        for (const VectorN& x : v)
            EXPECT_NEAR(VectorN::dot(n, x), 0.0, 1e-12);
    }
}

// The target is 2a − b, so the coefficients for (a, b, s3) must come back as (2, −1, 0).
TEST(FiveComponentBases, LeastSquaresFitRecoversAnExactCombination)
{
    std::mt19937 rng(9);
    const Matrix33 a = randomTraceless(rng), b = randomTraceless(rng), s3 = randomTraceless(rng);
    const Vector3 fit = leastSquaresFit5(a * 2.0 - b, a, b, s3);
    EXPECT_NEAR(fit.x, 2.0, 1e-12);
    EXPECT_NEAR(fit.y, -1.0, 1e-12);
    EXPECT_NEAR(fit.z, 0.0, 1e-12);
}

TEST(HeatRamp, BandsAndOutsideValues)
{
    struct Case {
        float t;
        Vector3 color;
    };
    for (const Case& c : {Case{0.5f, Vector3(1, (0.5f - 0.33f) / 0.33f, 0)}, Case{-0.1f, Vector3(0, 0, 0)},
                          Case{1.2f, Vector3(1, 1, 1)}, Case{0.0f, Vector3(0, 0, 0)}, Case{1.0f, Vector3(1, 1, (1.0f - 0.66f) / 0.33f)},
                          Case{0.165f, Vector3(0.5, 0, 0)}}) {
        const Vector3 got = heatRampColor(c.t);
        EXPECT_NEAR(got.x, c.color.x, 1e-6) << c.t;
        EXPECT_NEAR(got.y, c.color.y, 1e-6) << c.t;
        EXPECT_NEAR(got.z, c.color.z, 1e-6) << c.t;
    }
    // The band formula's 0.515 lies within 0.005 of 0.52.
    EXPECT_NEAR(heatRampColor(0.5f).y, 0.52, 0.005);
}

// The forms x² − y² and y² − z² both vanish only where |x| = |y| = |z|, which gives four
// directions up to sign.
TEST(GeneralizedEigen, TwoDiagonalFormsMeetOnTheFourCubeDiagonals)
{
    Vector3 w[4];
    // −1 shows whether the solver wrote the count at all.
    int32_t count = -1;
    solveGeneralizedEigen33(w, count, Matrix33::diagonal(1, -1, 0), Matrix33::diagonal(0, 1, -1));
    ASSERT_EQ(count, 4);
    std::vector<bool> seen(4, false);
    for (int i = 0; i < 4; ++i) {
        Vector3 d = w[i];
        d.normalize();
        // Up to sign one of (1, ±1, ±1) / √3.
        if (d.x < 0)
            d = d * -1.0;
        EXPECT_NEAR(std::abs(d.y), 1 / std::sqrt(3.0), 1e-12);
        EXPECT_NEAR(std::abs(d.z), 1 / std::sqrt(3.0), 1e-12);
        // After flipping x to positive, the signs of y and z select one of four slots; all four
        // must be hit, once each.
        seen[(d.y > 0) * 2 + (d.z > 0)] = true;
    }
    EXPECT_EQ(seen, std::vector<bool>(4, true));
}

// Each returned direction d must satisfy dᵀAd = 0 and dᵀBd = 0. Counts come in pairs from 0 to 4,
// and found > 0 makes sure some trial is not empty.
TEST(GeneralizedEigen, EveryDirectionIsANullDirectionOfBothForms)
{
    std::mt19937 rng(17);
    int found = 0;
    for (int trial = 0; trial < 50; ++trial) {
        const Matrix33 A = randomTraceless(rng), B = randomTraceless(rng);
        Vector3 w[4];
        int32_t count = -1;
        solveGeneralizedEigen33(w, count, A, B);
        ASSERT_TRUE(count == 0 || count == 2 || count == 4) << count;
        for (int i = 0; i < count; ++i) {
            Vector3 d = w[i];
            d.normalize();
            EXPECT_NEAR(Vector3::dot(d, A * d), 0.0, 1e-10);
            EXPECT_NEAR(Vector3::dot(d, B * d), 0.0, 1e-10);
        }
        found += count;
    }
    EXPECT_GT(found, 0);
}

// A NaN matrix makes the decomposition fail: the count is set to 0 and exactly one error line is
// printed. That line is compared character for character, so its text must stay as written.
TEST(GeneralizedEigen, FailedDecompositionIsReportedAndGivesNoDirections)
{
    ConsoleCapture console;
    Vector3 w[4];
    int32_t count = -1;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    solveGeneralizedEigen33(w, count, Matrix33(nan), Matrix33::identity());
    EXPECT_EQ(count, 0);
    EXPECT_EQ(console.lines(), std::vector<std::string>{"ERROR [quonError]: Could not preform QZ decomposition."});
}

// Doubling r leaves the discriminant unchanged within a tolerance relative to its size.
TEST(CrossSection, DiscriminantIgnoresTheLengthOfTheDirection)
{
    std::mt19937 rng(23);
    const Matrix33 TX = randomTraceless(rng), TY = randomTraceless(rng), TZ = randomTraceless(rng);
    for (const Vector3& r : {Vector3(0.3, -0.2, 0.9), Vector3(1, 0, 0), Vector3(0, 0, -2)}) {
        const double g = crossSectionDiscriminant(r, TX, TY, TZ);
        EXPECT_NEAR(crossSectionDiscriminant(r * 2.0, TX, TY, TZ), g, 1e-12 * (1 + std::abs(g)));
    }
    // The x axis gets y as its first non-parallel axis, and a direction along y gets x.
    EXPECT_EQ(firstNonParallelAxis(Vector3(1, 0, 0)), Vector3(0, 1, 0));
    EXPECT_EQ(firstNonParallelAxis(Vector3(0, 2, 0)), Vector3(1, 0, 0));
}

using SpatialGradient = FieldOnCube;

// TX and 2·TX are dependent gradients. The dummy direction pushed first shows that the result
// lists are cleared on this path, not just left unfilled.
TEST_F(SpatialGradient, DependentGradientsGiveNoResult)
{
    std::mt19937 rng(1);
    const Matrix33 TX = randomTraceless(rng);
    field->degenDirections.push_back(Vector3());
    ConsoleCapture console;
    field->analyzeSpatialGradient(randomTraceless(rng), TX, TX * 2.0, randomTraceless(rng));
    EXPECT_EQ(console.lines(), std::vector<std::string>{"linear dependent"});
    EXPECT_EQ(field->spatialGradientCase, 0);
    EXPECT_TRUE(field->degenDirections.empty());
    EXPECT_TRUE(field->degenPoints.empty());
}

// T0 is a fixed combination c of the gradients, so the fit must return c; trial 0 uses a zero T0,
// which must fit to zero.
TEST_F(SpatialGradient, ConstantInTheSpanGivesSignedPairsWhereTheFieldIsDegenerate)
{
    std::mt19937 rng(2);
    int pairs = 0;
    for (int trial = 0; trial < 10; ++trial) {
        const Matrix33 TX = randomTraceless(rng), TY = randomTraceless(rng), TZ = randomTraceless(rng);
        const Vector3 c(0.4, -0.7, 0.2);
        const Matrix33 T0 = trial == 0 ? Matrix33() : TX * c.x + TY * c.y + TZ * c.z;
        field->analyzeSpatialGradient(T0, TX, TY, TZ);
        ASSERT_EQ(field->spatialGradientCase, 2);
        const Vector3 fit = field->constantFit;
        EXPECT_NEAR((fit - (trial == 0 ? Vector3() : c)).length(), 0.0, 1e-9);
        EXPECT_NEAR(field->constantOutsideSpan[0], 0.0, 1e-12);
        const size_t n = field->degenDirections.size();
        ASSERT_EQ(n % 2, 0u);
        ASSERT_EQ(field->degenPoints.size(), n);
        ASSERT_EQ(field->degenDiscriminants.size(), n);
        EXPECT_TRUE(field->degenOppositeDirections.empty());
        // The second half of the lists mirrors the first: both directions and points are negated.
        for (size_t i = 0; i < n / 2; ++i) {
            const Vector3 &w = field->degenDirections[i], &p = field->degenPoints[i];
            EXPECT_NEAR((field->degenDirections[i + n / 2] + w).length(), 0.0, 1e-12);
            EXPECT_NEAR((field->degenPoints[i + n / 2] + p).length(), 0.0, 1e-9);
            // The field at p − fit is the dyad of w.
            const Vector3 x = p - fit;
            EXPECT_NEAR(distance(T0 + TX * x.x + TY * x.y + TZ * x.z, dyad(w)), 0.0, 1e-9);
            ++pairs;
        }
    }
    EXPECT_GT(pairs, 0);
}

// A random T0 is generically outside the gradients' span, giving case 1. The preset scalarListA
// shows that this path empties it.
TEST_F(SpatialGradient, ConstantOutsideTheSpanSamplesTheConeOnce)
{
    std::mt19937 rng(4);
    const Matrix33 T0 = randomTraceless(rng), TX = randomTraceless(rng), TY = randomTraceless(rng),
                   TZ = randomTraceless(rng);
    field->scalarListA = {1.0};
    field->analyzeSpatialGradient(T0, TX, TY, TZ);
    ASSERT_EQ(field->spatialGradientCase, 1);
    EXPECT_TRUE(field->scalarListA.empty());
    // All twelve direction, opposite, point and colour lists hold one entry per sample of the
    // cone; no discriminants are kept.
    for (const auto* list :
         {&field->degenDirections, &field->degenDirSignColors, &field->degenDirTypeColors, &field->degenDirKindColors,
          &field->degenOppositeDirections, &field->degenOppSignColors, &field->degenOppTypeColors,
          &field->degenOppKindColors, &field->degenPoints, &field->degenPointTypeColors,
          &field->degenPointKindColors, &field->degenPointSignColors})
        EXPECT_EQ(list->size(), 6284u);
    EXPECT_TRUE(field->degenDiscriminants.empty());
    // At each point the field is q·(w·wᵀ − I/3) with w its direction: degenerate, w distinct. The
    // cone is sampled with single-precision sines and cosines, so w is unit to about 1e-8.
    int finite = 0;
    // Every 97th sample, indices 0 to 6208, about 65 in all; points that are not finite are
    // skipped, and more than 50 must remain.
    for (size_t i = 0; i < 6284; i += 97) {
        const Vector3 &w = field->degenDirections[i], &p = field->degenPoints[i];
        EXPECT_NEAR(w.length(), 1.0, 1e-7);
        EXPECT_EQ(field->degenOppositeDirections[i], w * -1.0);
        if (!std::isfinite(p.x))
            continue;
        const Matrix33 T = T0 + TX * p.x + TY * p.y + TZ * p.z;
        // For a unit w, wᵀ·dyad(w)·w = 2/3, so if T = q·dyad(w) then q = 1.5·wᵀTw.
        const double q = 1.5 * Vector3::dot(w, T * w);
        EXPECT_NEAR(distance(T, dyad(w) * q), 0.0, 1e-6 * (1 + std::abs(q)));
        ++finite;
    }
    EXPECT_GT(finite, 50);
}

// With nothing to colour, no colours are made and the range is empty.
TEST_F(SpatialGradient, ScalarListsColourOverTheirRangeAndAnEmptyRangeIsBlack)
{
    field->colorizeScalarLists();
    EXPECT_TRUE(field->scalarColorsA.empty());
    EXPECT_TRUE(field->scalarRange().empty());

    field->scalarListA = {2.0, 4.0, 3.0};
    field->scalarListB = {4.0, 10.0};
    // The range comes from list A alone: [2, 4], whatever B holds.
    EXPECT_EQ(field->scalarRange(), std::vector<double>({2.0, 4.0}));
    field->colorizeScalarLists();
    ASSERT_EQ(field->scalarColorsA.size(), 3u);
    // 2 maps to t = 0, black, and 4 to t = 1; B's 10 lies above A's range and clamps to white.
    EXPECT_EQ(field->scalarColorsA[0], Vector3(0, 0, 0));
    EXPECT_EQ(field->scalarColorsA[1], Vector3(1, 1, (1.0f - 0.66f) / 0.33f));
    EXPECT_EQ(field->scalarColorsB[1], Vector3(1, 1, 1)) << "B is coloured over A's range";

    field->clearSpatialGradientResults();
    // Equal values give a zero-width range, and every colour is then black.
    field->scalarListA = {5.0, 5.0};
    field->colorizeScalarLists();
    for (const Vector3& c : field->scalarColorsA)
        EXPECT_EQ(c, Vector3(0, 0, 0));
}

// Two points are linked by hand into one curve added to the tracer; at first neither has tensor
// info.
TEST_F(SpatialGradient, DegenerateCurvesColourByNormAndAZeroLargestNormIsBlack)
{
    auto* first = new DegeneratePoint();
    auto* second = new DegeneratePoint();
    auto* curve = new DegenerateCurve(first, field->degenerateCurves().degenCurveTracer.get());
    first->next = second;
    curve->tail = second;
    curve->count = 2;
    field->degenerateCurves().degenCurveTracer->curves.add(curve);
    // Points without tensor info are skipped, so the largest norm is 0.
    EXPECT_EQ(field->degenerateCurves().maxDegeneratePointNorm(), 0.0) << "points without analysis are left out";
    first->tensorInfo = new QuonMath::Tensor3DInfo();
    second->tensorInfo = new QuonMath::Tensor3DInfo();
    first->tensorInfo->norm = 1.0;
    second->tensorInfo->norm = 2.0;
    EXPECT_EQ(field->degenerateCurves().maxDegeneratePointNorm(), 2.0);
    field->degenerateCurves().colorDegenerateCurvesByValue();
    // Colouring divides by the largest norm, 2: norm 1 gives t = 0.5, green ≈ 0.515; norm 2 gives
    // t = 1, blue (1 − 0.66)/0.33.
    EXPECT_NEAR(first->color()[1], (0.5f - 0.33f) / 0.33f, 1e-6);
    EXPECT_EQ(second->color()[2], (1.0f - 0.66f) / 0.33f);

    // With the largest norm zero, every point is coloured black.
    first->tensorInfo->norm = second->tensorInfo->norm = 0.0;
    field->degenerateCurves().colorDegenerateCurvesByValue();
    for (const DegeneratePoint* p : {first, second})
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(p->color()[k], 0.0);
}
