/*
 * Arithmetic on single terms: products, sums and partial derivatives, plus the exponent order that
 * Polynomial::simplify sorts by. A bad argument prints a message through the math output and still
 * returns a value, so callers go on.
 */
#include "math/Monomial.h"

#include "math/MathOutput.h"

#include <algorithm>

namespace QuonMath {

Monomial Monomial::operator*(const Monomial& b) const
{
    if (exponents.size() != b.exponents.size())
        return Monomial(0.0, 0);
    Monomial product(coefficient * b.coefficient, static_cast<int32_t>(exponents.size()));
    for (size_t j = 0; j < exponents.size(); ++j)
        product.exponents[j] = exponents[j] + b.exponents[j];
    return product;
}

Monomial Monomial::operator+(const Monomial& b) const
{
    if (!sameExponents(*this, b))
        mathPrintMessage("Error! monomials of unequal degree added!");
    // The copy keeps this term's exponents even after the message, so 2·x₀ + 3·x₁ comes back as
    // 5·x₀.
    Monomial sum(*this);
    sum.coefficient += b.coefficient;
    return sum;
}

Monomial Monomial::derivative(int32_t k) const
{
    if (k < 0 || k >= static_cast<int32_t>(exponents.size())) {
        mathPrintMessage("Error! Variable not in monomial!");
        return *this;
    }
    const int32_t nvars = static_cast<int32_t>(exponents.size());
    // A variable absent from the term gives a zero term with all exponents 0, rather than a term
    // with exponent −1.
    if (exponents[k] == 0)
        return Monomial(0.0, nvars);
    Monomial d(*this);
    // Example: the derivative by x₀ of 3·x₀²·x₁ multiplies 3 by 2 and lowers 2 to 1, giving
    // 6·x₀·x₁.
    d.coefficient *= exponents[k];
    d.exponents[k] -= 1;
    return d;
}

bool Monomial::sameExponents(const Monomial& a, const Monomial& b)
{
    return a.exponents == b.exponents;
}

int compareMonomials(const Monomial& a, const Monomial& b)
{
    const size_t common = std::min(a.exponents.size(), b.exponents.size());
    for (size_t j = 0; j < common; ++j)
        if (a.exponents[j] != b.exponents[j])
            return a.exponents[j] < b.exponents[j] ? -1 : 1;
    // Only terms of different lengths get here unequal; reading past the shorter one would overrun.
    if (a.exponents.size() != b.exponents.size())
        return a.exponents.size() < b.exponents.size() ? -1 : 1;
    return 0;
}

} // namespace QuonMath
