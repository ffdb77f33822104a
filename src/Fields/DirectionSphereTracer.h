#pragma once
// The squared norm of the linear field T(p) = T0 + x·TX + y·TY + z·TZ as a quadric
// pᵀ·G·p + 2·b·p + c: its smallest value bounds the level of the field's squared-norm surface
// from below. The field hands it its coefficients and takes the level back.

#include "math/LinearCoefficients.h"
#include "math/Matrix33.h"
#include "math/Vector3.h"

class DirectionSphereTracer {
public:
    // Copies the coefficients, analyses the quadric and raises normIsoLevel to the smallest
    // squared norm when that is larger.
    void traceSphere(const QuonMath::LinearCoefficients& linCoeffs);
    // G, b and c from the copied coefficients, then the point p0 of smallest norm and the
    // smallest squared norm m. Prints "DEGEN!!!" when the gradient tensors are (nearly)
    // dependent; a singular G is then inverted in the least-squares sense.
    void analyzeNormQuadric();

    // The field's linCoeffs at the last traceSphere.
    QuonMath::LinearCoefficients coefficients = {};
    QuonMath::Matrix33 gram;
    QuonMath::Vector3 linearTerm;
    double constantTerm = 0.0;
    QuonMath::Vector3 minimumPoint;
    double minimumSquaredNorm = 0.0;
    // The level for the field's squared-norm surface; the sphere trace only raises it.
    double normIsoLevel = 0.0;
};
