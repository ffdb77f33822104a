#pragma once
// A polynomial in several variables as a list of terms; after simplify the terms are sorted by
// exponents (compareMonomials) with like terms merged. Zero coefficients are kept.

#include "math/Monomial.h"

#include <cstdint>
#include <vector>

namespace QuonMath {

class Polynomial {
public:
    // After simplify: the longest exponent vector among the terms (0 for no terms).
    int32_t nvars = 0;
    std::vector<Monomial> terms;

    // Sorts the terms, merges equal exponents and updates nvars.
    void simplify();

    // Negation and scaling copy the terms without simplifying.
    Polynomial operator-() const;
    Polynomial operator*(double s) const;
    // Products, sums, differences and derivatives come back simplified.
    Polynomial operator*(const Polynomial& q) const;
    Polynomial operator+(const Polynomial& q) const;
    Polynomial operator-(const Polynomial& q) const;
    Polynomial derivative(int32_t k) const;

    // Σ coefficient · Π pow(x[j], exponent j); x needs an entry for every variable of every term.
    double evaluate(const std::vector<double>& x) const;
};

} // namespace QuonMath
