#pragma once
// The equations of degenerate tensors (two equal eigenvalues): the seven cubic functions that all
// vanish there, their derivatives, the discriminant of the characteristic polynomial with its
// Hessian, and the damped Gauss–Newton solver that moves a point within a plane onto the
// degenerate set. Components of a symmetric matrix run (M00, M01, M02, M11, M12, M22); each
// off-diagonal component is one variable.

#include "math/Matrix33.h"
#include "math/Vector2.h"

#include <array>

constexpr int degeneracyFunctionCount = 7;
constexpr int symmetricComponentCount = 6;

using DegeneracyValues = std::array<double, degeneracyFunctionCount>;
using DegeneracyJacobian = std::array<std::array<double, symmetricComponentCount>, degeneracyFunctionCount>;
using DiscriminantHessian = std::array<std::array<double, symmetricComponentCount>, symmetricComponentCount>;

// M minus a third of its trace on the diagonal. Degeneracy depends only on this part, and the
// equations written in five components assume it (M22 = −M00 − M11).
QuonMath::Matrix33 deviator(const QuonMath::Matrix33& M);

// (M00, M01, M02, M11, M12, M22) of the upper triangle.
std::array<double, symmetricComponentCount> symmetricComponents(const QuonMath::Matrix33& M);

DegeneracyValues degeneracyFunctions(const QuonMath::Matrix33& M);
// F_i alone, of the components (M00, M01, M02, M11, M12, M22).
double degeneracyFunction(int i, const std::array<double, symmetricComponentCount>& components);
// J[i][k] = ∂F_i/∂(component k).
DegeneracyJacobian degeneracyJacobian(const QuonMath::Matrix33& M);

// −4p³ − 27d² of the traceless tensor given by T00, T01, T02, T11, T12 (T22 = −T00 − T11):
// non-negative, zero exactly where two eigenvalues are equal.
double tracelessDiscriminant(const QuonMath::Matrix33& T);
// ∂²Δ/∂c_k∂c_l of the full discriminant 18·I1·I2·I3 − 4·I1³·I3 + I1²·I2² − 4·I2³ − 27·I3².
DiscriminantHessian discriminantHessian(const QuonMath::Matrix33& M);

// The Gauss–Newton step of the seven functions at T for the two directions Cu, Cv; false (step
// untouched) when the normal matrix is singular.
bool gaussNewtonStep(const QuonMath::Matrix33& T, const QuonMath::Matrix33& Cu, const QuonMath::Matrix33& Cv,
                     QuonMath::Vector2& step);

// Moves (s, t) until C0 + s·Cu + t·Cv is degenerate, steps at most maxStep long. 0 on success
// ((s, t) written); 1 when the iteration stalled or ended above the tolerance ((s, t) unchanged).
int gaussNewtonDegenerate(const QuonMath::Matrix33& C0, const QuonMath::Matrix33& Cu, const QuonMath::Matrix33& Cv,
                          double& s, double& t, double tolerance, double maxStep);

// Polynomial g (0..6) of the seven cubics in the traceless components a = T00, b = T01,
// c = T02, d = T11, e = T12 that all vanish exactly at degenerate tensors.
double degeneracyPolynomial(int g, const QuonMath::Matrix33& T);
