#pragma once
// Roots of polynomials in one variable: Laguerre's method with deflation for complex
// coefficients, and closed forms for real cubics. The Jenkins–Traub finder is in JenkinsTraub.h.

#include "math/Vector3.h"

#include <complex>

namespace QuonMath {

// Moves x to a root of Σ a[i]·xⁱ (i = 0..m, ascending powers); its = the last iteration.
// After 80 iterations without convergence reports it and keeps the last iterate.
void laguer(const std::complex<double>* a, int m, std::complex<double>& x, int& its);

// All m roots of Σ a[i]·xⁱ (ascending powers), polished, sorted by ascending real part. A root
// whose imaginary part after polishing is below 1e-10 of its magnitude and whose real part alone
// passes laguer's root test gets imaginary part 0.
void zroots(const std::complex<double>* a, int m, std::complex<double>* roots);

// Real roots of a·x³ + b·x² + c·x + d in roots.x, .y, .z (count of them: smallest, largest,
// middle when there are three); the two roots of b·x² + c·x + d when |a| < 1e-6·|b|, the one of
// c·x + d when a = b = 0. Every root is polished on the polynomial solved.
void solveCubic(double a, double b, double c, double d, unsigned int& count, Vector3& roots);

// Real roots of x³ + a·x² + b·x + c, ascending, polished; returns 1 (only x0 written) or 3, with
// double and triple roots exactly equal.
int solveMonicCubic(double a, double b, double c, double& x0, double& x1, double& x2);

} // namespace QuonMath
