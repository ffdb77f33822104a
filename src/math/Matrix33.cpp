#include "math/Matrix33.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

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

namespace {

// The six terms of the determinant's expansion: entries (as indices of m00…m22) and sign.
struct DeterminantTerm {
    int i, j, k;
    double sign;
};
constexpr DeterminantTerm determinantTerms[6] = {{0, 4, 8, 1}, {6, 4, 2, -1}, {3, 7, 2, 1},
                                                 {7, 0, 5, -1}, {1, 6, 5, 1}, {1, 3, 8, -1}};
// Entries of these magnitudes (or 0) multiply three at a time without overflow or underflow.
constexpr double plainProductLow = 0x1p-340;
constexpr double plainProductHigh = 0x1p340;

} // namespace

double Matrix33::determinant() const
{
    const double* entry = &m00;
    bool plain = true;
    for (int i = 0; i < 9 && plain; ++i) {
        const double a = std::fabs(entry[i]);
        plain = a == 0.0 || (a >= plainProductLow && a <= plainProductHigh);
    }
    if (plain) {
        double sum = 0.0;
        for (const DeterminantTerm& term : determinantTerms)
            sum += term.sign * entry[term.i] * entry[term.j] * entry[term.k];
        return sum;
    }
    // Each entry as mantissa·2^exponent: the products of three mantissas neither overflow nor
    // underflow, and the six terms are summed at the scale of the largest, so the result is
    // finite wherever the determinant is.
    double mantissa[9];
    int exponent[9];
    for (int i = 0; i < 9; ++i)
        mantissa[i] = std::frexp(entry[i], &exponent[i]);
    double product[6];
    int scale[6];
    int top = std::numeric_limits<int>::min();
    for (int t = 0; t < 6; ++t) {
        const DeterminantTerm& term = determinantTerms[t];
        product[t] = term.sign * mantissa[term.i] * mantissa[term.j] * mantissa[term.k];
        scale[t] = exponent[term.i] + exponent[term.j] + exponent[term.k];
        if (product[t] != 0.0)
            top = std::max(top, scale[t]);
    }
    if (top == std::numeric_limits<int>::min())
        return 0.0;
    double sum = 0.0;
    for (int t = 0; t < 6; ++t)
        sum += std::ldexp(product[t], scale[t] - top);
    return std::ldexp(sum, top);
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

namespace {

// Inside this range of the largest entry no sum or product of the eigen-solve overflows or
// loses digits to underflow; outside it the entries are first scaled by a power of two (exactly).
constexpr double unscaledLow = 0x1p-500;
constexpr double unscaledHigh = 0x1p500;

// The entries of a symmetric matrix that an eigen-solve reads.
struct SymmetricEntries {
    double a00, a01, a02, a11, a12, a22;

    Vector3 operator*(const Vector3& v) const
    {
        return {a00 * v.x + a01 * v.y + a02 * v.z, a01 * v.x + a11 * v.y + a12 * v.z,
                a02 * v.x + a12 * v.y + a22 * v.z};
    }
};

// The unit vector spanning the kernel of a symmetric matrix of rank 2: the longest cross
// product of two of its rows.
Vector3 kernelOfRankTwo(const SymmetricEntries& m)
{
    const Vector3 r0(m.a00, m.a01, m.a02), r1(m.a01, m.a11, m.a12), r2(m.a02, m.a12, m.a22);
    Vector3 best = Vector3::cross(r0, r1);
    double bestLength2 = Vector3::dot(best, best);
    for (const Vector3& c : {Vector3::cross(r0, r2), Vector3::cross(r1, r2)}) {
        const double length2 = Vector3::dot(c, c);
        if (length2 > bestLength2) {
            best = c;
            bestLength2 = length2;
        }
    }
    return best * (1.0 / std::sqrt(bestLength2));
}

// cos(acos(x) / 3) for x in [0, 1], the largest root of 4c³ − 3c = x, without the two calls:
// a cubic fit (within 4.1e-5 of the root, where the derivative 12c² − 3 is at least 6) and two
// Newton steps, after which only rounding is left.
double cosineOfThirdAngle(double x)
{
    double c = 0.8660663295331917 + x * (0.1653303502208454 + x * (-0.040691197422887695 + x * 0.00931968389748192));
    for (int step = 0; step < 2; ++step) {
        const double c2 = c * c;
        c -= ((4.0 * c2 - 3.0) * c - x) / (12.0 * c2 - 3.0);
    }
    return c;
}

// The unit eigenvector of the eigenvalue of a farthest from the other two (the zero vector for a
// multiple of the identity). Of the roots 2·√p·cos(φ + 2πk/3) of the characteristic polynomial
// λ³ − 3p·λ − det of the traceless part, that is the one of largest magnitude; its gap to the
// others is at least a third of the traceless part's norm, so its kernel is well conditioned.
Vector3 farthestEigenvector(const SymmetricEntries& a)
{
    // The traceless part at unit size, centred twice so that the mean's rounding leaves no trace.
    const double mean = (a.a00 + a.a11 + a.a22) / 3.0;
    SymmetricEntries s{a.a00 - mean, a.a01, a.a02, a.a11 - mean, a.a12, a.a22 - mean};
    double largest = 0.0;
    for (const double x : {s.a00, s.a01, s.a02, s.a11, s.a12, s.a22})
        if (!(std::fabs(x) <= largest)) // NaN propagates
            largest = std::fabs(x);
    if (largest == 0.0)
        return {0, 0, 0};
    const double inverse = 1.0 / largest;
    s = {s.a00 * inverse, s.a01 * inverse, s.a02 * inverse, s.a11 * inverse, s.a12 * inverse, s.a22 * inverse};
    const double residualMean = (s.a00 + s.a11 + s.a22) / 3.0;
    s.a00 -= residualMean;
    s.a11 -= residualMean;
    s.a22 -= residualMean;

    const double p = (s.a00 * s.a00 + s.a11 * s.a11 + s.a22 * s.a22 +
                      2.0 * (s.a01 * s.a01 + s.a02 * s.a02 + s.a12 * s.a12)) / 6.0;
    if (p == 0.0)
        return {0, 0, 0};
    const double det = s.a00 * (s.a11 * s.a22 - s.a12 * s.a12) - s.a01 * (s.a01 * s.a22 - s.a12 * s.a02) +
                       s.a02 * (s.a01 * s.a12 - s.a11 * s.a02);
    const double sqrtP = std::sqrt(p);
    const double cos3phi = std::min(std::fabs(det) / (2.0 * p * sqrtP), 1.0);
    const double farthest = std::copysign(2.0 * sqrtP * cosineOfThirdAngle(cos3phi), det);
    s.a00 -= farthest;
    s.a11 -= farthest;
    s.a22 -= farthest;
    return kernelOfRankTwo(s);
}

// A unit vector orthogonal to the unit vector v: v × the axis least aligned with v, so that an
// axis v gives an axis.
Vector3 orthogonalUnit(const Vector3& v)
{
    const double ax = std::fabs(v.x), ay = std::fabs(v.y), az = std::fabs(v.z);
    if (ax <= ay && ax <= az) {
        const double n = 1.0 / std::sqrt(v.y * v.y + v.z * v.z);
        return {0, v.z * n, -v.y * n};
    }
    if (ay <= az) {
        const double n = 1.0 / std::sqrt(v.x * v.x + v.z * v.z);
        return {-v.z * n, 0, v.x * n};
    }
    const double n = 1.0 / std::sqrt(v.x * v.x + v.y * v.y);
    return {v.y * n, -v.x * n, 0};
}

} // namespace

// The closed form loses half the digits where two eigenvalues meet, which is where this system
// lives. It is used here only for the eigenvalue farthest from the other two, whose eigenvector
// it gives to full accuracy; the remaining pair comes from one Jacobi rotation of the matrix
// restricted to the plane orthogonal to that eigenvector, which is accurate at any gap.
void Matrix33::symmetricEigen(Vector3& eigenvalues, Matrix33& eigenvectors) const
{
    SymmetricEntries a{m00, m01, m02, m11, m12, m22};
    double largest = 0.0;
    for (const double x : {a.a00, a.a01, a.a02, a.a11, a.a12, a.a22})
        largest = std::max(largest, std::fabs(x));
    int exponent = 0;
    if (largest != 0.0 && (largest < unscaledLow || largest > unscaledHigh)) {
        std::frexp(largest, &exponent);
        for (double* x : {&a.a00, &a.a01, &a.a02, &a.a11, &a.a12, &a.a22})
            *x = std::ldexp(*x, -exponent);
    }

    double values[3] = {a.a00, a.a11, a.a22};
    Vector3 vectors[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const Vector3 v = farthestEigenvector(a);
    // Zero for a multiple of the identity, whose diagonal is its answer.
    if (v.x != 0.0 || v.y != 0.0 || v.z != 0.0) {
        const Vector3 u = orthogonalUnit(v);
        const Vector3 w = Vector3::cross(v, u);
        // The matrix restricted to the plane (u, w), diagonalised by one Jacobi rotation.
        const Vector3 au = a * u, aw = a * w;
        const double b00 = Vector3::dot(u, au), b01 = Vector3::dot(u, aw), b11 = Vector3::dot(w, aw);
        double t = 0.0;
        if (b01 != 0.0) {
            const double tau = (b11 - b00) / (2.0 * b01);
            t = std::copysign(1.0, tau) / (std::fabs(tau) + std::sqrt(1.0 + tau * tau));
        }
        const double c = 1.0 / std::sqrt(1.0 + t * t), s = t * c;
        values[0] = Vector3::dot(v, a * v);
        values[1] = b00 - t * b01;
        values[2] = b11 + t * b01;
        vectors[0] = v;
        vectors[1] = c * u - s * w;
        vectors[2] = s * u + c * w;
    }

    const auto order = [&values, &vectors](int i, int j) {
        if (values[i] > values[j]) {
            std::swap(values[i], values[j]);
            std::swap(vectors[i], vectors[j]);
        }
    };
    order(0, 1);
    order(1, 2);
    order(0, 1);
    for (int j = 0; j < 3; ++j) {
        eigenvalues[j] = exponent != 0 ? std::ldexp(values[j], exponent) : values[j];
        eigenvectors.at(0, j) = vectors[j].x;
        eigenvectors.at(1, j) = vectors[j].y;
        eigenvectors.at(2, j) = vectors[j].z;
    }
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
