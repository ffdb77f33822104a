#pragma once
// Sign classes of Bernstein coefficients and the conversion of a univariate Bernstein polynomial
// to power form, shared by the cell and face tests of the A-patch extraction.

#include <vector>

// Classes of one coefficient, and the states of a layer or row of coefficients.
enum APatchClass { apPositive = 0, apNegative = 1, apZero = 2, apMixed = 3, apSeveral = 4 };

// Zero when |c| < tolerance, otherwise by sign.
inline int apatchClass(double c, double tolerance)
{
    if (c < tolerance && c > -tolerance)
        return apZero;
    return c > 0.0 ? apPositive : apNegative;
}

// Positive and negative exchanged, zero kept.
inline int apatchSwapped(int cls)
{
    return cls == apZero ? apZero : 1 - cls;
}

// The power coefficients, highest power first, of Σ c_j·C(d, j)·t^j·(1 − t)^(d − j), d + 1 = size.
std::vector<double> bernsteinToPower(const std::vector<double>& bernstein);

// The real roots r with 0 < r ≤ 1 of the Bernstein polynomial; leading power coefficients that
// vanish against the largest one are dropped first, since the root finder takes them as no roots.
std::vector<double> bernsteinRootsInUnit(const std::vector<double>& bernstein);
