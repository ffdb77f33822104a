/*
 * Tests the RungaKutta45Stepper base through a subclass that supplies only derivs. Construction
 * must set the state size, time, step size, tolerance and unit error scales, and must allocate
 * every work array. derivs must fill its output from index 1 up, reading the state the same way.
 */
#include "math/RungaKutta45Stepper.h"

#include <gtest/gtest.h>

using namespace QuonMath;

namespace {
// A rotation field, the smallest right-hand side a subclass can supply.
class RotationStepper : public RungaKutta45Stepper {
public:
    void derivs(double, const double* y, double* dydx) override
    {
        // For y = (3, 4) in slots 1 and 2 this gives dydx = (−4, 3), a quarter-turn rotation, and
        // slot 0 is never touched.
        dydx[1] = -y[2];
        dydx[2] = y[1];
    }
};
} // namespace

TEST(RungaKutta45Stepper, ConstructionSetsTheIntegratorDefaults)
{
    RotationStepper stepper;
    EXPECT_EQ(stepper.n, 2);
    EXPECT_EQ(stepper.t, 0.0);
    EXPECT_EQ(stepper.stepSize, 0.05);
    EXPECT_EQ(stepper.tolerance, 1e-7);
    EXPECT_EQ(stepper.errorScale[1], 1.0);
    EXPECT_EQ(stepper.errorScale[2], 1.0);
    for (double* array : stepper.work)
        EXPECT_NE(array, nullptr);
}

TEST(RungaKutta45Stepper, DerivativeWritesOneBasedArrays)
{
    RotationStepper stepper;
    double* y = stepper.work[0];
    double* dydx = stepper.work[1];
    y[1] = 3.0;
    y[2] = 4.0;
    stepper.derivs(stepper.t, y, dydx);
    EXPECT_EQ(dydx[1], -4.0);
    EXPECT_EQ(dydx[2], 3.0);
}
