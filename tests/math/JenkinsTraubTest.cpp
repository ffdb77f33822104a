/*
 * Tests rpoly, which takes a real polynomial's coefficients with the leading one first and writes
 * its zeros into separate real and imaginary arrays, and rpolyQuadratic. runRpoly captures
 * standard output so that the messages for rejected input can be checked, and reads back the
 * degree that rpoly leaves in its argument. Zeros are checked in one of two ways. Known zeros are
 * built into a polynomial by fromZeros and matched one to one by sameZeros. Otherwise each zero is
 * held to a root refined in extended precision, within a bound that the polynomial's conditioning
 * allows.
 */
#include "RootReference.h"

#include "math/JenkinsTraub.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <complex>
#include <random>
#include <vector>

using namespace QuonMath;
using Complex = std::complex<double>;

namespace {

struct RpolyResult {
    int degree;
    std::vector<Complex> zeros;
    std::string output;
};

RpolyResult runRpoly(const std::vector<double>& op, int degree)
{
    // At least one slot each, so data() has storage even for a degree of 0 or −1; 99 marks any
    // slot rpoly leaves unwritten.
    std::vector<double> zr(std::max(degree, 1), 99.0), zi(std::max(degree, 1), 99.0);
    testing::internal::CaptureStdout();
    rpoly(op.data(), degree, zr.data(), zi.data());
    // degree is read after the call because rpoly writes it back: −1 for a degree over the maximum
    // and 0 for a zero leading coefficient, as the rejection test expects.
    RpolyResult result{degree, {}, testing::internal::GetCapturedStdout()};
    for (int i = 0; i < degree; ++i)
        result.zeros.emplace_back(zr[i], zi[i]);
    return result;
}

// Coefficients, leading first, of Π (x − r) over the given zeros (conjugate pairs included).
std::vector<double> fromZeros(const std::vector<Complex>& zeros)
{
    // Multiplies by (x − r) one zero at a time: append a 0, then from the end each coefficient
    // subtracts r times the one before it. Example: {1} with r = 2 gives {1, −2}; then r = 3 gives
    // {1, −2, 0} → {1, −5, 6}.
    std::vector<Complex> p = {1.0};
    for (const Complex& r : zeros) {
        p.push_back(0.0);
        for (size_t i = p.size() - 1; i > 0; --i)
            p[i] -= r * p[i - 1];
    }
    // Only the real parts are kept; with conjugate pairs given together, the imaginary parts
    // cancel up to rounding.
    std::vector<double> real;
    for (const Complex& c : p)
        real.push_back(c.real());
    return real;
}

// Every expected zero e is matched by a distinct found zero within tolerance·max(1, |e|).
testing::AssertionResult sameZeros(std::vector<Complex> found, const std::vector<Complex>& expected, double tolerance)
{
    if (found.size() != expected.size())
        return testing::AssertionFailure() << found.size() << " zeros instead of " << expected.size();
    for (const Complex& e : expected) {
        // Each expected zero takes its nearest found zero, which is then erased. One found zero
        // therefore cannot match two expected ones, so a double zero needs two found zeros near
        // it.
        const auto nearest = std::min_element(found.begin(), found.end(), [&e](const Complex& a, const Complex& b) {
            return std::abs(a - e) < std::abs(b - e);
        });
        if (std::abs(*nearest - e) > tolerance * std::max(1.0, std::abs(e)))
            return testing::AssertionFailure() << "no zero near " << e << ", nearest " << *nearest;
        found.erase(nearest);
    }
    return testing::AssertionSuccess();
}

} // namespace

TEST(Rpoly, ZeroAtTheOriginFirstThenTheQuadratic)
{
    // For x³ − x the zero at the origin must come out first and exactly, followed by 1 and −1.
    const RpolyResult r = runRpoly({1, 0, -1, 0}, 3);
    EXPECT_EQ(r.degree, 3);
    ASSERT_EQ(r.zeros.size(), 3u);
    EXPECT_EQ(r.zeros[0], Complex(0, 0));
    EXPECT_EQ(r.zeros[1], Complex(1, 0));
    EXPECT_EQ(r.zeros[2], Complex(-1, 0));
    EXPECT_TRUE(r.output.empty());
}

TEST(Rpoly, RejectedInputsPrintTheirMessage)
{
    // rpolyMaxDegree + 2 coefficients describe a degree one past the maximum.
    std::vector<double> tooHigh(rpolyMaxDegree + 2, 1.0);
    const RpolyResult high = runRpoly(tooHigh, rpolyMaxDegree + 1);
    EXPECT_EQ(high.degree, -1);
    EXPECT_EQ(high.output,
              "\nThe entered Degree is greater than MAXDEGREE. Exiting rpoly. No further action taken.\n");

    const RpolyResult zeroLead = runRpoly({0, 1, 2}, 2);
    EXPECT_EQ(zeroLead.degree, 0);
    EXPECT_EQ(zeroLead.output, "\nThe leading coefficient is zero. No further action taken. Program terminated.\n");
}

TEST(Rpoly, FindsRealAndComplexZeros)
{
    struct Case {
        const char* name;
        std::vector<Complex> zeros;
        double tolerance;
    };
    // Tolerances loosen with multiple zeros: a double zero is found only to about the square root
    // of the precision, hence 1e-6.
    const Case cases[] = {
        {"linear", {Complex(-2.5, 0)}, 1e-15},
        {"complex pair", {Complex(1, 2), Complex(1, -2)}, 1e-14},
        {"mixed degree 5", {-3, 0.5, Complex(0, 2), Complex(0, -2), 7}, 1e-12},
        {"two pairs and a double zero",
         {Complex(-1, 1), Complex(-1, -1), Complex(0.3, 4), Complex(0.3, -4), 2, 2},
         1e-6},
        {"spread magnitudes", {1e-3, -10, 250, Complex(-0.02, 0.05), Complex(-0.02, -0.05)}, 1e-9},
    };
    for (const Case& c : cases) {
        const int degree = static_cast<int>(c.zeros.size());
        const RpolyResult r = runRpoly(fromZeros(c.zeros), degree);
        EXPECT_EQ(r.degree, degree) << c.name;
        EXPECT_TRUE(sameZeros(r.zeros, c.zeros, c.tolerance)) << c.name;
        EXPECT_TRUE(r.output.empty()) << c.name << ": " << r.output;
    }
}

// The largest degree accepted. Zeros of growing moduli, which the method finds smallest first, so
// deflation stays stable; the rounded coefficients alone move the zeros by about 1e-13 relative.
TEST(Rpoly, DegreeOneHundred)
{
    std::vector<Complex> zeros;
    for (int k = 0; k < rpolyMaxDegree / 2; ++k) {
        // Moduli 1.1^k grow with k, and the angles 0.3 + 1.1k spread the pairs around the origin.
        const Complex z = std::polar(std::pow(1.1, k), 0.3 + 1.1 * k);
        zeros.push_back(z);
        zeros.push_back(std::conj(z));
    }
    const RpolyResult r = runRpoly(fromZeros(zeros), rpolyMaxDegree);
    ASSERT_EQ(r.degree, rpolyMaxDegree) << r.output;
    EXPECT_TRUE(sameZeros(r.zeros, zeros, 1e-10));
}

TEST(RpolyQuadratic, SmallAndLargeZeros)
{
    struct Case {
        double a, b1, c;
        Complex small, large;
    };
    const Case cases[] = {
        {1, -3, 2, 1, 2},
        {1, 0, -1, 1, -1},
        {1, 2, 5, Complex(-1, 2), Complex(-1, -2)},
        {0, 2, -4, 2, 0},
        {2, -4, 0, 0, 2},
        {1, -1e8, 1, 1e-8, 1e8}, // no cancellation in the small zero
    };
    for (const Case& c : cases) {
        double sr, si, lr, li;
        // Coefficients are a, b1 and c of a·x² + b1·x + c (1, −3, 2 has zeros 1 and 2). With a = 0
        // the one zero is reported as the small one and the large one is 0.
        rpolyQuadratic(c.a, c.b1, c.c, sr, si, lr, li);
        // Real parts are compared relative to the zero's size, imaginary parts absolutely.
        EXPECT_NEAR(sr, c.small.real(), 1e-15 * std::max(1.0, std::abs(c.small)));
        EXPECT_NEAR(si, c.small.imag(), 1e-15);
        EXPECT_NEAR(lr, c.large.real(), 1e-15 * std::max(1.0, std::abs(c.large)));
        EXPECT_NEAR(li, c.large.imag(), 1e-15);
    }
}

// Each zero found, matched by a distinct root of op (extended precision, Newton from the zero)
// within the bound the polynomial's conditioning allows.
testing::AssertionResult zerosMeetTheirConditioning(const std::vector<double>& op, const std::vector<Complex>& found)
{
    const int degree = static_cast<int>(op.size()) - 1;
    if (static_cast<int>(found.size()) != degree)
        return testing::AssertionFailure() << found.size() << " zeros of a polynomial of degree " << degree;
    std::vector<ComplexLong> roots;
    for (const Complex& z : found) {
        // Newton's method from each found zero, in extended precision, gives the root the zero
        // should be near and the error bound its conditioning allows.
        const ReferenceRoot reference = referenceRoot(op.data(), degree, ComplexLong(z.real(), z.imag()));
        const long double error = std::abs(ComplexLong(z.real(), z.imag()) - reference.root);
        // Written as !(error <= bound) so that a NaN error or bound fails.
        if (!(error <= reference.bound))
            return testing::AssertionFailure() << z << " misses its root by " << static_cast<double>(error)
                                               << ", allowed " << static_cast<double>(reference.bound);
        // Two found zeros converging to the same root means one root was found twice and another
        // was missed.
        for (const ComplexLong& other : roots)
            if (std::abs(other - reference.root) <= 1e-12L * std::abs(other))
                return testing::AssertionFailure() << "two zeros found near the one root " << z;
        roots.push_back(reference.root);
    }
    return testing::AssertionSuccess();
}

TEST(Rpoly, ZerosOfUnityToTheLastDigits)
{
    for (const int degree : {5, 17, 40}) {
        // x^degree − 1: leading coefficient 1, constant −1, and 0 in between.
        std::vector<double> op(degree + 1, 0.0);
        op[0] = 1;
        op[degree] = -1;
        const RpolyResult r = runRpoly(op, degree);
        EXPECT_TRUE(zerosMeetTheirConditioning(op, r.zeros)) << "x^" << degree << " − 1";
        const auto one = std::find_if(r.zeros.begin(), r.zeros.end(),
                                      [](const Complex& z) { return std::abs(z - 1.0) < 1e-6; });
        ASSERT_NE(one, r.zeros.end());
        // The real zero 1 must be found to within 2·DBL_EPSILON.
        EXPECT_NEAR(one->real(), 1.0, 2 * DBL_EPSILON) << "x^" << degree << " − 1";
    }
}

// Random coefficients: deflation alone misses the accuracy the conditioning allows by up to 30×.
TEST(Rpoly, ZerosOfRandomPolynomialsMeetTheirConditioning)
{
    // The fixed seed gives the same polynomials on each run: five per degree from 2 to 40, with
    // normally distributed coefficients.
    std::mt19937 rng(40);
    std::normal_distribution<double> normal;
    for (int degree = 2; degree <= 40; ++degree) {
        for (int trial = 0; trial < 5; ++trial) {
            std::vector<double> op(degree + 1);
            for (double& c : op)
                c = normal(rng);
            const RpolyResult r = runRpoly(op, degree);
            ASSERT_EQ(r.degree, degree) << r.output;
            EXPECT_TRUE(zerosMeetTheirConditioning(op, r.zeros)) << "degree " << degree << " trial " << trial;
        }
    }
}
