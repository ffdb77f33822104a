/*
 * Checks the dynamically sized VectorN: construction, assignment to a different size, arithmetic,
 * and the dot and norm reductions. It also checks that a size mismatch is reported through the
 * math error hook, and that the large-vector reductions give bit-identical sums at any thread
 * count.
 */
#include "MathHookCapture.h"

#include "math/VectorN.h"
#include "support/ThreadCount.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace QuonMath;

TEST(VectorN, ConstructionFillsEveryEntry)
{
    const VectorN zeros(4);
    const VectorN filled(3, 2.5);
    EXPECT_EQ(zeros.n, 4);
    EXPECT_EQ(zeros.values, std::vector<double>(4, 0.0));
    EXPECT_EQ(filled.values, std::vector<double>(3, 2.5));
    EXPECT_NEAR(filled.norm(), std::sqrt(3 * 6.25), 1e-15);
}

TEST(VectorN, AssignmentTakesTheOtherSizeAndEntries)
{
    VectorN a(2, 1.0);
    const VectorN b(5, 3.0);
    a = b;
    EXPECT_EQ(a.n, 5);
    EXPECT_EQ(a.values, b.values);
}

TEST(VectorN, SubtractionAndScaling)
{
    VectorN a(3), b(3);
    a.values = {1, 2, 3};
    b.values = {1, 1, 1};
    EXPECT_EQ((a - b).values, (std::vector<double>{0, 1, 2}));
    EXPECT_EQ((a * -2.0).values, (std::vector<double>{-2, -4, -6}));
    EXPECT_DOUBLE_EQ(VectorN::dot(a, b), 6.0);
}

TEST(VectorN, SubtractionOfDifferentSizesReportsOnceAndYieldsEmpty)
{
    MathHookCapture capture;
    VectorN a(3), b(2);
    a.values = {1, 2, 3};
    b.values = {1, 1};
    // Mismatched sizes yield an empty result of size 0 and exactly one error message. The left
    // operand is left unchanged.
    const VectorN d = a - b;
    EXPECT_EQ(d.n, 0);
    EXPECT_TRUE(d.values.empty());
    EXPECT_EQ(MathHookCapture::errors(), (std::vector<std::string>{"Error: Dimension mismatch.\n"}));
    EXPECT_EQ(a.values, (std::vector<double>{1, 2, 3}));
}

TEST(VectorN, EmptyReductionsAreZero)
{
    const VectorN empty;
    EXPECT_EQ(empty.norm(), 0.0);
    EXPECT_EQ(VectorN::dot(empty, empty), 0.0);
}

// Large vectors are summed in parallel; the sums must not change with the thread count.
TEST(VectorN, ReductionsDoNotDependOnThreadCount)
{
    constexpr int count = 1000003;
    VectorN a(count), b(count);
    for (int i = 0; i < count; ++i) {
        a.values[i] = std::sin(0.001 * i) * 1e3;
        b.values[i] = 1.0 / (1.0 + i % 97);
    }
    // At least two threads, so the second block runs with more threads than the first even on a
    // single-core machine.
    const int several = std::max(availableThreads(), 2);
    double serialDot, serialNorm, parallelDot, parallelNorm;
    {
        // Each ThreadCount is scoped to its block, so the two pairs of reductions run under
        // different thread counts.
        const ThreadCount one(1);
        serialDot = VectorN::dot(a, b);
        serialNorm = a.norm();
    }
    {
        const ThreadCount many(several);
        parallelDot = VectorN::dot(a, b);
        parallelNorm = a.norm();
    }
    // Exact equality: the parallel sums must match the serial ones bit for bit, not just closely.
    EXPECT_EQ(serialDot, parallelDot);
    EXPECT_EQ(serialNorm, parallelNorm);

    // A plain sequential sum as the reference. Its addition order may differ from VectorN's, so
    // this comparison uses a tolerance.
    double referenceDot = 0.0;
    for (int i = 0; i < count; ++i)
        referenceDot += a.values[i] * b.values[i];
    // Different summation orders of 1e6 terms of size ≤ 1e3: far below 1e-9 relative.
    EXPECT_NEAR(parallelDot, referenceDot, 1e-9 * std::fabs(referenceDot));
}
