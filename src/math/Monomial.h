#pragma once
// One term of a polynomial in several variables: a coefficient and one exponent per variable.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace QuonMath {

class Monomial {
public:
    double coefficient = 0.0;
    // Exponent of variable j at index j; the length is the term's number of variables.
    std::vector<int32_t> exponents;

    Monomial(double c, int32_t nvars) : coefficient(c), exponents(static_cast<size_t>(nvars), 0) {}

    // Coefficients multiplied, exponents added; coefficient 0 without exponents when the
    // numbers of variables differ.
    Monomial operator*(const Monomial& b) const;
    // Coefficients added, this term's exponents kept; a message when the exponents differ.
    Monomial operator+(const Monomial& b) const;
    // Partial derivative by variable k; an unchanged copy and a message when k is no variable.
    Monomial derivative(int32_t k) const;

    static bool sameExponents(const Monomial& a, const Monomial& b);
};

// Lexicographic order of the exponent vectors, variable 0 most significant; at equal common
// entries the shorter vector comes first. −1, 0 or 1.
int compareMonomials(const Monomial& a, const Monomial& b);

} // namespace QuonMath
