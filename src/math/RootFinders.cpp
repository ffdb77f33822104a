#include "math/RootFinders.h"

#include "math/Constants.h"
#include "math/MathOutput.h"
#include "math/RootPolishing.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

namespace QuonMath {

namespace {
using QuonMath::pi;
constexpr int laguerMaxIterations = 80;
// Every laguerStepsPerBreak-th step takes a fraction of the step, to break limit cycles.
constexpr int laguerStepsPerBreak = 10;
constexpr double laguerFractions[laguerMaxIterations / laguerStepsPerBreak + 1] = {0.0,  0.5,  0.25, 0.75, 0.13,
                                                                                   0.38, 0.62, 0.88, 1.0};
constexpr double laguerRelativeAccuracy = 1e-13;
// The rounding residue polishing leaves in the imaginary part of a real root reaches about 1e-11
// of its magnitude; a larger imaginary part is the root's own.
constexpr double realRootTolerance = 1e-10;
// solveCubic treats its polynomial as a quadratic when the cubic's extra root, near −b/a, is
// more than 1/this in magnitude and more than 1/this times beyond every root of the quadratic.
// A root a million times the others is still a root.
constexpr double cubicLeadTolerance = 1e-6;

// What the closed form made of a cubic's roots.
enum class ClosedForm { OneReal, DoubleRoot, ThreeReal };

// The real roots of the cubic p (leading coefficient first), ascending in x, from the closed
// form's estimate of its root of largest magnitude, which a closed form gets to full relative
// accuracy; returns their number. That root is polished, and deflating by it leaves
// y² − 2·half·y + product, with the product as the constant over that root, so neither it nor
// the discriminant cancels beyond the scale of the other two roots. That discriminant decides the
// count wherever it is clear of its rounding error, since the closed form's own cancels at widely
// spread roots; within it the closed form's count stands. Small roots straight from a closed form
// can be wrong in every digit.
int refineRealRoots(const double p[4], ClosedForm closedForm, double largest, double x[3])
{
    const double r = polishRoot(p, 3, largest);
    const double a = p[1] / p[0];
    const double half = (-a - r) / 2.0;
    const double product = r != 0.0 ? -(p[3] / p[0]) / r : p[2] / p[0];
    const double disc = half * half - product;
    // Eight times what rounding in the coefficients, in r and in the deflation makes of it.
    const double discRounding =
        8.0 * DBL_EPSILON * (std::fabs(half) * (std::fabs(a) + std::fabs(r)) + std::fabs(product));
    const bool clear = std::fabs(disc) > discRounding;
    x[0] = r;
    if (clear ? disc < 0.0 : closedForm == ClosedForm::OneReal)
        return 1;
    if (!clear && (closedForm == ClosedForm::DoubleRoot || disc <= 0.0)) {
        x[1] = x[2] = polishRoot(p, 3, half);
    } else {
        const double q = half + std::copysign(std::sqrt(disc), half);
        x[1] = polishRoot(p, 3, q);
        x[2] = polishRoot(p, 3, product / q);
    }
    // Ascending.
    if (x[0] > x[1])
        std::swap(x[0], x[1]);
    if (x[1] > x[2])
        std::swap(x[1], x[2]);
    if (x[0] > x[1])
        std::swap(x[0], x[1]);
    return 3;
}

// Of two estimates, the one of larger magnitude.
double larger(double x, double y)
{
    return std::fabs(x) >= std::fabs(y) ? x : y;
}

// Whether x passes laguer's own root test on Σ a[i]·xⁱ: the value within the relative accuracy
// of Horner's rounding bound at x.
bool isRootToWorkingAccuracy(const std::complex<double>* a, int m, std::complex<double> x)
{
    std::complex<double> b = a[m];
    double err = std::abs(b);
    const double abx = std::abs(x);
    for (int j = m - 1; j >= 0; --j) {
        b = x * b + a[j];
        err = std::abs(b) + abx * err;
    }
    return std::abs(b) <= laguerRelativeAccuracy * err;
}

// Divides w (degree j, ascending) by (x − root) in place, w[j] becoming 0. The quotient's
// coefficients above the term |w[k]·rootᵏ| of largest size come from the top down, those below
// it from the constant up: each runs in the direction where the root shrinks the error carried
// along, so a root found before smaller ones does not take their digits with it.
void deflate(std::complex<double>* w, int j, std::complex<double> root)
{
    using Complex = std::complex<double>;
    const double size = std::abs(root);
    int split = 0;
    if (size != 0.0) {
        double largest = -1.0;
        double power = 1.0;
        for (int k = 0; k <= j; ++k, power *= size) {
            if (std::abs(w[k]) * power > largest) {
                largest = std::abs(w[k]) * power;
                split = k;
            }
        }
    }
    std::vector<Complex> quotient(j);
    Complex carried(0.0, 0.0);
    for (int k = j; k > split; --k) {
        carried = w[k] + root * carried;
        quotient[k - 1] = carried;
    }
    carried = Complex(0.0, 0.0);
    for (int k = 0; k < split; ++k) {
        carried = (carried - w[k]) / root;
        quotient[k] = carried;
    }
    std::copy(quotient.begin(), quotient.end(), w);
    w[j] = Complex(0.0, 0.0);
}
} // namespace

void laguer(const std::complex<double>* a, int m, std::complex<double>& x, int& its)
{
    using Complex = std::complex<double>;
    for (int iter = 1; iter <= laguerMaxIterations; ++iter) {
        its = iter;
        Complex b = a[m];
        double err = std::abs(b);
        Complex d(0.0, 0.0);
        Complex f(0.0, 0.0);
        const double abx = std::abs(x);
        for (int j = m - 1; j >= 0; --j) {
            f = x * f + d;
            d = x * d + b;
            b = x * b + a[j];
            err = std::abs(b) + abx * err;
        }
        err *= laguerRelativeAccuracy;
        if (std::abs(b) <= err)
            return;
        const Complex g = d / b;
        const Complex g2 = g * g;
        const Complex h = g2 - 2.0 * f / b;
        const Complex sq = std::sqrt(static_cast<double>(m - 1) * (static_cast<double>(m) * h - g2));
        Complex gp = g + sq;
        const Complex gm = g - sq;
        const double abp = std::abs(gp);
        const double abm = std::abs(gm);
        if (abp < abm)
            gp = gm;
        const Complex dx = std::max(abp, abm) > 0.0 ? static_cast<double>(m) / gp
                                                    : (1.0 + abx) * Complex(std::cos(iter), std::sin(iter));
        const Complex x1 = x - dx;
        if (x1 == x)
            return;
        if (iter % laguerStepsPerBreak != 0)
            x = x1;
        else
            x -= laguerFractions[iter / laguerStepsPerBreak] * dx;
    }
    mathPrintError("too many iterations in laguer\n");
}

void zroots(const std::complex<double>* a, int m, std::complex<double>* roots)
{
    using Complex = std::complex<double>;
    std::vector<Complex> work(a, a + m + 1);
    int its = 0;
    for (int j = m; j >= 1; --j) {
        Complex x(0.0, 0.0);
        laguer(work.data(), j, x, its);
        roots[j - 1] = x;
        deflate(work.data(), j, x);
    }
    // Polishing leaves a residue of rounding in the imaginary part of a real root. It is cleared
    // only where it is that small and the real part is itself a root to working accuracy: the size
    // alone would also flatten a genuine imaginary part that is small beside a large real one, and
    // the value alone a close complex pair, whose real part is a near double root.
    for (int j = 0; j < m; ++j) {
        laguer(a, m, roots[j], its);
        if (roots[j].imag() != 0.0 && std::fabs(roots[j].imag()) <= realRootTolerance * std::abs(roots[j]) &&
            isRootToWorkingAccuracy(a, m, roots[j].real()))
            roots[j].imag(0.0);
    }
    // Insertion sort: equal real parts keep their order.
    for (int j = 1; j < m; ++j) {
        const Complex x = roots[j];
        int i = j - 1;
        for (; i >= 0 && roots[i].real() > x.real(); --i)
            roots[i + 1] = roots[i];
        roots[i + 1] = x;
    }
}

void solveCubic(double a, double b, double c, double d, unsigned int& count, Vector3& roots)
{
    // |x| ≤ |c/b| + √|d/b| bounds the quadratic's roots; in ratios, so that no scale overflows.
    if (b != 0.0 &&
        std::fabs(a / b) * std::max(1.0, std::fabs(c / b) + std::sqrt(std::fabs(d / b))) < cubicLeadTolerance) {
        // b·x² + c·x + d at unit size, so that the discriminant stays in range.
        const double unit = 1.0 / std::max({std::fabs(b), std::fabs(c), std::fabs(d)});
        const double quadratic[3] = {b * unit, c * unit, d * unit};
        const double disc = quadratic[1] * quadratic[1] - 4.0 * quadratic[0] * quadratic[2];
        if (disc < 0.0) {
            count = 0;
            return;
        }
        count = 2;
        // (−c − √disc)/(2b) into roots.x and (√disc − c)/(2b) into roots.y; the one of smaller
        // magnitude comes from the product of the two, so neither cancels.
        const bool negativeC = std::signbit(quadratic[1]);
        const double q = -(quadratic[1] + (negativeC ? -std::sqrt(disc) : std::sqrt(disc))) / 2.0;
        const double fromSum = q / quadratic[0];
        const double fromProduct = q != 0.0 ? quadratic[2] / q : 0.0;
        roots.x = polishRoot(quadratic, 2, negativeC ? fromProduct : fromSum);
        roots.y = polishRoot(quadratic, 2, negativeC ? fromSum : fromProduct);
        return;
    }
    if (a == 0.0) {
        // b = 0 too: the root of c·x + d, where the quadratic would divide by zero.
        count = c != 0.0 ? 1 : 0;
        roots.x = c != 0.0 ? -d / c : 0.0;
        return;
    }
    const double p[4] = {a, b, c, d};
    const double B = b / a;
    const double C = c / a;
    const double D = d / a;
    const double Q = (B * B - 3.0 * C) / 9.0;
    const double R = (2.0 * B * B * B - 9.0 * B * C + 27.0 * D) / 54.0;
    const double shift = b / (3.0 * a);
    const double Q3 = Q * Q * Q;
    if (R * R - Q3 <= 0.0) {
        count = 3;
        double largest = -shift;
        const double sqrtQ3 = std::sqrt(Q3);
        // Q = 0 forces R = 0 here: a triple root, where the angle below would be 0/0.
        if (sqrtQ3 != 0.0) {
            // Rounding can push the cosine just past ±1. The angles θ/3 and (θ + 2π)/3 give the
            // smallest and the largest root, (θ + 4π)/3 the middle one.
            const double theta = std::acos(std::clamp(R / sqrtQ3, -1.0, 1.0));
            const double s = -2.0 * std::sqrt(Q);
            largest = larger(s * std::cos(theta / 3.0) - shift, s * std::cos((theta + 2.0 * pi) / 3.0) - shift);
        }
        double x[3];
        refineRealRoots(p, ClosedForm::ThreeReal, largest, x);
        // The order of the angles: smallest, largest, middle.
        roots = Vector3(x[0], x[2], x[1]);
        return;
    }
    const double A = std::pow(std::sqrt(R * R - Q3) + std::fabs(R), 1.0 / 3.0);
    const double sign = R < 0.0 ? 1.0 : -1.0;
    double x[3];
    count = refineRealRoots(p, ClosedForm::OneReal, (A + Q / A) * sign - shift, x);
    roots = count == 3 ? Vector3(x[0], x[2], x[1]) : Vector3(x[0], roots.y, roots.z);
}

int solveMonicCubic(double a, double b, double c, double& x0, double& x1, double& x2)
{
    const double p[4] = {1.0, a, b, c};
    const double q = a * a - 3.0 * b;
    const double N = 2.0 * a * a * a - 9.0 * a * b + 27.0 * c;
    const double Q = q / 9.0;
    const double R = N / 54.0;
    const double shift = a / 3.0;
    if (R == 0.0 && Q == 0.0) {
        x0 = x1 = x2 = polishRoot(p, 3, -shift);
        return 3;
    }
    ClosedForm closedForm;
    double largest;
    const double R2 = R * R;
    const double Q3 = Q * Q * Q;
    const double sign = R >= 0.0 ? 1.0 : -1.0;
    // R² = Q³ tested on the undivided values, free of division error.
    if (729.0 * N * N == 2916.0 * q * q * q) {
        closedForm = ClosedForm::DoubleRoot;
        const double r = std::sqrt(Q);
        largest = larger(sign * r - shift, -2.0 * sign * r - shift);
    } else if (R2 < Q3) {
        // The angles θ/3 and (θ + 2π)/3 give the smallest and the largest root.
        closedForm = ClosedForm::ThreeReal;
        const double theta = std::acos(sign * std::sqrt(R2 / Q3));
        const double s = -2.0 * std::sqrt(Q);
        largest = larger(s * std::cos(theta / 3.0) - shift, s * std::cos((theta + 2.0 * pi) / 3.0) - shift);
    } else {
        closedForm = ClosedForm::OneReal;
        const double A = -sign * std::cbrt(std::sqrt(R2 - Q3) + std::fabs(R));
        largest = A + Q / A - shift;
    }
    double x[3];
    const int count = refineRealRoots(p, closedForm, largest, x);
    x0 = x[0];
    if (count == 3) {
        x1 = x[1];
        x2 = x[2];
    }
    return count;
}

} // namespace QuonMath
