#include "math/Matrix33.h"

#include <Eigen/Eigenvalues>

namespace QuonMath {

Matrix33& Matrix33::operator*=(const Matrix33& m)
{
    Matrix33 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.at(i, j) = at(i, 0) * m.at(0, j) + at(i, 1) * m.at(1, j) + at(i, 2) * m.at(2, j);
    return *this = r;
}

void Matrix33::preMultiply(const Matrix33& m)
{
    *this = m * *this;
}

Matrix33 Matrix33::operator+(const Matrix33& b) const
{
    Matrix33 r;
    for (int i = 0; i < 9; ++i)
        (&r.m00)[i] = (&m00)[i] + (&b.m00)[i];
    return r;
}

Matrix33 Matrix33::operator-(const Matrix33& b) const
{
    Matrix33 r;
    for (int i = 0; i < 9; ++i)
        (&r.m00)[i] = (&m00)[i] - (&b.m00)[i];
    return r;
}

Matrix33 Matrix33::operator*(double s) const
{
    Matrix33 r;
    for (int i = 0; i < 9; ++i)
        (&r.m00)[i] = (&m00)[i] * s;
    return r;
}

Matrix33 Matrix33::inverse() const
{
    const double det = determinant();
    if (det == 0.0)
        return identity();
    // Entry (i, j) is the cofactor of (j, i) over the determinant. Dividing each entry, rather
    // than multiplying by 1/det, keeps the inverse finite when the determinant is subnormal.
    Matrix33 r(m11 * m22 - m12 * m21, m02 * m21 - m01 * m22, m01 * m12 - m02 * m11,
               m12 * m20 - m10 * m22, m00 * m22 - m02 * m20, m02 * m10 - m00 * m12,
               m10 * m21 - m11 * m20, m01 * m20 - m00 * m21, m00 * m11 - m01 * m10);
    for (int i = 0; i < 9; ++i)
        (&r.m00)[i] /= det;
    return r;
}

double Matrix33::frobeniusNorm() const
{
    double s = 0.0;
    for (int i = 0; i < 9; ++i)
        s += (&m00)[i] * (&m00)[i];
    return std::sqrt(s);
}

void Matrix33::symmetricEigen(Vector3& eigenvalues, Matrix33& eigenvectors) const
{
    // Copied without transposing: Eigen sees the transpose, which for a symmetric tensor is
    // the same matrix; the solver reads only one triangle.
    Eigen::Matrix3d a;
    for (int i = 0; i < 9; ++i)
        a.data()[i] = (&m00)[i];
    Eigen::SelfAdjointEigenSolver<Eigen::Matrix3d> solver;
    solver.computeDirect(a, Eigen::ComputeEigenvectors);
    const Eigen::Vector3d& values = solver.eigenvalues();
    const Eigen::Matrix3d& vectors = solver.eigenvectors();
    eigenvalues = {values(0), values(1), values(2)};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            eigenvectors.at(r, c) = vectors(r, c);
}

void Matrix33::getEigenSystem(double& l0, double& l1, double& l2, Vector3& e0, Vector3& e1,
                              Vector3& e2) const
{
    Vector3 values;
    Matrix33 vectors;
    symmetricEigen(values, vectors);
    const auto column = [&vectors](int c) { return Vector3(vectors.at(0, c), vectors.at(1, c), vectors.at(2, c)); };
    l0 = values.z;
    l1 = values.y;
    l2 = values.x;
    e0 = column(2);
    e1 = column(1);
    e2 = column(0);
}

void Matrix33::getEigen(Vector3& eigenvalues, Vector3 eigenvectors[3]) const
{
    getEigenSystem(eigenvalues.x, eigenvalues.y, eigenvalues.z, eigenvectors[0], eigenvectors[1],
                   eigenvectors[2]);
}

} // namespace QuonMath
