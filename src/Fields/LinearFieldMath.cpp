/*
 * Implements the numerical helpers the linear-field code calls; they share no state and each
 * result comes only from its arguments. Field values at tetrahedron corners are one product of the
 * coefficient matrix with corners in homogeneous form. Five-component bases are built by
 * Gram–Schmidt and completed with standard axes. The common null directions of two quadratic forms
 * come from one singular member of their pencil, found by QZ, whose zero planes are cut with the
 * first form's cone. The constant-column rotation takes the complement of the spatial columns from
 * a Householder Q.
 */
#include "Fields/LinearFieldMath.h"

#include "gui/console/ConsoleLog.h"
#include "math/DenseSolvers.h"
#include "math/MatrixNM.h"
#include "math/TensorForms.h"

#include <Eigen/LU>

#include <algorithm>
#include <cmath>

using QuonMath::Matrix33;
using QuonMath::MatrixNM;
using QuonMath::Vector3;
using QuonMath::VectorN;

namespace {

// One threshold for rest norms, the Gram determinant, mode norms and the sign tests of the
// colours.
constexpr double zeroTolerance = 1e-13;
constexpr int fiveComponents = 5;

Eigen::Matrix3d toEigen(const Matrix33& m)
{
    Eigen::Matrix3d e;
    e << m.m00, m.m01, m.m02, m.m10, m.m11, m.m12, m.m20, m.m21, m.m22;
    return e;
}

// v minus its components along the orthonormal vectors of basis.
VectorN orthogonalRest(const VectorN& v, const std::vector<VectorN>& basis)
{
    VectorN r = v;
    for (const VectorN& e : basis)
        r = r - e * VectorN::dot(e, v);
    return r;
}

VectorN unit(const VectorN& v)
{
    return v * (1.0 / v.norm());
}

// e1, e2, e3, … from independent vectors by Gram–Schmidt.
std::vector<VectorN> orthonormalize(const std::vector<VectorN>& vectors)
{
    std::vector<VectorN> basis;
    for (const VectorN& v : vectors)
        basis.push_back(unit(orthogonalRest(v, basis)));
    return basis;
}

// Appends the first standard basis vectors E_i (i ≥ first) whose rest against basis is longer than
// the tolerance, until basis has `size` vectors; returns the index after the last one taken.
int completeWithAxes(std::vector<VectorN>& basis, int first, size_t size)
{
    // i is one past the last axis examined, so a later call can go on from there: with three
    // vectors and first 0, E0 is taken, the size reaches 4, i becomes 1 and 1 is returned.
    int i = first;
    for (; i < fiveComponents && basis.size() < size; ++i) {
        VectorN axis(fiveComponents);
        axis[i] = 1.0;
        const VectorN r = orthogonalRest(axis, basis);
        if (r.norm() > zeroTolerance)
            basis.push_back(unit(r));
    }
    return i;
}

// The five entries (m00, m01, m02, m11, m12) of a tensor.
Eigen::Matrix<double, 5, 1> fiveEntries(const Matrix33& m)
{
    const std::array<double, 5> t = QuonMath::fiveComponents(m);
    return Eigen::Map<const Eigen::Matrix<double, 5, 1>>(t.data());
}

// Appends the two real root directions of wᵀAw = 0 in the plane spanned by p and q, when real.
void appendConicLineIntersections(const Eigen::Matrix3d& A, const Eigen::Vector3d& p, const Eigen::Vector3d& q,
                                  Vector3 directions[4], int32_t& count)
{
    // a·s² + 2b·s·t + c·t² = 0 for w = s·p + t·q.
    const double a = p.dot(A * p), b = p.dot(A * q), c = q.dot(A * q);
    // b² − a·c is a quarter of the quadratic's discriminant; below zero the plane meets the cone
    // only at the origin.
    const double d = b * b - a * c;
    if (d < 0.0)
        return;
    // The form is then 2b·s·t, which vanishes on t = 0 and s = 0, that is along p and along q.
    if (a == 0.0 && c == 0.0) {
        directions[count++] = Vector3(p(0), p(1), p(2));
        directions[count++] = Vector3(q(0), q(1), q(2));
        return;
    }
    const double root = std::sqrt(d);
    // The larger of |a| and |c| divides, without cancellation: roots (s, t) = (−b ± √d, a) or (c, −b ∓ √d).
    Eigen::Vector3d w[2];
    // Example: A = diag(1, −1, 0), p = e0, q = e1 gives a = 1, b = 0, c = −1, d = 1, so w = (1, 1,
    // 0) and (−1, 1, 0), and wᵀAw = 1 − 1 = 0.
    if (std::abs(a) >= std::abs(c)) {
        w[0] = (-b + root) * p + a * q;
        w[1] = (-b - root) * p + a * q;
    } else {
        w[0] = c * p + (-b - root) * q;
        w[1] = c * p + (-b + root) * q;
    }
    for (const Eigen::Vector3d& x : w)
        directions[count++] = Vector3(x(0), x(1), x(2));
}

constexpr int polynomialVariables = 3;

// c + cx·x + cy·y + cz·z, terms added constant first.
QuonMath::Polynomial linearPolynomial(double c, double cx, double cy, double cz)
{
    QuonMath::Polynomial p;
    // Setting exponent k of a monomial to 1 makes variable k linear, so x is variable 0, y 1 and z
    // 2.
    p.terms.emplace_back(c, polynomialVariables);
    const double linear[3] = {cx, cy, cz};
    for (int k = 0; k < 3; ++k) {
        QuonMath::Monomial m(linear[k], polynomialVariables);
        m.exponents[k] = 1;
        p.terms.push_back(m);
    }
    p.simplify();
    return p;
}

} // namespace

void linearFieldInvariants(const QuonMath::LinearCoefficients& c, QuonMath::Polynomial& N, QuonMath::Polynomial& D)
{
    using C = QuonMath::LinearCoefficients;
    QuonMath::Polynomial M[5];
    for (int i = 0; i < 5; ++i)
        M[i] = linearPolynomial(c(i, C::Constant), c(i, C::X), c(i, C::Y), c(i, C::Z));
    const QuonMath::Polynomial &m00 = M[0], &m01 = M[1], &m02 = M[2], &m11 = M[3], &m12 = M[4];
    // |T|² and det T of the traceless T with M22 = −(M00 + M11).
    N = (m00 * m00 + m01 * m01 + m02 * m02 + m11 * m11 + m12 * m12 + m00 * m11) * 2.0;
    // Cofactor expansion with M22 substituted; for diag(1, −1, 0) the two surviving terms give 1 −
    // 1 = 0, as expected.
    D = m00 * m01 * m01 - m00 * m00 * m11 + m01 * m01 * m11 - m02 * m02 * m11 - m00 * m11 * m11 +
        m01 * m02 * m12 * 2.0 - m00 * m12 * m12;
}

Eigen::Matrix<double, 5, 4> evalLinearFieldAtTetVertices(const Eigen::Matrix<double, 5, 4>& coefficients,
                                                         const Eigen::Matrix<double, 3, 4>& corners)
{
    Eigen::Matrix<double, 4, 4> homogeneous;
    // Each corner is stacked over a 1, so column j of the product is coefficients·(x, y, z, 1) for
    // corner j.
    homogeneous.topRows<3>() = corners;
    homogeneous.row(3).setOnes();
    return coefficients * homogeneous;
}

bool areTensorsIndependent(VectorN u1, VectorN u2, VectorN u3)
{
    // Rows are zero-padded to five entries; a row left empty makes the Gram determinant 0 and the
    // result false.
    MatrixNM A(3, fiveComponents, 0.0);
    const VectorN* rows[3] = {&u1, &u2, &u3};
    for (int r = 0; r < 3; ++r)
        if (rows[r]->n > 0 && rows[r]->n <= fiveComponents)
            for (int k = 0; k < rows[r]->n; ++k)
                A.data[r][k] = (*rows[r])[k];
    MatrixNM G = A.transpose();
    G.preMultiply(A);
    return std::abs(G.determinant()) > zeroTolerance;
}

std::vector<VectorN> completeOrthonormalBasis5(VectorN u1, VectorN u2, VectorN u3)
{
    std::vector<VectorN> basis = orthonormalize({u1, u2, u3});
    // The first call completes to four vectors, the second resumes from the next axis to five; the
    // three inputs are then dropped.
    const int next = completeWithAxes(basis, 0, 4);
    completeWithAxes(basis, next, 5);
    return std::vector<VectorN>(basis.begin() + 3, basis.end());
}

VectorN lastOrthonormalVector5(VectorN u1, VectorN u2, VectorN u3, VectorN u4)
{
    std::vector<VectorN> basis = orthonormalize({u1, u2, u3, u4});
    completeWithAxes(basis, 0, 5);
    // Fewer than five vectors after completion give the zero vector.
    return basis.size() == 5 ? basis[4] : VectorN(fiveComponents);
}

Vector3 leastSquaresFit5(const Matrix33& target, const Matrix33& a, const Matrix33& b, const Matrix33& s3)
{
    Eigen::Matrix<double, 5, 3> A;
    A << fiveEntries(a), fiveEntries(b), fiveEntries(s3);
    const Eigen::Matrix3d normal = A.transpose() * A;
    const Eigen::Vector3d right = A.transpose() * fiveEntries(target);
    // The cofactor inverse, the identity for an exactly singular matrix.
    const Matrix33 inverse = Matrix33(normal(0, 0), normal(0, 1), normal(0, 2), normal(1, 0), normal(1, 1),
                                      normal(1, 2), normal(2, 0), normal(2, 1), normal(2, 2))
                                 .inverse();
    return inverse * Vector3(right(0), right(1), right(2));
}

Vector3 heatRampColor(float t)
{
    constexpr float first = 0.33f, second = 0.66f;
    if (t < 0.0f)
        return {0.0, 0.0, 0.0};
    if (t > 1.0f)
        return {1.0, 1.0, 1.0};
    if (t < first)
        return {t / first, 0.0, 0.0};
    if (t < second)
        return {1.0, (t - first) / first, 0.0};
    return {1.0, 1.0, (t - second) / first};
}

void solveGeneralizedEigen33(Vector3 directions[4], int32_t& count, const Matrix33& A, const Matrix33& B)
{
    // count is zeroed first, so every early return reports no directions.
    count = 0;
    const Eigen::Matrix3d a = toEigen(A), b = toEigen(B);
    const QuonMath::RealQZ3 qz = QuonMath::realQZ(a, b);
    if (!qz.success) {
        consoleError("Could not preform QZ decomposition.");
        return;
    }
    const Eigen::Matrix3d& S = qz.S;
    const Eigen::Matrix3d& T = qz.T;
    // S has one 1×1 diagonal block; its generalised eigenvalue is real.
    const int k = S(1, 0) == 0.0 ? 0 : 2;
    Eigen::Vector2d pair(T(k, k), -S(k, k));
    if (pair.norm() > 0.0)
        pair.normalize();
    // A singular member of the pencil; where its other two eigenvalues have opposite signs its
    // zero set is two planes, each met by the cone of A in up to two directions.
    const Eigen::Matrix3d C = pair(0) * a + pair(1) * b;
    const QuonMath::SymmetricEigen3 eigen = QuonMath::symmetricEigen(C);
    const Eigen::Vector3d& lambda = eigen.eigenvalues;
    int zero = 0;
    for (int i = 1; i < 3; ++i)
        if (std::abs(lambda(i)) < std::abs(lambda(zero)))
            zero = i;
    // Of the two indices left after the near-zero eigenvalue, the lower comes first; the test
    // below returns unless that one is negative and the other positive.
    const int lowest = zero == 0 ? 1 : 0, highest = zero == 2 ? 1 : 2;
    const double negative = lambda(lowest), positive = lambda(highest);
    if (!(negative < 0.0 && positive > 0.0))
        return;
    const Eigen::Vector3d null = eigen.eigenvectors.col(zero);
    // The scales make (vp ± vn)ᵀC(vp ± vn) vanish: for eigenvalues −4 and 9, vp gives 9·4 = 36 and
    // vn gives −4·9 = −36, and the cross terms vanish by orthogonality.
    const Eigen::Vector3d vp = eigen.eigenvectors.col(highest) * std::sqrt(-negative);
    const Eigen::Vector3d vn = eigen.eigenvectors.col(lowest) * std::sqrt(positive);
    // Each zero plane of C is spanned by the null vector and vp ± vn; on it wᵀAw = 0 with wᵀCw = 0
    // also gives wᵀBw = 0 while B's weight is non-zero, so up to two directions per plane, four in
    // all.
    appendConicLineIntersections(a, null, vp + vn, directions, count);
    appendConicLineIntersections(a, null, vp - vn, directions, count);
}

Vector3 firstNonParallelAxis(Vector3 p)
{
    p.normalize();
    const Vector3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (const Vector3& axis : axes) {
        const Vector3 c = Vector3::cross(axis, p);
        // The test is exact, so only an exactly parallel axis is passed over.
        if (c.x != 0.0 || c.y != 0.0 || c.z != 0.0)
            return axis;
    }
    return axes[2];
}

double crossSectionDiscriminant(Vector3 r, const Matrix33& TX, const Matrix33& TY, const Matrix33& TZ)
{
    r.normalize();
    const Vector3 a = firstNonParallelAxis(r);
    Vector3 Y = Vector3::cross(r, a);
    Vector3 X = Vector3::cross(r, Y);
    X.normalize();
    Y.normalize();
    // F's columns are (Y, X, r), so entries 00, 11 and 01 of the rotated tensors lie in the plane
    // normal to r, with the Y direction first.
    const Matrix33 F(Y.x, X.x, r.x, Y.y, X.y, r.y, Y.z, X.z, r.z);
    const Matrix33 Ft = F.transpose();
    const Matrix33 tx = Ft * TX * F, ty = Ft * TY * F, tz = Ft * TZ * F;
    // dY and dX are the field's rates of change along Y and X in that frame; the result is the
    // Jacobian of ((t00 − t11), t01) in those two directions.
    const Matrix33 dY = tx * Y.x + ty * Y.y + tz * Y.z;
    const Matrix33 dX = tx * X.x + ty * X.y + tz * X.z;
    return (dY.m00 - dY.m11) * dX.m01 - (dX.m00 - dX.m11) * dY.m01;
}

Vector3 signColor(double g)
{
    return g > zeroTolerance ? Vector3(0, 1, 1) : Vector3(1, 0, 1);
}

Vector3 typeColor(double g, double t, bool detailed)
{
    const bool positiveType = t > zeroTolerance;
    // Without detail a negative g takes the positive-g colours; only detailed mode separates them,
    // and |g| at or below the tolerance is black.
    if (g > zeroTolerance || (g < -zeroTolerance && !detailed))
        return positiveType ? Vector3(0, 0.7, 0.3) : Vector3(1, 0.7, 0);
    if (g < -zeroTolerance)
        return positiveType ? Vector3(0, 0, 1) : Vector3(1, 0.15, 0.15);
    return {0, 0, 0};
}

Eigen::Matrix<double, 5, 4> rotateLinearFieldConstant(double angle, const Eigen::Matrix<double, 5, 4>& C)
{
    const Eigen::Matrix<double, 5, 3> S = C.leftCols<3>();
    // The first three columns of Q span the spatial columns, so columns 3 and 4 span the
    // complement the constant is moved in.
    const Eigen::Matrix<double, 5, 5> Q = QuonMath::householderQ(S);
    const auto tensorOf = [](const Eigen::Matrix<double, 5, 1>& e) {
        return QuonMath::tracelessTensorFrom5(e(0), e(1), e(2), e(3), e(4));
    };
    Matrix33 B = tensorOf(Q.col(3));
    const Matrix33 A = tensorOf(Q.col(4));
    // Negating a 3×3 tensor negates its determinant, so B ends with det ≥ 0.
    if (B.determinant() < 0.0)
        B = B * -1.0;
    const Matrix33 Bn = B * (1.0 / B.frobeniusNorm());
    const Matrix33 BA = Bn * A;
    // The trace of Bn·A is their inner product for symmetric tensors; subtracting that multiple of
    // Bn leaves the part of A orthogonal to Bn.
    const Matrix33 rest = A - Bn * (BA.m00 + BA.m11 + BA.m22);
    const Matrix33 An = rest * (1.0 / rest.frobeniusNorm());
    // Bn and An are orthonormal, so R has unit norm; angle 0 gives An and angle π/2 gives −Bn.
    const Matrix33 R = Bn * -std::sin(angle) + An * std::cos(angle);
    Eigen::Matrix<double, 5, 4> out = C;
    out.col(3) << R.m00, R.m01, R.m02, R.m11, R.m12;
    return out;
}
