#include "MathHookCapture.h"
#include "RootReference.h"

#include "math/RootFinders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <iterator>
#include <random>
#include <vector>

using namespace QuonMath;
using Complex = std::complex<double>;

namespace {
// Roots of multiplicity k are found to about (1e-13)^(1/k) of their size, 1e-13 being the
// relative accuracy laguer stops at.
constexpr double simpleRootTolerance = 1e-12;
constexpr double doubleRootTolerance = 1e-6;
constexpr double tripleRootTolerance = 1e-4;
} // namespace

TEST(Zroots, RootsSortedByRealPart)
{
    struct Case {
        const char* name;
        std::vector<Complex> coefficients; // ascending powers
        std::vector<Complex> roots;        // expected, ascending real part
        double tolerance;
    };
    const Case cases[] = {
        {"x² − 3x + 2", {2, -3, 1}, {1, 2}, simpleRootTolerance},
        {"(x − 1)²(x + 2)", {2, -3, 0, 1}, {-2, 1, 1}, doubleRootTolerance},
        {"(x − 1)³", {-1, 3, -3, 1}, {1, 1, 1}, tripleRootTolerance},
        {"(x − i)(x − 2)", {Complex(0, 2), Complex(-2, -1), 1}, {Complex(0, 1), 2}, simpleRootTolerance},
        {"(x + 3)(x² + 4)(x − 0.5)",
         {-6, 10, 2.5, 2.5, 1},
         {-3, Complex(0, 2), Complex(0, -2), 0.5},
         simpleRootTolerance},
    };
    MathHookCapture capture;
    for (const Case& c : cases) {
        const int m = static_cast<int>(c.coefficients.size()) - 1;
        std::vector<Complex> roots(m);
        zroots(c.coefficients.data(), m, roots.data());
        for (int i = 0; i < m; ++i) {
            // Equal real parts have no fixed order: match the conjugate pair either way.
            const bool matches = std::abs(roots[i] - c.roots[i]) < c.tolerance ||
                                 (i + 1 < m && std::abs(roots[i] - c.roots[i + 1]) < c.tolerance) ||
                                 (i > 0 && std::abs(roots[i] - c.roots[i - 1]) < c.tolerance);
            EXPECT_TRUE(matches) << c.name << ": root " << i << " = " << roots[i];
            if (i > 0) {
                EXPECT_LE(roots[i - 1].real(), roots[i].real()) << c.name;
            }
        }
    }
    EXPECT_TRUE(MathHookCapture::errors().empty());
}

TEST(Zroots, RealRootsOfARealPolynomialHaveZeroImaginaryParts)
{
    const Complex a[] = {2, -3, 1};
    Complex roots[2];
    zroots(a, 2, roots);
    EXPECT_EQ(roots[0], Complex(1, 0));
    EXPECT_EQ(roots[1], Complex(2, 0));
}

// Separatrix cubics d·u³ + (2b + c)·u² + (2a − d)·u − c whose real roots used to come back with
// an imaginary residue of 2e-13 to 5e-13 from the final polishing. Every root is either real
// exactly or clearly complex, and the polynomial's value vanishes at the real ones.
TEST(Zroots, PolishingLeavesNoImaginaryResidueOnARealRoot)
{
    const double jacobians[][4] = {
        {-0.69169827509671111, -0.70128302805236664, 0.3274214724832798, -0.4209884726584045},
        {1.7322561371373175, 1.6612800720890883, -0.52966104447611995, 1.5335939118986761},
        {1.3810755052156238, 1.3911594530814104, -0.68837750065687597, 0.90924892865753482},
        {1.3897326319416548, 1.6063068216985834, -1.8376767464864869, 0.28455891488141755}};
    for (const auto& j : jacobians) {
        const double a = j[0], b = j[1], c = j[2], d = j[3];
        const Complex cubic[] = {-c, 2 * a - d, 2 * b + c, d};
        Complex roots[3];
        zroots(cubic, 3, roots);
        int real = 0;
        for (const Complex& x : roots) {
            if (x.imag() == 0.0) {
                ++real;
                const double u = x.real();
                EXPECT_NEAR(((d * u + 2 * b + c) * u + 2 * a - d) * u - c, 0.0, 1e-12) << a;
            } else {
                EXPECT_GT(std::abs(x.imag()), 1e-6 * std::abs(x)) << a << ": " << x;
            }
        }
        EXPECT_TRUE(real == 1 || real == 3) << a;
    }
}

namespace {

// The product of polynomials given by ascending coefficients.
std::vector<Complex> multiplied(const std::vector<std::vector<Complex>>& factors)
{
    std::vector<Complex> product = {1.0};
    for (const std::vector<Complex>& f : factors) {
        std::vector<Complex> next(product.size() + f.size() - 1, 0.0);
        for (size_t i = 0; i < product.size(); ++i)
            for (size_t k = 0; k < f.size(); ++k)
                next[i + k] += product[i] * f[k];
        product = next;
    }
    return product;
}

} // namespace

// Polynomials whose coefficients span up to 10^±40, made from factors whose roots can be stated
// exactly. Each stated root is found once, to laguer's accuracy; real roots of a real polynomial
// come back with imaginary part exactly 0, and the imaginary parts of the others are kept.
TEST(Zroots, GradedPolynomialsGiveTheRootsTheyWereBuiltFrom)
{
    const Complex w(-0.5, std::sqrt(3.0) / 2.0);
    const Complex i(0.0, 1.0);
    const auto linear = [](Complex r) { return std::vector<Complex>{-r, 1.0}; };
    struct Case {
        const char* name;
        std::vector<std::vector<Complex>> factors;
        std::vector<Complex> roots;
    };
    const Case cases[] = {
        // The large root comes first; deflating by it from the top down left the small ones no
        // digit, and polishing took two of them to the same root.
        {"(x³ − 1e-36)(x − 0.1)", {{-1e-36, 0, 0, 1}, linear(0.1)}, {1e-12, 1e-12 * w, 1e-12 * std::conj(w), 0.1}},
        {"(x⁴ − 1e-32)(x + 1e6)", {{-1e-32, 0, 0, 0, 1}, linear(-1e6)}, {1e-8, 1e-8 * i, -1e-8, -1e-8 * i, -1e6}},
        {"(x − 1e-15)(x² − 2e15·x + 2e30)",
         {linear(1e-15), {2e30, -2e15, 1}},
         {1e-15, 1e15 + 1e15 * i, 1e15 - 1e15 * i}},
        {"(x² + 1e-30)(x − 1e15)(x + 2e15)",
         {{1e-30, 0, 1}, linear(1e15), linear(-2e15)},
         {1e-15 * i, -1e-15 * i, 1e15, -2e15}},
        // Complex coefficients: imaginary parts of 1e-11 and 5e-11 of the root's size, which the
        // coefficients resolve; a threshold on size made these roots real.
        {"(x − 1e15 − 1e4·i)(x − 1e-15)", {linear(1e15 + 1e4 * i), linear(1e-15)}, {1e15 + 1e4 * i, 1e-15}},
        {"(x − 1e10 + 3·i)(x − 2e-10 − 1e-20·i)",
         {linear(1e10 - 3.0 * i), linear(2e-10 + 1e-20 * i)},
         {1e10 - 3.0 * i, 2e-10 + 1e-20 * i}},
    };
    MathHookCapture capture;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Complex> a = multiplied(c.factors);
        const bool realCoefficients = std::all_of(a.begin(), a.end(), [](Complex x) { return x.imag() == 0.0; });
        const int m = static_cast<int>(c.roots.size());
        ASSERT_EQ(a.size(), c.roots.size() + 1);
        std::vector<Complex> found(m);
        zroots(a.data(), m, found.data());
        std::vector<bool> used(m, false);
        for (const Complex& root : c.roots) {
            int match = -1;
            for (int k = 0; k < m; ++k)
                if (!used[k] && std::abs(found[k] - root) <= simpleRootTolerance * std::abs(root))
                    match = k;
            ASSERT_GE(match, 0) << "no root found near " << root;
            used[match] = true;
            if (realCoefficients && root.imag() == 0.0) {
                EXPECT_EQ(found[match].imag(), 0.0) << root;
            }
            if (root.imag() != 0.0) {
                EXPECT_NE(found[match].imag(), 0.0) << root;
            }
        }
        for (int k = 1; k < m; ++k)
            EXPECT_LE(found[k - 1].real(), found[k].real());
    }
    EXPECT_TRUE(MathHookCapture::errors().empty());
}

// A complex pair 3e-7 from the real axis: the value at its real part is within rounding of a
// root, but the imaginary parts are far above what polishing leaves, so they stay (a wedge's one
// separatrix direction among three became three real ones).
TEST(Zroots, AClosePairOfARealPolynomialStaysComplex)
{
    const Complex a[] = {1.0 + 9e-14, -2.0, 1.0};
    Complex roots[2];
    zroots(a, 2, roots);
    for (const Complex& root : roots) {
        EXPECT_NEAR(root.real(), 1.0, 1e-9);
        EXPECT_NEAR(std::fabs(root.imag()), 3e-7, 1e-9);
    }
}

TEST(Laguer, ConvergesFromAStartNearARoot)
{
    const Complex a[] = {-6, 11, -6, 1}; // roots 1, 2, 3
    Complex x(2.2, 0.1);
    int its = 0;
    laguer(a, 3, x, its);
    EXPECT_LT(std::abs(x - Complex(2, 0)), simpleRootTolerance);
    EXPECT_GE(its, 1);
    EXPECT_LT(its, 80);
}

TEST(SolveCubic, CountsAndRoots)
{
    struct Case {
        const char* name;
        double a, b, c, d;
        unsigned count;
        Vector3 roots;
        double tolerance;
    };
    const Case cases[] = {
        {"quadratic fallback", 1e-7, 1, -3, 2, 2, {1, 2, 0}, simpleRootTolerance},
        {"three roots in acos order", 1, -6, 11, -6, 3, {1, 3, 2}, simpleRootTolerance},
        {"one real root", 1, 0, 0, -8, 1, {2, 0, 0}, simpleRootTolerance},
        // Q = R = 0: the angle used to be acos(0/0), NaN.
        {"triple root", 1, -3, 3, -1, 3, {1, 1, 1}, 0.0},
        {"scaled triple root", -2, 6, -6, 2, 3, {1, 1, 1}, 0.0},
        {"triple root at 0", 4, 0, 0, 0, 3, {0, 0, 0}, 0.0},
    };
    for (const Case& c : cases) {
        unsigned count = 99;
        Vector3 roots(0, 0, 0);
        solveCubic(c.a, c.b, c.c, c.d, count, roots);
        EXPECT_EQ(count, c.count) << c.name;
        for (unsigned k = 0; k < c.count; ++k)
            EXPECT_NEAR(roots[k], c.roots[k], c.tolerance) << c.name << " root " << k;
    }
    unsigned count = 99;
    Vector3 roots;
    solveCubic(1e-8, 1, 0, 1, count, roots);
    EXPECT_EQ(count, 0u);
}

// Double and nearly triple roots sit where rounding puts the acos argument at the edge of
// [−1, 1]; every root must come out finite and close.
TEST(SolveCubic, MultipleRootsStayFinite)
{
    for (const double r1 : {0.1, -0.3, 1.0 / 3.0, 2.5, 7.0}) {
        for (const double r2 : {r1, 0.2, -1.7, 4.0}) {
            const double b = -(2 * r1 + r2), c = r1 * r1 + 2 * r1 * r2, d = -r1 * r1 * r2;
            unsigned count = 0;
            Vector3 roots(0, 0, 0);
            solveCubic(1.0, b, c, d, count, roots);
            ASSERT_GE(count, 1u);
            for (unsigned k = 0; k < count; ++k) {
                EXPECT_TRUE(std::isfinite(roots[k])) << r1 << " " << r2;
                const double distance = std::min(std::fabs(roots[k] - r1), std::fabs(roots[k] - r2));
                EXPECT_LT(distance, tripleRootTolerance * (1 + std::fabs(r1))) << r1 << " " << r2;
            }
        }
    }
}

TEST(SolveMonicCubic, SortedRootsWithExactMultipleRoots)
{
    struct Case {
        const char* name;
        double a, b, c;
        int count;
        double roots[3];
        double tolerance;
    };
    const Case cases[] = {
        {"three distinct", -6, 11, -6, 3, {1, 2, 3}, simpleRootTolerance},
        {"triple at zero", 0, 0, 0, 3, {0, 0, 0}, 0.0},
        {"triple at one", -3, 3, -1, 3, {1, 1, 1}, 0.0},
        {"double below", -4, 5, -2, 3, {1, 1, 2}, simpleRootTolerance},
        {"double above", 0, -3, -2, 3, {-1, -1, 2}, simpleRootTolerance},
        {"double on top", -5, 8, -4, 3, {1, 2, 2}, simpleRootTolerance},
        {"one real", 0, 0, -8, 1, {2, 0, 0}, simpleRootTolerance},
        {"distinct, unsorted by acos", 2, -5, -6, 3, {-3, -1, 2}, simpleRootTolerance},
    };
    for (const Case& c : cases) {
        double x[3] = {-99, -99, -99};
        EXPECT_EQ(solveMonicCubic(c.a, c.b, c.c, x[0], x[1], x[2]), c.count) << c.name;
        for (int k = 0; k < c.count; ++k)
            EXPECT_NEAR(x[k], c.roots[k], c.tolerance) << c.name << " root " << k;
        if (c.count == 1) {
            EXPECT_EQ(x[1], -99) << c.name << ": only x0 is written";
        }
    }
}

namespace {

// The root of p nearest to `nominal`, in extended precision, matched by `found` within the bound
// the polynomial's conditioning allows.
testing::AssertionResult matchesRoot(const double* p, int degree, double found, double nominal)
{
    const ReferenceRoot reference = referenceRoot(p, degree, nominal);
    const long double error = std::fabs(found - reference.root.real());
    if (error <= reference.bound)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << found << " misses the root " << static_cast<double>(reference.root.real())
                                       << " by " << static_cast<double>(error) << ", allowed "
                                       << static_cast<double>(reference.bound);
}

struct CubicRoots {
    const char* name;
    double roots[3]; // ascending
};

// Spread, clustered and near-double roots, where a closed form alone loses digits.
const CubicRoots hardCubics[] = {
    {"1e-6, 1, 1e6", {1e-6, 1, 1e6}},  {"1e-8, 1e-4, 1", {1e-8, 1e-4, 1}},       {"-3e5, 2, 2.5", {-3e5, 2, 2.5}},
    {"near double", {1, 1 + 1e-7, 5}}, {"near triple", {2 - 1e-5, 2, 2 + 1e-5}}, {"symmetric", {-7, 0.001, 7}},
};

} // namespace

TEST(SolveMonicCubic, PolishedRootsOfHardCubicsMeetTheirConditioning)
{
    {
        // The closed form alone gave −1.325e-5 and 1.0000143 for the roots near 1e-6 and 1.
        const double p[4] = {1, -1000001.000001, 1000001.000001, -1};
        const double nominal[3] = {1e-6, 1, 1e6};
        double x[3];
        ASSERT_EQ(solveMonicCubic(p[1], p[2], p[3], x[0], x[1], x[2]), 3);
        for (int k = 0; k < 3; ++k)
            EXPECT_TRUE(matchesRoot(p, 3, x[k], nominal[k])) << "root " << k;
    }

    std::mt19937 rng(3);
    std::uniform_real_distribution<double> exponent(-6.0, 6.0);
    std::vector<CubicRoots> cases(std::begin(hardCubics), std::end(hardCubics));
    for (int trial = 0; trial < 300; ++trial) {
        CubicRoots c{"random", {}};
        for (double& r : c.roots)
            r = (rng() % 2 ? 1.0 : -1.0) * std::pow(10.0, exponent(rng));
        std::sort(c.roots, c.roots + 3);
        cases.push_back(c);
    }
    for (const CubicRoots& c : cases) {
        const double* r = c.roots;
        const double p[4] = {1, -(r[0] + r[1] + r[2]), r[0] * r[1] + r[0] * r[2] + r[1] * r[2], -r[0] * r[1] * r[2]};
        double x[3];
        // Widely spread roots cancel the closed form's discriminant: the count must not suffer.
        ASSERT_EQ(solveMonicCubic(p[1], p[2], p[3], x[0], x[1], x[2]), 3)
            << c.name << ": " << r[0] << ", " << r[1] << ", " << r[2];
        for (int k = 0; k < 3; ++k)
            EXPECT_TRUE(matchesRoot(p, 3, x[k], r[k]))
                << c.name << ": root " << k << " of " << r[0] << ", " << r[1] << ", " << r[2];
    }
}

// The inputs of the faults found: roots lost to cancellation and to a closed form near a double root.
TEST(SolveCubic, PolishedRootsOfHardCubics)
{
    {
        const double p[4] = {2e-6, 1, -3, 2}; // roots near 1.000002, 1.999984 and −5e5
        unsigned count = 0;
        Vector3 roots;
        solveCubic(p[0], p[1], p[2], p[3], count, roots);
        ASSERT_EQ(count, 3u);
        EXPECT_TRUE(matchesRoot(p, 3, roots.x, -p[1] / p[0] - 3));
        EXPECT_TRUE(matchesRoot(p, 3, roots.y, 2));
        EXPECT_TRUE(matchesRoot(p, 3, roots.z, 1));
        EXPECT_NEAR(roots.z, 1.0000020000, 1e-10);
        EXPECT_NEAR(roots.y, 1.9999840001, 1e-10);
    }
    {
        // x²(x − 1): the double root 0 exactly, in the angle order smallest, largest, middle.
        unsigned count = 0;
        Vector3 roots;
        solveCubic(1, -1, 0, 0, count, roots);
        ASSERT_EQ(count, 3u);
        EXPECT_EQ(roots, Vector3(0, 1, 0));
    }
    {
        // x² + 1e8·x + 1: the small root without cancellation.
        const double p[3] = {1, 1e8, 1};
        unsigned count = 0;
        Vector3 roots;
        solveCubic(0, p[0], p[1], p[2], count, roots);
        ASSERT_EQ(count, 2u);
        EXPECT_TRUE(matchesRoot(p, 2, roots.x, -1e8));
        EXPECT_TRUE(matchesRoot(p, 2, roots.y, -1e-8));
    }
}

// Scaling a polynomial changes none of its roots: neither the quadratic test nor a discriminant
// may depend on the size of the coefficients.
TEST(SolveCubic, ScalingThePolynomialKeepsItsRoots)
{
    struct Case {
        const char* name;
        double a, b, c, d;
        unsigned count;
        Vector3 roots;
    };
    const Case polynomials[] = {
        {"(x − 1)(x − 2)(x − 3)", 1, -6, 11, -6, 3, {1, 3, 2}},
        {"quadratic fallback", 1e-7, 1, -3, 2, 2, {1, 2, 0}},
        {"one real root", 1, 0, 0, -8, 1, {2, 0, 0}},
    };
    for (const Case& c : polynomials) {
        for (const double scale : {1e-7, 1e150, 1e-150, 1e300}) {
            unsigned count = 99;
            Vector3 roots(0, 0, 0);
            solveCubic(c.a * scale, c.b * scale, c.c * scale, c.d * scale, count, roots);
            ASSERT_EQ(count, c.count) << c.name << " scaled by " << scale;
            for (unsigned k = 0; k < count; ++k)
                EXPECT_NEAR(roots[k], c.roots[k], simpleRootTolerance) << c.name << " scaled by " << scale;
        }
    }
}

// Widely spread roots are all roots: the quadratic fallback must not drop the largest.
TEST(SolveCubic, WidelySpreadRootsAreAllFound)
{
    const double exact[3] = {1e-6, 1.0, 1e6};
    for (const double sign : {1.0, -1.0}) {
        const double r[3] = {sign * exact[0], sign * exact[1], sign * exact[2]};
        const double b = -(r[0] + r[1] + r[2]), c = r[0] * r[1] + r[0] * r[2] + r[1] * r[2], d = -(r[0] * r[1] * r[2]);
        unsigned count = 0;
        Vector3 roots;
        solveCubic(1.0, b, c, d, count, roots);
        ASSERT_EQ(count, 3u) << sign;
        double found[3] = {roots.x, roots.y, roots.z};
        std::sort(found, found + 3, [](double x, double y) { return std::fabs(x) < std::fabs(y); });
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(found[k], r[k], 1e-12 * exact[k]) << sign << " root " << k;
    }
}

// With a = b = 0 the quadratic fallback would divide by zero: the linear root instead.
TEST(SolveCubic, LinearPolynomialHasItsOneRoot)
{
    unsigned count = 99;
    Vector3 roots(7, 7, 7);
    solveCubic(0, 0, 2, -1, count, roots);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(roots.x, 0.5);
    solveCubic(0, 0, 0, 1, count, roots);
    EXPECT_EQ(count, 0u);
}
