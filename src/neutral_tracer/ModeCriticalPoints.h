#pragma once
// The critical points of the tensor mode on the plane spanned by three traceless tensors.

#include "math/TensorForms.h"

#include <Eigen/Core>

#include <cstdint>
#include <vector>

struct ModeCriticalPoint {
    enum Kind : int32_t { Degenerate = 0, LocalMax = 1, LocalMin = 2, Saddle = 3 };

    // Weights of the three tensors (summing to 1).
    Eigen::Vector3d barycentric = Eigen::Vector3d::Zero();
    Eigen::Vector3d position = Eigen::Vector3d::Zero();
    // Entries (T11, T12, T13, T22, T23) of the weighted tensor.
    QuonMath::Vector5d tensor = QuonMath::Vector5d::Zero();
    double mode = 0.0;
    // Unit eigenvector of the middle eigenvalue.
    Eigen::Vector3d medium_eigenvector = Eigen::Vector3d::Zero();
    int32_t kind = Degenerate;
};

// Appends the critical points of mode on the plane of Σ bᵢTᵢ, Σ bᵢ = 1 (Tᵢ the columns of tensors,
// entries layout; positions column i belongs to Tᵢ): the degenerate points (|mode| = 1) first, then
// the other stationary points in root order. inside_only keeps points with every bᵢ ≥ 0 and, of
// the others, only local maxima of |mode|; tet only names the element in the messages. Deterministic:
// the random rotations are drawn from a generator the call seeds.
void find_critical_points(const Eigen::Matrix3d& positions, const Eigen::Matrix<double, 5, 3>& tensors,
                          std::vector<ModeCriticalPoint>& points, bool inside_only, int tet);
