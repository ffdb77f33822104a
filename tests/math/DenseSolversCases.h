#pragma once
// What the dense decompositions' tests share: equality to the bit, and structured 5×C matrices
// (entries from {0, ±0.5, ±1}, dependent columns, zero) beside random ones. The tests are one
// unit per decomposition, each alone, and the QR's and the SVD's one more for their 5×4 size:
// Eigen's own decompositions, their reference, take most of a minute to compile.

#include <Eigen/Core>

#include <cstring>
#include <random>
#include <type_traits>
#include <vector>

// Equal to the bit, NaN included (a singular solve gives NaN on both sides).
template <class A, class B>
bool sameBits(const Eigen::MatrixBase<A>& a, const Eigen::MatrixBase<B>& b)
{
    static_assert(std::is_same_v<typename A::Scalar, typename B::Scalar>);
    const typename A::PlainObject x = a;
    const typename B::PlainObject y = b;
    return x.rows() == y.rows() && x.cols() == y.cols() &&
           std::memcmp(x.data(), y.data(), sizeof(typename A::Scalar) * x.size()) == 0;
}

// Structured 5×C matrices (dependent columns among them) and random ones.
template <int C>
std::vector<Eigen::Matrix<double, 5, C>> fiveRowMatrices()
{
    using M = Eigen::Matrix<double, 5, C>;
    std::vector<M> out;
    out.push_back(M::Zero());
    M structured;
    const double entries[5] = {0.0, 0.5, -1.0, 1.0, -0.5};
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < C; ++c)
            structured(r, c) = entries[(r + 2 * c) % 5];
    out.push_back(structured);
    M dependent = structured;
    dependent.col(C - 1) = dependent.col(0) - 0.5 * dependent.col(1);
    out.push_back(dependent);
    std::mt19937 generator(67);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    for (int k = 0; k < 20; ++k)
        out.push_back(M::NullaryExpr([&] { return value(generator); }));
    return out;
}

