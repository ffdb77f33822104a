#pragma once
// A row-major 3×3 matrix of doubles; throughout the system it holds symmetric tensors.

#include "math/Vector3.h"

namespace QuonMath {

struct Matrix33 {
    double m00 = 0.0, m01 = 0.0, m02 = 0.0;
    double m10 = 0.0, m11 = 0.0, m12 = 0.0;
    double m20 = 0.0, m21 = 0.0, m22 = 0.0;

    Matrix33() = default;
    Matrix33(double a00, double a01, double a02, double a10, double a11, double a12, double a20,
             double a21, double a22)
        : m00(a00), m01(a01), m02(a02), m10(a10), m11(a11), m12(a12), m20(a20), m21(a21), m22(a22)
    {
    }
    explicit Matrix33(double v) : m00(v), m01(v), m02(v), m10(v), m11(v), m12(v), m20(v), m21(v), m22(v) {}

    static Matrix33 identity() { return {1, 0, 0, 0, 1, 0, 0, 0, 1}; }
    static Matrix33 diagonal(double a, double b, double c) { return {a, 0, 0, 0, b, 0, 0, 0, c}; }

    // Entry (row, column), 0-based.
    double& at(int r, int c) { return (&m00)[3 * r + c]; }
    double at(int r, int c) const { return (&m00)[3 * r + c]; }

    // this = this · m
    Matrix33& operator*=(const Matrix33& m);
    // this = m · this
    void preMultiply(const Matrix33& m);
    Matrix33 operator*(const Matrix33& m) const
    {
        Matrix33 r(*this);
        r *= m;
        return r;
    }
    Matrix33 operator+(const Matrix33& b) const;
    Matrix33 operator-(const Matrix33& b) const;
    Matrix33 operator*(double s) const;
    Vector3 operator*(const Vector3& v) const
    {
        return {m00 * v.x + m01 * v.y + m02 * v.z, m10 * v.x + m11 * v.y + m12 * v.z,
                m20 * v.x + m21 * v.y + m22 * v.z};
    }
    Matrix33 transpose() const { return {m00, m10, m20, m01, m11, m21, m02, m12, m22}; }

    // The six-term expansion, with every product formed from scaled entries so that it is
    // finite wherever the determinant is.
    double determinant() const;
    // Adjugate over determinant; the identity when the determinant is exactly 0 (no tolerance).
    Matrix33 inverse() const;
    double frobeniusNorm() const;

    // Self-adjoint solve: eigenvalues ascending, unit eigenvector j in column j, accurate to a
    // few ulps of the norm also at repeated eigenvalues. Only the upper triangle takes part.
    void symmetricEigen(Vector3& eigenvalues, Matrix33& eigenvectors) const;
    // Descending λ0 ≥ λ1 ≥ λ2 with matching unit eigenvectors.
    void getEigenSystem(double& l0, double& l1, double& l2, Vector3& e0, Vector3& e1, Vector3& e2) const;
    // The same as getEigenSystem, largest first.
    void getEigen(Vector3& eigenvalues, Vector3 eigenvectors[3]) const;
};

} // namespace QuonMath
