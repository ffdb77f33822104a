#include "MathHookCapture.h"

#include "math/RootFinders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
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
        {"(x + 3)(x² + 4)(x − 0.5)", {-6, 10, 2.5, 2.5, 1}, {-3, Complex(0, 2), Complex(0, -2), 0.5}, simpleRootTolerance},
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
