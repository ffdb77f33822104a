#pragma once
// Two routines on the two-dimensional complement of a three-dimensional span of traceless tensors:
// the common zeros of two conics, and whether the eigen-frame comes back to itself after half a turn
// around the complement.

#include <Eigen/Core>

#include <array>

using ComplexPoints4 = std::array<Eigen::Vector3cd, 4>;

// The four common zeros of xᵀA x and xᵀB x (A, B symmetric and traceless) as complex multiples of
// points of the two lines of the singular member of the pencil: points 0 and 1 on the first line,
// 2 and 3 on the second. Real zeros have imaginary parts exactly 0; a line that misses the other
// conic gives a complex multiple of a conjugate pair. A decomposition that does not converge (for
// example with a not-a-number entry) is reported on standard error and gives false, with no points.
bool qz_pencil_eigen(const Eigen::Matrix3d& A, const Eigen::Matrix3d& B, ComplexPoints4& points);

// Follows the branch frame of the complement of the three tensors (columns: entries T11, T12, T13,
// T22, T23) through half a turn: 2 when the frame comes back with its two vectors in place, 1 when
// they come back exchanged or the two pairings are equally close (in single precision).
int sample_frame_half_turn(Eigen::Matrix<double, 5, 3> tensors);
