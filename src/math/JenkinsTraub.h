#pragma once
// All zeros of a real polynomial by the Jenkins–Traub three-stage method (ACM TOMS 493, RPOLY).

namespace QuonMath {

// Highest degree rpoly accepts.
constexpr int rpolyMaxDegree = 100;

// op: degree + 1 coefficients, leading first. On return degree is the number of zeros found
// (−1 when the degree exceeds rpolyMaxDegree, 0 when op[0] is 0) and zeror/zeroi (degree
// entries each) hold their real and imaginary parts. Its three messages go to standard output.
void rpoly(const double* op, int& degree, double* zeror, double* zeroi);

// Zeros of a·z² + b1·z + c without overflow: the small one (sr, si) and the large one (lr, li);
// complex zeros come as a conjugate pair.
void rpolyQuadratic(double a, double b1, double c, double& sr, double& si, double& lr, double& li);

} // namespace QuonMath
