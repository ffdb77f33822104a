#pragma once
// The checked function inside one tetrahedron of the field: the tensor at barycentric weights, the
// value whose zero set the surface is, and its spatial gradient.

#include "support/SurfaceChecker.h"

#include <Eigen/Core>

namespace surface_check {

class TetFunction {
public:
    TetFunction(const FieldMesh& field, const SurfaceFunction& function, int t);

    Eigen::Matrix3d tensor(const std::array<double, 4>& b) const;
    // mode − level, det / scale³, or value − level; a zero tensor has mode 0.
    double value(const std::array<double, 4>& b) const;
    // The spatial gradient of value().
    Vector3 gradient(const std::array<double, 4>& b) const;
    // The largest Frobenius norm of the four vertex tensors (at least the smallest positive double).
    double scale() const { return scale_; }
    // The largest difference of the four vertex values (VertexValues only; 1 when they are equal).
    double valueRange() const { return valueRange_; }
    double diameter() const { return diameter_; }
    Vector3 position(const std::array<double, 4>& b) const;

private:
    SurfaceFunction function_;
    std::array<Eigen::Matrix3d, 4> tensors_;
    std::array<double, 4> values_{};
    std::array<Vector3, 4> corners_;
    // Gradients of the four barycentric weights.
    std::array<Vector3, 4> weightGradients_;
    double scale_ = 0.0;
    double valueRange_ = 1.0;
    double diameter_ = 0.0;
};

// 3√6·det T / |T|³, and 0 for the zero tensor.
double tensorMode(const Eigen::Matrix3d& T);

} // namespace surface_check
