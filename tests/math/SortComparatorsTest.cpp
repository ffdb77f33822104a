/*
 * Checks compareDoubles as a qsort comparator that takes pointers to doubles and returns the sign
 * of a − b: −1, 0 or 1. It must treat 0.0 and −0.0 as equal and rank a tiny 1e-300 above 0, and
 * qsort with it must keep duplicates together.
 */
#include "math/SortComparators.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

struct CompareCase {
    double a, b;
    int result;
};

TEST(SortComparators, CompareDoublesBySignOfTheDifference)
{
    const CompareCase cases[] = {{1.0, 2.0, -1}, {2.0, 1.0, 1}, {-0.5, -0.5, 0}, {0.0, -0.0, 0}, {1e-300, 0.0, 1}};
    for (const CompareCase& c : cases)
        EXPECT_EQ(QuonMath::compareDoubles(&c.a, &c.b), c.result) << c.a << " vs " << c.b;
}

TEST(SortComparators, CompareDoublesSortsWithQsort)
{
    std::vector<double> values = {3.5, -1.0, 2.0, -1.0, 0.0, 10.0};
    std::qsort(values.data(), values.size(), sizeof(double), QuonMath::compareDoubles);
    EXPECT_EQ(values, (std::vector<double>{-1.0, -1.0, 0.0, 2.0, 3.5, 10.0}));
}

} // namespace
