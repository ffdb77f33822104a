#include "math/Constants.h"
#include "math/LineMinimization.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(LineMinimization, BrentFindsTheMinimumOfCosine)
{
    const QuonMath::ScalarFunction f = [](double x) { return std::cos(x); };
    const QuonMath::MinimumBracket b = QuonMath::bracketMinimum(f, 0.0, 1.0);
    EXPECT_LE(f(b.x1), f(b.x0));
    EXPECT_LE(f(b.x1), f(b.x2));
    EXPECT_NEAR(QuonMath::brentMinimize(f, b, 1e-8), QuonMath::pi, 1e-6);
    // The frame smoothing's start: from 0 and π on a function whose minimum is at 2.
    const QuonMath::ScalarFunction g = [](double x) { return (x - 2.0) * (x - 2.0); };
    EXPECT_NEAR(QuonMath::brentMinimize(g, QuonMath::bracketMinimum(g, 0.0, QuonMath::pi), 1e-6), 2.0, 1e-6);
}
