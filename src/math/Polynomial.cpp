/*
 * Products and sums gather every term and then call simplify, which sorts with compareMonomials
 * and folds runs of equal exponents in place. Scaling and negation change only coefficients.
 */
#include "math/Polynomial.h"

#include <algorithm>
#include <cmath>

namespace QuonMath {

void Polynomial::simplify()
{
    std::sort(terms.begin(), terms.end(),
              [](const Monomial& a, const Monomial& b) { return compareMonomials(a, b) < 0; });
    // o is the last kept term: a term with the exponents of terms[o] is added into it, any other
    // moves to o + 1. Sorting first puts equal exponents side by side, so each exponent vector
    // keeps one term.
    size_t o = 0;
    for (size_t i = 1; i < terms.size(); ++i) {
        if (Monomial::sameExponents(terms[o], terms[i]))
            terms[o] = terms[o] + terms[i];
        else
            terms[++o] = terms[i];
    }
    // Guarded because begin() + 1 lies past the end of an empty list.
    if (!terms.empty())
        terms.erase(terms.begin() + static_cast<std::ptrdiff_t>(o + 1), terms.end());
    // Recounted from the merged terms: terms of lengths 1 and 3 give nvars 3.
    nvars = 0;
    for (const Monomial& term : terms)
        nvars = std::max(nvars, static_cast<int32_t>(term.exponents.size()));
}

Polynomial Polynomial::operator-() const
{
    return *this * -1.0;
}

Polynomial Polynomial::operator*(double s) const
{
    Polynomial result(*this);
    for (Monomial& term : result.terms)
        term.coefficient *= s;
    return result;
}

Polynomial Polynomial::operator*(const Polynomial& q) const
{
    Polynomial result;
    result.terms.reserve(terms.size() * q.terms.size());
    for (const Monomial& a : terms)
        for (const Monomial& b : q.terms)
            result.terms.push_back(a * b);
    result.simplify();
    return result;
}

Polynomial Polynomial::operator+(const Polynomial& q) const
{
    Polynomial result(*this);
    result.terms.insert(result.terms.end(), q.terms.begin(), q.terms.end());
    result.simplify();
    return result;
}

Polynomial Polynomial::operator-(const Polynomial& q) const
{
    return *this + (-q);
}

Polynomial Polynomial::derivative(int32_t k) const
{
    Polynomial result;
    result.terms.reserve(terms.size());
    for (const Monomial& term : terms)
        result.terms.push_back(term.derivative(k));
    result.simplify();
    return result;
}

double Polynomial::evaluate(const std::vector<double>& x) const
{
    // Exponents are small whole numbers: repeated products instead of the general pow.
    const auto power = [](double base, int32_t exponent) {
        if (exponent < 0)
            return std::pow(base, exponent);
        double result = 1.0;
        // Squaring by binary digits: exponent 5 (101) multiplies result by base and then by base⁴,
        // giving base⁵.
        for (; exponent > 0; exponent >>= 1, base *= base)
            if (exponent & 1)
                result *= base;
        return result;
    };
    double sum = 0.0;
    for (const Monomial& term : terms) {
        double value = term.coefficient;
        // Only the term's own exponents are read, so x may be longer than a term.
        for (size_t j = 0; j < term.exponents.size(); ++j)
            value *= power(x[j], term.exponents[j]);
        sum += value;
    }
    return sum;
}

} // namespace QuonMath
