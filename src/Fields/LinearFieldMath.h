#pragma once
// Small numerical building blocks of the linear field T0 + x·TX + y·TY + z·TZ: its value from the
// twenty coefficients, five-component bases and fits, the heat ramp, the common null directions
// of two quadratic forms (QZ) and the classification of degenerate directions.

#include "math/LinearCoefficients.h"
#include "math/Matrix33.h"
#include "math/Polynomial.h"
#include "math/VectorN.h"
#include "math/Vector3.h"

#include <Eigen/Core>

#include <array>
#include <cstdint>
#include <vector>

// One segment of a curve on the sphere of directions: two unit end points.
struct SphereSegment {
    QuonMath::Vector3 start;
    QuonMath::Vector3 end;
};

// The five components at each of four corners (one per column): gradient · corner + constant.
Eigen::Matrix<double, 5, 4> evalLinearFieldAtTetVertices(const Eigen::Matrix<double, 5, 4>& coefficients,
                                                         const Eigen::Matrix<double, 3, 4>& corners);

// C with its constant column replaced by a unit tensor of the plane orthogonal to the columns x,
// y, z: cos(angle)·Â − sin(angle)·B̂, B̂ and Â the orthonormal pair that plane's QR basis gives
// (B̂ with det ≥ 0). Turning the angle moves T0 on a great circle; the spatial columns stay.
Eigen::Matrix<double, 5, 4> rotateLinearFieldConstant(double angle, const Eigen::Matrix<double, 5, 4>& C);

// N = |T|² and D = det T of the linear field as polynomials in x (variable 0), y and z.
void linearFieldInvariants(const QuonMath::LinearCoefficients& coeffs, QuonMath::Polynomial& N, QuonMath::Polynomial& D);

// True when the Gram determinant of the three five-component vectors exceeds 1e-13. A vector
// without entries or with more than five counts as zero.
bool areTensorsIndependent(QuonMath::VectorN u1, QuonMath::VectorN u2, QuonMath::VectorN u3);
// The two unit vectors (e4, e5) that complete three independent vectors to an orthonormal basis.
std::vector<QuonMath::VectorN> completeOrthonormalBasis5(QuonMath::VectorN u1, QuonMath::VectorN u2,
                                                         QuonMath::VectorN u3);
// The unit vector orthogonal to four independent vectors (up to sign).
QuonMath::VectorN lastOrthonormalVector5(QuonMath::VectorN u1, QuonMath::VectorN u2, QuonMath::VectorN u3,
                                         QuonMath::VectorN u4);
// (α, β, γ) minimising the entries (m00, m01, m02, m11, m12) of target − α·a − β·b − γ·s3.
QuonMath::Vector3 leastSquaresFit5(const QuonMath::Matrix33& target, const QuonMath::Matrix33& a,
                                   const QuonMath::Matrix33& b, const QuonMath::Matrix33& s3);

// Black → red → yellow → white over [0, 1]; black below, white above. A NaN falls through
// every test into the last band (callers keep it out).
QuonMath::Vector3 heatRampColor(float t);

// Up to four directions w with wᵀAw = wᵀBw = 0 for symmetric A, B (count 0, 2 or 4; lengths and
// signs free). A failed QZ decomposition is reported on the console and gives count 0.
void solveGeneralizedEigen33(QuonMath::Vector3 directions[4], int32_t& count, const QuonMath::Matrix33& A,
                             const QuonMath::Matrix33& B);

// The sign of this classifies the degenerate direction r: the Jacobian determinant, in the plane
// normal to r, of the deviatoric part of the cross-section tensor. Independent of |r|.
double crossSectionDiscriminant(QuonMath::Vector3 r, const QuonMath::Matrix33& TX, const QuonMath::Matrix33& TY,
                                const QuonMath::Matrix33& TZ);
// The first coordinate axis not parallel to p (p non-zero).
QuonMath::Vector3 firstNonParallelAxis(QuonMath::Vector3 p);
// Cyan for g > 1e-13, else magenta.
QuonMath::Vector3 signColor(double g);
// Colour of a degenerate direction by its discriminant g and type value t.
QuonMath::Vector3 typeColor(double g, double t, bool detailed);
