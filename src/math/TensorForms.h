#pragma once
// The five-number forms of a traceless symmetric tensor T (t22 = −(t00 + t11)):
//   entries                     (t00, t01, t02, t11, t12)
//   orthonormal coordinates     (√6/2·t00, √2·t01, √2·t02, √2·(t11 + t00/2), √2·t12),
//                               whose length is the Frobenius norm of T
//   quadratic-form coefficients (t00 − t22, 2·t01, 2·t02, t11 − t22, 2·t12)
// and the ordering of three eigenvalues used by the eigen-analysis record.

#include "math/Matrix33.h"
#include "math/Preconditions.h"

#include <Eigen/Core>

#include <array>
#include <cmath>
#include <cstdint>

namespace QuonMath {

using Vector5d = Eigen::Matrix<double, 5, 1>;

// The indices 0, 1, 2 by descending value; equal values keep the lower index first.
std::array<int32_t, 3> sortIndicesDescending3(double v0, double v1, double v2);

// The entries (t00, t01, t02, t11, t12) of a traceless symmetric tensor, and the tensor of five
// entries (t22 = −(t00 + t11)): the one conversion between the two.
inline std::array<double, 5> fiveComponents(const Matrix33& T)
{
    return {T.m00, T.m01, T.m02, T.m11, T.m12};
}
inline Matrix33 tracelessFromFive(const double* five)
{
    return {five[0], five[1], five[2], five[1], five[3], five[4], five[2], five[4], -(five[0] + five[3])};
}

// The traceless tensor whose quadratic-form coefficients are (a, b, c, d, e).
Matrix33 tracelessTensorFrom5(double a, double b, double c, double d, double e);

// The conversions below take any five-element Eigen expression: a vector, a block of a larger
// matrix, a complex vector or a matrix–vector product. The argument is evaluated once first, so
// products are not recomputed per component.
template <class Derived>
using Vector5Of = Eigen::Matrix<typename Derived::Scalar, 5, 1>;

namespace detail {
template <class Derived>
Vector5Of<Derived> evaluateFive(const Eigen::MatrixBase<Derived>& v)
{
    static_assert(Derived::SizeAtCompileTime == 5 || Derived::SizeAtCompileTime == Eigen::Dynamic,
                  "a five-component tensor form needs five elements");
    QUON_PRECONDITION(v.size() == 5);
    return v;
}
} // namespace detail

// Entries → orthonormal coordinates.
template <class Derived>
Vector5Of<Derived> tensor5_to_orthonormal(const Eigen::MatrixBase<Derived>& entries)
{
    const Vector5Of<Derived> t = detail::evaluateFive(entries);
    const double halfSqrt6 = std::sqrt(6.0) / 2.0;
    const double sqrt2 = std::sqrt(2.0);
    Vector5Of<Derived> y;
    y << halfSqrt6 * t(0), sqrt2 * t(1), sqrt2 * t(2), sqrt2 * (t(3) + t(0) / 2.0), sqrt2 * t(4);
    return y;
}

// Orthonormal coordinates → entries.
template <class Derived>
Vector5Of<Derived> orthonormal_to_tensor5(const Eigen::MatrixBase<Derived>& coordinates)
{
    const Vector5Of<Derived> y = detail::evaluateFive(coordinates);
    const double twoOverSqrt6 = 2.0 * std::sqrt(1.0 / 6.0);
    const double sqrt2 = std::sqrt(2.0);
    const typename Derived::Scalar t00 = twoOverSqrt6 * y(0);
    Vector5Of<Derived> t;
    t << t00, y(1) / sqrt2, y(2) / sqrt2, y(3) / sqrt2 - t00 / 2.0, y(4) / sqrt2;
    return t;
}

// Entries → the full symmetric 3×3 matrix.
template <class Derived>
Eigen::Matrix<typename Derived::Scalar, 3, 3> tensor5_to_matrix(const Eigen::MatrixBase<Derived>& entries)
{
    const Vector5Of<Derived> t = detail::evaluateFive(entries);
    Eigen::Matrix<typename Derived::Scalar, 3, 3> m;
    m << t(0), t(1), t(2), t(1), t(3), t(4), t(2), t(4), -t(0) - t(3);
    return m;
}

} // namespace QuonMath
