#include "Fields/DirectionSphereTracer.h"
#include "math/ValueAsserts.h"
#include "support/ConsoleCapture.h"

#include <gtest/gtest.h>

#include <cmath>

using QuonMath::Matrix33;
using QuonMath::Vector3;

namespace {

// |T(p)|² of the linear field, with T22 = −(T00 + T11).
double squaredNorm(const QuonMath::LinearCoefficients& c, const Vector3& p)
{
    const double n = c.at(p).frobeniusNorm();
    return n * n;
}

} // namespace

// Off-diagonal gradients along the three axes give G = 2I.
TEST(DirectionSphereTracer, QuadricOfIndependentGradients)
{
    DirectionSphereTracer tracer;
    auto& c = tracer.coefficients;
    c(1, 0) = 1.0;
    c(1, 3) = 0.5;
    c(2, 1) = 1.0;
    c(4, 2) = 1.0;
    c(0, 3) = std::sqrt(0.75);
    ConsoleCapture console;
    tracer.analyzeNormQuadric();
    EXPECT_FALSE(console.contains("DEGEN!!!"));
    EXPECT_TRUE(matricesNear(tracer.gram, Matrix33::identity() * 2.0, 1e-15));
    EXPECT_TRUE(vectorsNear(tracer.minimumPoint, {-0.5, 0, 0}, 1e-15));
    EXPECT_NEAR(tracer.minimumSquaredNorm, 1.5, 1e-14);
    EXPECT_NEAR(squaredNorm(c, tracer.minimumPoint), 1.5, 1e-14);
}

// With TZ = 0 the quadric is singular; the least-squares inverse still finds the minimum.
TEST(DirectionSphereTracer, DependentGradientsWarnAndStillFindTheMinimum)
{
    struct Case {
        double constantM00, constantM12;
        double expectedMinimum;
    };
    // T0 = −TX lies in the span of the gradients (minimum 0); a constant M12 does not
    // (its squared norm 2·t² remains).
    const Case cases[] = {{-1.0, 0.0, 0.0}, {-1.0, 0.5, 0.5}};
    for (const Case& k : cases) {
        DirectionSphereTracer tracer;
        auto& c = tracer.coefficients;
        c(0, 0) = 1.0;
        c(1, 1) = 1.0;
        c(0, 3) = k.constantM00;
        c(4, 3) = k.constantM12;
        ConsoleCapture console;
        tracer.analyzeNormQuadric();
        EXPECT_EQ(console.lines(), std::vector<std::string>{"DEGEN!!!"});
        EXPECT_NEAR(tracer.minimumSquaredNorm, k.expectedMinimum, 1e-12);
        EXPECT_NEAR(squaredNorm(c, tracer.minimumPoint), k.expectedMinimum, 1e-12);
    }
}

TEST(DirectionSphereTracer, TraceRaisesTheNormLevelToTheMinimumOnly)
{
    DirectionSphereTracer tracer;
    QuonMath::LinearCoefficients c = {};
    c(0, 0) = 1.0;
    c(1, 1) = 1.0;
    c(4, 2) = 1.0;
    ConsoleCapture console;
    tracer.traceSphere(c);
    // T0 = 0: the minimum is 0 at the origin and the level stays.
    EXPECT_EQ(tracer.normIsoLevel, 0.0);
    EXPECT_EQ(tracer.coefficients, c);

    // A constant M02, outside the span of the gradients, keeps |T|² ≥ 2·2².
    c(2, 3) = 2.0;
    tracer.traceSphere(c);
    EXPECT_NEAR(tracer.normIsoLevel, 8.0, 1e-12);
    // A lower minimum leaves the level where it is.
    c(2, 3) = 1.0;
    tracer.traceSphere(c);
    EXPECT_NEAR(tracer.normIsoLevel, 8.0, 1e-12);
}
