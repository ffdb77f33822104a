#pragma once
// The small operations on mode values, weights, tensors and in-plane frames that the mode-surface
// passes share.

#include "math/TensorForms.h"
#include "math/Vector3.h"

#include <Eigen/Core>

// asin(√3·tan(asin(m)/3)): the rotation angle of a mode value, odd in m, ±π/2 at m = ±1.
double mode_angle(double m);

// The eigenvalues of the unit-norm traceless tensor of mode m, descending.
Eigen::Vector3d unit_mode_eigenvalues(double m);

// 3·√6·det(T)/‖T‖³ (Frobenius); not a number for T = 0.
double mode_of_tensor(const Eigen::Matrix3d& T);

// The derivative of mode_of_tensor with respect to the entries of a non-zero symmetric T.
Eigen::Matrix3d mode_derivative(const Eigen::Matrix3d& T);

// A tetrahedron's size: the longest edge from its first corner (rows: corners).
double longest_corner_edge(const Eigen::Matrix<double, 4, 3>& P);

// The adjugate (transposed cofactor matrix).
Eigen::Matrix3d adjugate(const Eigen::Matrix3d& T);

// The weights times the reciprocal of their sum; the sum is not tested.
Eigen::Vector2d normalize_weights2(double a, double b);
Eigen::Vector3d normalize_weights3(double a, double b, double c);

// The unit middle eigenvector of the tensor of t, its sign chosen by N and μ.
QuonMath::Vector3 oriented_medium_eigenvector(const QuonMath::Vector5d& t, double mu, const Eigen::Matrix3d& N);

// The test behind oriented_medium_eigenvector: positive when the middle column of the eigenvectors
// (ascending eigenvalues) has the sign that N selects for mode value mu; angle is mode_angle(mu).
double medium_orientation_value(const Eigen::Matrix3d& vectors, const Eigen::Vector3d& values, double mu, double angle,
                                const Eigen::Matrix3d& N);

// The plane perpendicular to a direction: unit u = d × h and w = d × u with the auxiliary axis
// h = (1, 0, 0), or (0, 1, 0) when |d.x| > 0.9 (a zero axis stays zero).
struct PlaneFrame {
    Eigen::Vector3d u;
    Eigen::Vector3d w;
};
PlaneFrame plane_frame(const Eigen::Vector3d& d);

// N restricted to the plane perpendicular to d, in the frame (u, w) of plane_frame.
struct PlaneRestriction {
    Eigen::Matrix2d M;
    Eigen::Vector3d u;
    Eigen::Vector3d w;
};
PlaneRestriction plane_restriction(const Eigen::Vector3d& d, const Eigen::Matrix3d& N);

// The unit-norm tensor of mode m, orthogonal to the normal tensor N, whose middle eigenvector is d:
// built from an eigenvector of the restriction of N to the plane perpendicular to d, rotated by
// angle; that of the larger eigenvalue on a sheet, that of the double eigenvalue on the complex
// boundary. real: whether the rotated restriction has real eigenvalues (d has a real point).
Eigen::Matrix3d mode_direction_tensor(const Eigen::Matrix3d& N, const Eigen::Vector3d& d, double m, double angle,
                                      bool boundary, bool* real = nullptr);

// [[cos a, −sin a], [sin a, cos a]].
Eigen::Matrix2d rotation2(double a);

// The direction grid of a tetrahedron in the frame of its normal tensor (eigenvalues l ascending):
// the unit point at ring angle θ and angle φ, (r·cos φ, sin θ·sin φ, cos θ) normalised with
// r = √(q·cos²θ + 1) and q = (l1 − l0)/(l2 − l1) − 1, so that the rings' ends at φ = 0 and π of the
// first and last ring are the mode-zero directions ±n+ and ±n−.
double direction_grid_stretch(const Eigen::Vector3d& l);
Eigen::Vector3d direction_grid_point(double q, double theta, double phi);

// d scaled to unit length when its squared length is positive.
Eigen::Vector3d unit_or_zero(const Eigen::Vector3d& d);

inline Eigen::Vector3d toEigen(const QuonMath::Vector3& v)
{
    return {v.x, v.y, v.z};
}
inline QuonMath::Vector3 fromEigen(const Eigen::Vector3d& v)
{
    return {v.x(), v.y(), v.z()};
}
