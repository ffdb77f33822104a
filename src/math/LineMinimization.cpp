/*
 * Finds a one-dimensional minimum in two calls: bracketMinimum walks downhill from two points
 * until three abscissae enclose a minimum, and brentMinimize narrows such a MinimumBracket to a
 * point. brentMinimize reads the bracket's outer points x0 and x2 in either order as the interval
 * and x1 as its starting point.
 */
#include "math/LineMinimization.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

namespace QuonMath {

namespace {
constexpr double goldenRatio = 1.618034;
constexpr double magnificationLimit = 200.0;
constexpr double tinyDenominator = 1e-20;
constexpr double goldenSection = 0.381966;
constexpr double absoluteGuard = 1e-10;
constexpr int brentIterations = 100;
// Enough to cross any double range by golden-ratio growth; ends the bracketing of a function
// that keeps decreasing.
constexpr int maxBracketSteps = 2000;

double withSign(double magnitude, double sign) { return sign >= 0.0 ? std::fabs(magnitude) : -std::fabs(magnitude); }
} // namespace

MinimumBracket bracketMinimum(const ScalarFunction& f, double x0, double x1)
{
    double f0 = f(x0), f1 = f(x1);
    // Swapping makes the step from x0 to x1 go downhill, so the search below always expands in
    // that direction.
    if (f0 < f1) {
        std::swap(x0, x1);
        std::swap(f0, f1);
    }
    // Steps past x1 by the golden ratio times the last step; for x0 = 0 and x1 = 1, x2 = 2.618.
    double x2 = x1 + goldenRatio * (x1 - x0);
    double f2 = f(x2);
    // Ends once f2 ≥ f1, which encloses a minimum, or after maxBracketSteps; in the second case
    // the returned points need not enclose one.
    for (int step = 0; step < maxBracketSteps && f2 < f1; ++step) {
        const double r = (x1 - x0) * (f1 - f2);
        const double q = (x1 - x2) * (f1 - f0);
        // Vertex of the parabola through the three points; the denominator keeps the sign of q − r
        // but at least 1e-20 in size, so collinear points do not divide by zero.
        double u = x1 - ((x1 - x2) * q - (x1 - x0) * r) /
                            (2.0 * withSign(std::max(std::fabs(q - r), tinyDenominator), q - r));
        const double ulim = x1 + magnificationLimit * (x2 - x1);
        double fu;
        // The vertex lies between x1 and x2, which can end the search at once.
        if ((x1 - u) * (u - x2) > 0.0) {
            fu = f(u);
            if (fu < f2) {
                return {x1, u, x2};
            }
            if (fu > f1) {
                return {x0, x1, u};
            }
            u = x2 + goldenRatio * (x2 - x1);
            fu = f(u);
        } else if ((x2 - u) * (u - ulim) > 0.0) {
            fu = f(u);
            if (fu < f2) {
                x1 = x2;
                x2 = u;
                u = x2 + goldenRatio * (x2 - x1);
                f1 = f2;
                f2 = fu;
                fu = f(u);
            }
        } else if ((u - ulim) * (ulim - x2) >= 0.0) {
            u = ulim;
            fu = f(u);
        } else {
            u = x2 + goldenRatio * (x2 - x1);
            fu = f(u);
        }
        x0 = x1;
        x1 = x2;
        x2 = u;
        f0 = f1;
        f1 = f2;
        f2 = fu;
    }
    return {x0, x1, x2};
}

double brentMinimize(const ScalarFunction& f, const MinimumBracket& bracket, double tol)
{
    double lo = std::min(bracket.x0, bracket.x2), hi = std::max(bracket.x0, bracket.x2);
    // x holds the lowest value so far, w the second lowest, and v the previous w.
    double x = bracket.x1, w = x, v = x;
    double fx = f(x), fw = fx, fv = fx;
    double d = 0.0, e = 0.0;
    for (int iteration = 0; iteration < brentIterations; ++iteration) {
        const double m = 0.5 * (lo + hi);
        const double tol1 = tol * std::fabs(x) + absoluteGuard;
        const double tol2 = 2.0 * tol1;
        // True once both ends of [lo, hi] lie within tol2 of x.
        if (std::fabs(x - m) <= tol2 - 0.5 * (hi - lo))
            return x;
        bool golden = true;
        if (std::fabs(e) > tol1) {
            // Parabola through x, w and v.
            double r = (x - w) * (fx - fv);
            double q = (x - v) * (fx - fw);
            double p = (x - v) * q - (x - w) * r;
            q = 2.0 * (q - r);
            if (q > 0.0)
                p = -p;
            q = std::fabs(q);
            const double previous = e;
            e = d;
            // A parabolic step is taken only if it is shorter than half the step before last and
            // lands strictly inside the interval.
            if (!(std::fabs(p) >= std::fabs(0.5 * q * previous) || p <= q * (lo - x) || p >= q * (hi - x))) {
                d = p / q;
                const double u = x + d;
                if (u - lo < tol2 || hi - u < tol2)
                    d = withSign(tol1, m - x);
                golden = false;
            }
        }
        if (golden) {
            e = (x >= m) ? lo - x : hi - x;
            d = goldenSection * e;
        }
        // Points closer than tol1 to x are never evaluated.
        const double u = std::fabs(d) >= tol1 ? x + d : x + withSign(tol1, d);
        const double fu = f(u);
        if (fu <= fx) {
            (u >= x ? lo : hi) = x;
            v = w;
            w = x;
            x = u;
            fv = fw;
            fw = fx;
            fx = fu;
        } else {
            (u < x ? lo : hi) = u;
            if (fu <= fw || w == x) {
                v = w;
                w = u;
                fv = fw;
                fw = fu;
            } else if (fu <= fv || v == x || v == w) {
                v = u;
                fv = fu;
            }
        }
    }
    std::fprintf(stderr, "Too many iterations in brent\n");
    return x;
}

} // namespace QuonMath
