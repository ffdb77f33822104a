#pragma once
// A row-major 2×2 matrix of doubles.

#include <Eigen/Core>

namespace QuonMath {

struct Matrix22 {
    double m00 = 0.0, m01 = 0.0;
    double m10 = 0.0, m11 = 0.0;

    Matrix22() = default;
    Matrix22(double a00, double a01, double a10, double a11) : m00(a00), m01(a01), m10(a10), m11(a11) {}
    // Eigen stores columns first; the fields take Eigen's (row, column) entries.
    explicit Matrix22(const Eigen::Matrix2d& m) : m00(m(0, 0)), m01(m(0, 1)), m10(m(1, 0)), m11(m(1, 1)) {}

    Matrix22 operator*(const Matrix22& b) const
    {
        return {m00 * b.m00 + m01 * b.m10, m00 * b.m01 + m01 * b.m11,
                m10 * b.m00 + m11 * b.m10, m10 * b.m01 + m11 * b.m11};
    }
};

} // namespace QuonMath
