#pragma once
// Newton polishing of a root estimate on the polynomial it belongs to, shared by the closed-form
// cubic solvers and the Jenkins–Traub finder: estimates from a closed form or from a deflated
// polynomial reach the accuracy the polynomial's own conditioning allows.

#include <cfloat>
#include <cmath>
#include <complex>

namespace QuonMath {

// Newton steps on Σ p[i]·x^(degree − i) (leading coefficient first) from x, each taken only
// while it lowers |p(x)|, so the estimate never moves away from its root; a step within a few
// ulps of x is the last. T is double, or std::complex<double> for a complex zero of a real
// polynomial.
template <class T>
T polishRoot(const double* p, int degree, T x)
{
    // Enough for quadratic convergence from any estimate a closed form or deflation gives; near a
    // multiple root, where convergence is linear, rounding ends the steps first.
    constexpr int maxSteps = 8;
    const auto evaluate = [p, degree](const T& z, T& derivative) {
        T value = p[0];
        derivative = T(0);
        for (int i = 1; i <= degree; ++i) {
            derivative = derivative * z + value;
            value = value * z + p[i];
        }
        return value;
    };
    T derivative;
    T value = evaluate(x, derivative);
    for (int i = 0; i < maxSteps && value != T(0) && derivative != T(0); ++i) {
        const T step = value / derivative;
        if (std::abs(step) <= 4.0 * DBL_EPSILON * std::abs(x))
            return x - step;
        const T next = x - step;
        T nextDerivative;
        const T nextValue = evaluate(next, nextDerivative);
        if (!(std::abs(nextValue) < std::abs(value)))
            break;
        x = next;
        value = nextValue;
        derivative = nextDerivative;
    }
    return x;
}

} // namespace QuonMath
