#pragma once
// The degenerate-curve tracer's adaptive stepper: its right-hand side is the plane solver's
// Gauss–Newton step in the plane spanned by coeffU and coeffV through coeffBase.

#include "math/Matrix33.h"
#include "math/RungaKutta45Stepper.h"

class DegenCurveTracer;

class RKNewtonRhap final : public QuonMath::RungaKutta45Stepper {
public:
    explicit RKNewtonRhap(DegenCurveTracer* tracer) : tracer(tracer) {}

    // dydt[1..2] = the Gauss–Newton step at coeffBase + y[1]·coeffU + y[2]·coeffV; zero, with
    // "Error in newton rhapson!!", when the normal matrix is singular.
    void derivs(double t, const double* y, double* dydt) override;

    DegenCurveTracer* tracer;
    QuonMath::Matrix33 coeffBase = QuonMath::Matrix33::identity();
    QuonMath::Matrix33 coeffU = QuonMath::Matrix33::identity();
    QuonMath::Matrix33 coeffV = QuonMath::Matrix33::identity();
};
