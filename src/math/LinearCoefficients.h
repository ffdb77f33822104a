#pragma once
// The twenty coefficients of a linear field of traceless symmetric tensors
// T(x, y, z) = T0 + x·TX + y·TY + z·TZ, stored as five components (M00, M01, M02, M11, M12;
// M22 = −(M00 + M11)) of four coefficients each (x, y, z, constant). The files and the basis
// arrays run the tensors in the order T0, TX, TY, TZ: basisColumn maps that order to columns.
// This is the only place that knows the flat layout.

#include "math/Matrix33.h"
#include "math/TensorForms.h"
#include "math/Vector3.h"

#include <Eigen/Core>

#include <array>
#include <cstddef>

namespace QuonMath {

struct LinearCoefficients {
    enum Column : int { X = 0, Y = 1, Z = 2, Constant = 3 };
    static constexpr int componentCount = 5;
    static constexpr int columnCount = 4;

    // 16-byte aligned: GCC 12's outer-loop vectorizer took the stores of a nested loop over this
    // array as aligned without knowing it, and they crashed when the array moved by 8 bytes.
    alignas(16) std::array<double, 20> values;

    // The column of the tensor at position j of the order T0, TX, TY, TZ (file rows, basis arrays).
    static constexpr int basisColumn(int j) { return (j + 3) % columnCount; }

    // The flat position of component i's coefficient in column k (controls indexed like the array).
    static constexpr int index(int component, int column) { return columnCount * component + column; }
    double& operator()(int component, int column) { return values[index(component, column)]; }
    double operator()(int component, int column) const { return values[index(component, column)]; }

    // The flat layout, for the panels' coefficient spins and whole-array copies.
    double& operator[](std::size_t n) { return values[n]; }
    double operator[](std::size_t n) const { return values[n]; }
    static constexpr std::size_t size() { return 20; }
    double* begin() { return values.data(); }
    double* end() { return values.data() + size(); }
    const double* begin() const { return values.data(); }
    const double* end() const { return values.data() + size(); }
    void fill(double v) { values.fill(v); }
    friend bool operator==(const LinearCoefficients& a, const LinearCoefficients& b) { return a.values == b.values; }
    friend bool operator!=(const LinearCoefficients& a, const LinearCoefficients& b) { return a.values != b.values; }

    // The five components (M00, M01, M02, M11, M12) of one column.
    std::array<double, 5> column(int k) const
    {
        std::array<double, 5> five;
        for (int i = 0; i < componentCount; ++i)
            five[i] = (*this)(i, k);
        return five;
    }
    void setColumn(int k, const std::array<double, 5>& five)
    {
        for (int i = 0; i < componentCount; ++i)
            (*this)(i, k) = five[i];
    }

    // The traceless tensor of one column, and writing one (its five free entries).
    Matrix33 tensor(int k) const { return tracelessFromFive(column(k).data()); }
    void setTensor(int k, const Matrix33& T) { setColumn(k, fiveComponents(T)); }
    Matrix33 T0() const { return tensor(Constant); }
    Matrix33 TX() const { return tensor(X); }
    Matrix33 TY() const { return tensor(Y); }
    Matrix33 TZ() const { return tensor(Z); }

    // Component i's gradient (its x, y, z coefficients).
    Vector3 gradient(int i) const { return {(*this)(i, X), (*this)(i, Y), (*this)(i, Z)}; }

    // T(p) with the constant term scaled by constantScale.
    Matrix33 at(const Vector3& p, double constantScale = 1.0) const
    {
        double five[5];
        for (int i = 0; i < componentCount; ++i)
            five[i] = (*this)(i, X) * p.x + (*this)(i, Y) * p.y + (*this)(i, Z) * p.z + (*this)(i, Constant) * constantScale;
        return tracelessFromFive(five);
    }

    // As a 5×4 matrix: row i component i, column k as above.
    Eigen::Matrix<double, 5, 4> matrix() const
    {
        Eigen::Matrix<double, 5, 4> A;
        for (int i = 0; i < componentCount; ++i)
            for (int k = 0; k < columnCount; ++k)
                A(i, k) = (*this)(i, k);
        return A;
    }
    void setMatrix(const Eigen::Matrix<double, 5, 4>& A)
    {
        for (int i = 0; i < componentCount; ++i)
            for (int k = 0; k < columnCount; ++k)
                (*this)(i, k) = A(i, k);
    }
};

} // namespace QuonMath
