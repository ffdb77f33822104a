#pragma once
// The eigen-frame of a tensor moving along a circle of the complement of a span of traceless
// tensors, kept continuous from one sample to the next.

#include "math/TensorForms.h"

#include <Eigen/Core>
#include <Eigen/Geometry>

#include <utility>

// The traceless tensor dual to the five numbers x: diagonal (2x0 − x3, 2x3 − x0, −x0 − x3)/3,
// off-diagonals x1/2, x2/2, x4/2; its Frobenius product with a tensor of entries t is x · t.
Eigen::Matrix3d dual_tensor_matrix(const QuonMath::Vector5d& x);

// The two branch directions R·(a, 0, ±b) of the tensor dual to cos φ·p + sin φ·p′ (p, p′ the columns
// of N), where R is its right-handed eigen-frame (ascending eigenvalues μ0 ≤ μ1 ≤ μ2) turned by the
// half-turn about an axis, or none, that brings it closest to the running quaternion, which
// becomes R; a = √((μ1 − μ0)/(μ2 − μ0)), b = √((μ2 − μ1)/(μ2 − μ0)). The running quaternion
// starts as the identity.
std::pair<Eigen::Vector3d, Eigen::Vector3d> eval_rotated_eigenframe(const Eigen::Matrix<double, 5, 2>& N, double phi,
                                                                    Eigen::Quaterniond& running);
