#include "math/RootFinders.h"

#include "math/MathOutput.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace QuonMath {

namespace {
constexpr double pi = 3.141592653589793;
constexpr int laguerMaxIterations = 80;
// Every laguerStepsPerBreak-th step takes a fraction of the step, to break limit cycles.
constexpr int laguerStepsPerBreak = 10;
constexpr double laguerFractions[laguerMaxIterations / laguerStepsPerBreak + 1] = {0.0,  0.5,  0.25, 0.75, 0.13,
                                                                                   0.38, 0.62, 0.88, 1.0};
constexpr double laguerRelativeAccuracy = 1e-13;
// A root whose imaginary part is this small against its real part is taken as real.
constexpr double realRootTolerance = 2e-13;
// Below this |a| solveCubic treats its polynomial as a quadratic.
constexpr double cubicLeadTolerance = 1e-6;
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
        if (std::fabs(x.imag()) <= realRootTolerance * std::fabs(x.real()))
            x.imag(0.0);
        roots[j - 1] = x;
        // Deflate by synthetic division.
        Complex b = work[j];
        for (int k = j - 1; k >= 0; --k) {
            const Complex c = work[k];
            work[k] = b;
            b = x * b + c;
        }
    }
    for (int j = 0; j < m; ++j)
        laguer(a, m, roots[j], its);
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
    if (std::fabs(a) < cubicLeadTolerance) {
        const double disc = c * c - 4.0 * b * d;
        if (disc < 0.0) {
            count = 0;
            return;
        }
        count = 2;
        roots.x = (-c - std::sqrt(disc)) / (2.0 * b);
        roots.y = (std::sqrt(disc) - c) / (2.0 * b);
        return;
    }
    const double B = b / a;
    const double C = c / a;
    const double D = d / a;
    const double Q = (B * B - 3.0 * C) / 9.0;
    const double R = (2.0 * B * B * B - 9.0 * B * C + 27.0 * D) / 54.0;
    const double shift = b / (3.0 * a);
    const double Q3 = Q * Q * Q;
    if (R * R - Q3 <= 0.0) {
        count = 3;
        const double sqrtQ3 = std::sqrt(Q3);
        // Q = 0 forces R = 0 here: a triple root, where the angle below would be 0/0.
        if (sqrtQ3 == 0.0) {
            roots = Vector3(-shift, -shift, -shift);
            return;
        }
        // Rounding can push the cosine just past ±1.
        const double theta = std::acos(std::clamp(R / sqrtQ3, -1.0, 1.0));
        const double s = -2.0 * std::sqrt(Q);
        roots.x = s * std::cos(theta / 3.0) - shift;
        roots.y = s * std::cos((theta + 2.0 * pi) / 3.0) - shift;
        roots.z = s * std::cos((theta + 4.0 * pi) / 3.0) - shift;
        return;
    }
    count = 1;
    const double A = std::pow(std::sqrt(R * R - Q3) + std::fabs(R), 1.0 / 3.0);
    const double sign = R < 0.0 ? 1.0 : -1.0;
    roots.x = (A + Q / A) * sign - shift;
}

int solveMonicCubic(double a, double b, double c, double& x0, double& x1, double& x2)
{
    const double q = a * a - 3.0 * b;
    const double N = 2.0 * a * a * a - 9.0 * a * b + 27.0 * c;
    const double Q = q / 9.0;
    const double R = N / 54.0;
    const double shift = a / 3.0;
    if (R == 0.0 && Q == 0.0) {
        x0 = x1 = x2 = -shift;
        return 3;
    }
    // R² = Q³ tested on the undivided values, free of division error.
    if (729.0 * N * N == 2916.0 * q * q * q) {
        const double r = std::sqrt(Q);
        if (R > 0.0) {
            x0 = -2.0 * r - shift;
            x1 = x2 = r - shift;
        } else {
            x0 = x1 = -r - shift;
            x2 = 2.0 * r - shift;
        }
        return 3;
    }
    const double R2 = R * R;
    const double Q3 = Q * Q * Q;
    const double sign = R >= 0.0 ? 1.0 : -1.0;
    if (R2 < Q3) {
        const double theta = std::acos(sign * std::sqrt(R2 / Q3));
        const double s = -2.0 * std::sqrt(Q);
        x0 = s * std::cos(theta / 3.0) - shift;
        x1 = s * std::cos((theta + 2.0 * pi) / 3.0) - shift;
        x2 = s * std::cos((theta - 2.0 * pi) / 3.0) - shift;
        if (x0 > x1)
            std::swap(x0, x1);
        if (x1 > x2) {
            std::swap(x1, x2);
            if (x0 > x1)
                std::swap(x0, x1);
        }
        return 3;
    }
    const double A = -sign * std::cbrt(std::sqrt(R2 - Q3) + std::fabs(R));
    x0 = A + Q / A - shift;
    return 1;
}

} // namespace QuonMath
