/*
 * Evaluates, per tetrahedron, the function whose zero set a checked surface should be. TetFunction
 * copies one tet's corners, tensors and values, then interpolates them linearly in barycentric
 * weights. value() picks the mode, the scaled determinant or the vertex values by the function's
 * condition. gradient() chains each weight's derivative through the weights' constant spatial
 * gradients.
 */
#include "support/SurfaceCheckField.h"

#include <Eigen/LU>

#include <algorithm>
#include <cmath>
#include <limits>

namespace surface_check {

namespace {

// Five numbers make a symmetric trace-free matrix: t = (1,0,0,2,0) gives diag(1,2,−3).
Eigen::Matrix3d matrixOf(const Vector5d& t)
{
    Eigen::Matrix3d T;
    T << t(0), t(1), t(2), t(1), t(3), t(4), t(2), t(4), -(t(0) + t(3));
    return T;
}

// The cofactor matrix: the derivative of the determinant.
Eigen::Matrix3d cofactors(const Eigen::Matrix3d& T)
{
    Eigen::Matrix3d C;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            const int i1 = (i + 1) % 3, i2 = (i + 2) % 3, j1 = (j + 1) % 3, j2 = (j + 2) % 3;
            // Cyclic indices give signed cofactors with no sign term: C(0,0) = T11·T22 − T12·T21.
            C(i, j) = T(i1, j1) * T(i2, j2) - T(i1, j2) * T(i2, j1);
        }
    return C;
}

// For trace-free tensors this bounds the mode to −1..1: diag(1,1,−2) has norm √6 and det −2, so
// mode = 3√6·(−2)/(6√6) = −1.
const double modeFactor = 3.0 * std::sqrt(6.0);

} // namespace

double tensorMode(const Eigen::Matrix3d& T)
{
    const double n = T.norm();
    return n > 0.0 ? modeFactor * T.determinant() / (n * n * n) : 0.0;
}

TetFunction::TetFunction(const FieldMesh& field, const SurfaceFunction& function, int t) : function_(function)
{
    const std::array<int, 4>& v = field.tets[t];
    for (int k = 0; k < 4; ++k) {
        corners_[k] = field.positions[v[k]];
        // With no tensors or values, zeros stand in, so those conditions evaluate to 0.
        tensors_[k] = field.tensors.empty() ? Eigen::Matrix3d::Zero() : matrixOf(field.tensors[v[k]]);
        values_[k] = field.values.empty() ? 0.0 : field.values[v[k]];
        scale_ = std::max(scale_, tensors_[k].norm());
    }
    // With all tensors zero this keeps det / scale³ from dividing by zero.
    scale_ = std::max(scale_, std::numeric_limits<double>::min());
    const auto [lo, hi] = std::minmax_element(values_.begin(), values_.end());
    // Equal values keep valueRange_ at 1.
    if (*hi > *lo)
        valueRange_ = *hi - *lo;
    for (int a = 0; a < 4; ++a)
        for (int b = a + 1; b < 4; ++b)
            diameter_ = std::max(diameter_, (corners_[a] - corners_[b]).length());
    Eigen::Matrix3d edges;
    for (int k = 0; k < 3; ++k)
        edges.row(k) << corners_[k + 1].x - corners_[0].x, corners_[k + 1].y - corners_[0].y,
            corners_[k + 1].z - corners_[0].z;
    // Rows of the inverse transpose's columns: ∇λ_k for k = 1..3; ∇λ_0 makes them sum to zero.
    const Eigen::Matrix3d inverse = edges.inverse();
    Vector3 sum(0, 0, 0);
    for (int k = 0; k < 3; ++k) {
        weightGradients_[k + 1] = Vector3(inverse(0, k), inverse(1, k), inverse(2, k));
        sum += weightGradients_[k + 1];
    }
    weightGradients_[0] = -sum;
}

Eigen::Matrix3d TetFunction::tensor(const std::array<double, 4>& b) const
{
    return b[0] * tensors_[0] + b[1] * tensors_[1] + b[2] * tensors_[2] + b[3] * tensors_[3];
}

Vector3 TetFunction::position(const std::array<double, 4>& b) const
{
    return corners_[0] * b[0] + corners_[1] * b[1] + corners_[2] * b[2] + corners_[3] * b[3];
}

double TetFunction::value(const std::array<double, 4>& b) const
{
    switch (function_.condition) {
    case Condition::Mode: return tensorMode(tensor(b)) - function_.level;
    // Dividing by scale³ makes the determinant independent of the tensors' size.
    case Condition::Neutral: return tensor(b).determinant() / (scale_ * scale_ * scale_);
    case Condition::VertexValues: break;
    }
    return b[0] * values_[0] + b[1] * values_[1] + b[2] * values_[2] + b[3] * values_[3] - function_.level;
}

Vector3 TetFunction::gradient(const std::array<double, 4>& b) const
{
    // g[k]: the derivative of the value along the weight of vertex k.
    std::array<double, 4> g{};
    if (function_.condition == Condition::VertexValues) {
        // The value is linear in the weights, so its derivative along weight k is vertex k's
        // value.
        g = values_;
    } else {
        const Eigen::Matrix3d T = tensor(b);
        const Eigen::Matrix3d C = cofactors(T);
        const double n = T.norm();
        for (int k = 0; k < 4; ++k) {
            // The derivative of det along weight k is the sum of the cofactors times tensor k,
            // element by element.
            const double ddet = (C.array() * tensors_[k].array()).sum();
            if (function_.condition == Condition::Neutral)
                g[k] = ddet / (scale_ * scale_ * scale_);
            else if (n > 0.0)
                g[k] = modeFactor * (ddet - 3.0 * T.determinant() * (T.array() * tensors_[k].array()).sum() / (n * n)) /
                       (n * n * n);
        }
    }
    Vector3 gradient(0, 0, 0);
    // Chain rule: the spatial gradient is Σ g[k]·∇λ_k.
    for (int k = 0; k < 4; ++k)
        gradient += weightGradients_[k] * g[k];
    return gradient;
}

} // namespace surface_check
