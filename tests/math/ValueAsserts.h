/*
 * Gives gtest assertion helpers for the math value types. Each returns an AssertionResult, so a
 * caller wraps it in EXPECT_TRUE and, on failure, sees the values involved. Matrices and
 * quaternions are compared entry by entry, and vectors by the length of their difference.
 */
#pragma once
// Near-equality assertions for the math value types, with the failing components in the message.

#include "math/Matrix33.h"
#include "math/Quaternion.h"
#include "math/Vector3.h"

#include <gtest/gtest.h>

#include <cmath>

inline testing::AssertionResult vectorsNear(const QuonMath::Vector3& actual, const QuonMath::Vector3& expected,
                                            double tolerance)
{
    // The tolerance bounds the Euclidean length of the difference, not each component separately.
    if ((actual - expected).length() <= tolerance)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << actual << " differs from " << expected << " by more than " << tolerance;
}

// Eigenvectors have no fixed sign.
inline testing::AssertionResult vectorsNearUpToSign(const QuonMath::Vector3& actual,
                                                    const QuonMath::Vector3& expected, double tolerance)
{
    // Accepts either the expected vector or its negation, each within the same tolerance.
    if (vectorsNear(actual, expected, tolerance) || vectorsNear(actual, -expected, tolerance))
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << actual << " is not ±" << expected << " within " << tolerance;
}

inline testing::AssertionResult matricesNear(const QuonMath::Matrix33& actual, const QuonMath::Matrix33& expected,
                                             double tolerance)
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            if (!(std::abs(actual.at(r, c) - expected.at(r, c)) <= tolerance))
                return testing::AssertionFailure()
                       << "entry (" << r << ", " << c << ") is " << actual.at(r, c) << ", expected "
                       << expected.at(r, c) << " within " << tolerance;
    return testing::AssertionSuccess();
}

inline testing::AssertionResult quaternionsNear(const QuonMath::Quaternion& actual,
                                                const QuonMath::Quaternion& expected, double tolerance)
{
    // Unlike vectorsNearUpToSign, q and −q count as different here, because each component is
    // compared with its own sign.
    const double d[4] = {actual.w - expected.w, actual.x - expected.x, actual.y - expected.y,
                         actual.z - expected.z};
    for (double component : d)
        if (!(std::abs(component) <= tolerance))
            return testing::AssertionFailure() << actual << " differs from " << expected << " by more than "
                                               << tolerance;
    return testing::AssertionSuccess();
}
