#pragma once
// Reference roots for the root-finder tests: Newton steps in extended precision on the exact
// double coefficients, and the error bound of a root polished in double precision.

#include <cfloat>
#include <cmath>
#include <complex>

using ComplexLong = std::complex<long double>;

struct ReferenceRoot {
    ComplexLong root;
    // 2·n·ε·Σ|p_i|·|z|^(n−i) / |p'(z)|: the rounding error of Horner's rule at the root over the
    // slope there, which is what the polynomial's conditioning allows a double-precision root.
    long double bound;
};

// The root of Σ p[i]·x^(degree − i) (leading first) that Newton's method reaches from x.
inline ReferenceRoot referenceRoot(const double* p, int degree, ComplexLong x)
{
    ComplexLong value, derivative;
    const auto evaluate = [&](const ComplexLong& z) {
        value = p[0];
        derivative = 0;
        for (int i = 1; i <= degree; ++i) {
            derivative = derivative * z + value;
            value = value * z + static_cast<long double>(p[i]);
        }
    };
    for (int step = 0; step < 200; ++step) {
        evaluate(x);
        if (value == ComplexLong(0) || derivative == ComplexLong(0))
            break;
        const ComplexLong next = x - value / derivative;
        if (next == x)
            break;
        x = next;
    }
    evaluate(x);
    long double magnitudes = 0;
    for (int i = 0; i <= degree; ++i)
        magnitudes = magnitudes * std::abs(x) + std::fabs(static_cast<long double>(p[i]));
    return {x, 2.0L * degree * DBL_EPSILON * magnitudes / std::abs(derivative)};
}
