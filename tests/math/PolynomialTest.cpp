/*
 * Tests Monomial and Polynomial arithmetic, ordering, derivatives, simplification and evaluation
 * on values built straight from coefficients and exponent vectors by term and polynomialOf.
 * Results are flattened into Term pairs, so whole term lists, in their order, are compared and
 * printed on failure. MathHookCapture lets a test read the math hook's messages, to check that
 * warnings appear word for word or not at all.
 */
#include "MathHookCapture.h"

#include "math/Polynomial.h"

#include <gtest/gtest.h>

using namespace QuonMath;

namespace {

Monomial term(double c, std::vector<int32_t> exponents)
{
    // The variable count passed is the exponent vector's size, so the count and the vector agree
    // once the exponents are moved in.
    Monomial m(c, static_cast<int32_t>(exponents.size()));
    m.exponents = std::move(exponents);
    return m;
}

Polynomial polynomialOf(std::vector<Monomial> terms)
{
    Polynomial p;
    p.terms = std::move(terms);
    return p;
}

// (coefficient, exponents) of every term, in order.
struct Term {
    double coefficient;
    std::vector<int32_t> exponents;
    bool operator==(const Term& o) const { return coefficient == o.coefficient && exponents == o.exponents; }
};

std::vector<Term> termsOf(const Polynomial& p)
{
    std::vector<Term> result;
    for (const Monomial& m : p.terms)
        result.push_back({m.coefficient, m.exponents});
    return result;
}

// gtest finds this by argument-dependent lookup to print a Term in failure output; coefficient 3
// with exponents {1} prints as 3·x^(1 ).
void PrintTo(const Term& t, std::ostream* out)
{
    *out << t.coefficient << "·x^(";
    for (const int32_t e : t.exponents)
        *out << e << " ";
    *out << ")";
}

} // namespace

TEST(Monomial, ProductSumAndCompare)
{
    MathHookCapture capture;
    const Monomial a = term(2, {1, 2}), b = term(-3, {0, 1});
    const Monomial product = a * b;
    EXPECT_EQ(product.coefficient, -6);
    EXPECT_EQ(product.exponents, (std::vector<int32_t>{1, 3}));
    // Two variables times one gives the zero monomial with no exponents, and no message, as the
    // empty check below confirms.
    const Monomial mismatched = a * term(1, {1});
    EXPECT_EQ(mismatched.coefficient, 0);
    EXPECT_TRUE(mismatched.exponents.empty());
    EXPECT_EQ((a + term(5, {1, 2})).coefficient, 7);
    EXPECT_TRUE(MathHookCapture::messages().empty());

    EXPECT_EQ(compareMonomials(b, a), -1);
    EXPECT_EQ(compareMonomials(a, b), 1);
    EXPECT_EQ(compareMonomials(a, term(9, {1, 2})), 0);
    // Equal leading exponents leave the shorter vector as the smaller.
    EXPECT_EQ(compareMonomials(term(1, {1}), term(1, {1, 0})), -1);
}

TEST(Monomial, AddingUnequalTermsWarnsAndKeepsTheFirstExponents)
{
    MathHookCapture capture;
    const Monomial sum = term(2, {1, 0}) + term(3, {0, 1});
    EXPECT_EQ(sum.coefficient, 5);
    EXPECT_EQ(sum.exponents, (std::vector<int32_t>{1, 0}));
    EXPECT_EQ(MathHookCapture::messages(), (std::vector<std::string>{"Error! monomials of unequal degree added!"}));
}

TEST(Monomial, PartialDerivatives)
{
    MathHookCapture capture;
    const Monomial m = term(4, {2, 3, 0});
    struct Case {
        int k;
        double coefficient;
        std::vector<int32_t> exponents;
    };
    // Variable 2 has exponent 0, so the result is the zero monomial with every exponent 0.
    // Variables 3 and −1 are out of range, so m comes back unchanged and each case logs one error,
    // which makes the two messages.
    const Case cases[] = {{0, 8, {1, 3, 0}}, {1, 12, {2, 2, 0}}, {2, 0, {0, 0, 0}}, {3, 4, {2, 3, 0}}, {-1, 4, {2, 3, 0}}};
    for (const Case& c : cases) {
        const Monomial d = m.derivative(c.k);
        EXPECT_EQ(d.coefficient, c.coefficient) << "variable " << c.k;
        EXPECT_EQ(d.exponents, c.exponents) << "variable " << c.k;
    }
    EXPECT_EQ(MathHookCapture::messages(), std::vector<std::string>(2, "Error! Variable not in monomial!"));
}

TEST(Polynomial, SimplifySortsAndMergesKeepingZeros)
{
    Polynomial p = polynomialOf({term(1, {1}), term(2, {1}), term(3, {0})});
    // x, 2x and 1 sort by exponent and merge into 3 + 3x, and nvars is taken from the terms'
    // exponent length. With no terms it drops to 0.
    p.simplify();
    EXPECT_EQ(termsOf(p), (std::vector<Term>{{3, {0}}, {3, {1}}}));
    EXPECT_EQ(p.nvars, 1);

    Polynomial empty;
    empty.nvars = 4;
    empty.simplify();
    EXPECT_TRUE(empty.terms.empty());
    EXPECT_EQ(empty.nvars, 0);
}

TEST(Polynomial, ProductSumDifferenceAndScaling)
{
    const Polynomial xPlus1 = polynomialOf({term(1, {1}), term(1, {0})});
    const Polynomial xMinus1 = polynomialOf({term(1, {1}), term(-1, {0})});
    // The x terms cancel to a kept zero term.
    EXPECT_EQ(termsOf(xPlus1 * xMinus1), (std::vector<Term>{{-1, {0}}, {0, {1}}, {1, {2}}}));
    EXPECT_EQ(termsOf(xPlus1 + xMinus1), (std::vector<Term>{{0, {0}}, {2, {1}}}));
    EXPECT_EQ(termsOf(xPlus1 - xMinus1), (std::vector<Term>{{2, {0}}, {0, {1}}}));
    // Negation and scaling keep the term order as it was.
    EXPECT_EQ(termsOf(-xPlus1), (std::vector<Term>{{-1, {1}}, {-1, {0}}}));
    EXPECT_EQ(termsOf(xMinus1 * 3.0), (std::vector<Term>{{3, {1}}, {-3, {0}}}));
}

TEST(Polynomial, DerivativesAndEvaluationInThreeVariables)
{
    // p = 2·x·y + x²·z + 1
    const Polynomial p = polynomialOf({term(2, {1, 1, 0}), term(1, {2, 0, 1}), term(1, {0, 0, 0})});
    // The constant's derivative stays as a zero term.
    EXPECT_EQ(termsOf(p.derivative(0)), (std::vector<Term>{{0, {0, 0, 0}}, {2, {0, 1, 0}}, {2, {1, 0, 1}}}));
    // 2·x·y holds no z, so it becomes the all-zero-exponent zero monomial. That merges with the
    // constant's zero term, leaving two terms.
    EXPECT_EQ(termsOf(p.derivative(2)), (std::vector<Term>{{0, {0, 0, 0}}, {1, {2, 0, 0}}}));
    struct Case {
        std::vector<double> x;
        double value;
    };
    // For example (3, 4, 0) gives 2·3·4 + 0 + 1 = 25, and (−1, 2, 5) gives −4 + 5 + 1 = 2.
    const Case cases[] = {{{3, 4, 0}, 25}, {{0, 0, 0}, 1}, {{-1, 2, 5}, 2}, {{0.5, 0.5, 4}, 2.5}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(p.evaluate(c.x), c.value);
    EXPECT_DOUBLE_EQ(polynomialOf({term(2, {1, 1}), term(1, {0, 0})}).evaluate({3, 4}), 25);
}
