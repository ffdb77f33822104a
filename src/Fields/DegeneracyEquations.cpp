// The degeneracy functions, the discriminant and the plane solver. The Jacobian and Hessian
// entries were expanded symbolically (with common subexpressions factored out).
#include "Fields/DegeneracyEquations.h"

#include <cmath>
#include <limits>

using QuonMath::Matrix33;
using QuonMath::Vector2;

namespace {
// The solver's limit on accepted steps and its smallest line-search factor.
constexpr int maxAcceptedSteps = 1200;
// The line search halves its factor from 1 while the factor stays at least this, so it tries 1,
// 0.5, … down to 2⁻¹⁹ ≈ 1.9e-6, twenty factors in all.
constexpr double minLineSearchFactor = 1e-6;
// A step shorter than this ends the iteration.
constexpr double negligibleStep = 1e-30;
// A singular normal matrix gives no step.
constexpr double singularNormalMatrix = 1e-13;
// Iteration stops once Δ falls below tolerance times this.
constexpr double convergedFraction = 1e-4;
// Rounding of Δ = −4p³ − 27d²: its absolute error is a few ulps of ‖T‖⁶; a point whose Δ is at
// that level cannot be improved and counts as converged.
constexpr double discriminantNoise = 64.0 * std::numeric_limits<double>::epsilon();

// Decides whether a final Δ counts as success. Δ must first be at most tolerance, and a NaN Δ
// fails that test. It must then either lie four orders below tolerance or sit at the rounding
// level of T.
bool converged(double delta, const Matrix33& T, double tolerance)
{
    if (!(delta <= tolerance))
        return false;
    // n2 is the squared Frobenius norm of the symmetric T, with each off-diagonal entry counted
    // twice for its mirror, so n2³ is ‖T‖⁶, the scale of Δ's rounding error. Example: T = diag(1,
    // −1, 0) gives n2 = 2 and a noise bound of 64·ε·8.
    const double n2 = T.m00 * T.m00 + T.m11 * T.m11 + T.m22 * T.m22 +
                      2.0 * (T.m01 * T.m01 + T.m02 * T.m02 + T.m12 * T.m12);
    return delta < tolerance * convergedFraction || delta <= discriminantNoise * n2 * n2 * n2;
}
} // namespace

// Removes a third of the trace from each diagonal entry and keeps the off-diagonal entries. The
// result is traceless, which tracelessDiscriminant needs because it rebuilds m22 from the other
// two diagonal entries. Example: diag(3, 0, 0) has third 1 and becomes diag(2, −1, −1).
Matrix33 deviator(const Matrix33& M)
{
    const double third = (M.m00 + M.m11 + M.m22) / 3.0;
    Matrix33 D = M;
    D.m00 -= third;
    D.m11 -= third;
    D.m22 -= third;
    return D;
}

// The six independent entries of a symmetric matrix, in the order m00, m01, m02, m11, m12, m22.
// This is the column order of degeneracyJacobian and the order of the vectors that gaussNewtonStep
// multiplies with it. The lower triangle is never read, so M must be symmetric.
std::array<double, symmetricComponentCount> symmetricComponents(const Matrix33& M)
{
    return {M.m00, M.m01, M.m02, M.m11, M.m12, M.m22};
}

// Each of the seven cases is a homogeneous cubic in the six components, so scaling the tensor by k
// scales every value by k³ and leaves its sign unchanged. An index outside 0 to 6 gives 0.
double degeneracyFunction(int i, const std::array<double, symmetricComponentCount>& c)
{
    const double m00 = c[0], m01 = c[1], m02 = c[2], m11 = c[3], m12 = c[4], m22 = c[5];
    switch (i) {
    // On a diagonal tensor this case reduces to (m00 − m11)(m11 − m22)(m22 − m00), which is zero
    // exactly when two diagonal entries are equal. Example: diag(1, 0, −1) gives 1·1·(−2) = −2.
    case 0:
        return m11 * (m22 * m22 - m00 * m00 + m12 * m12 - m01 * m01) +
               m00 * (m11 * m11 - m22 * m22 + m01 * m01 - m02 * m02) + m22 * (m00 * m00 - m11 * m11 + m02 * m02 - m12 * m12);
    case 1:
        return m12 * (2 * (m12 * m12 - m00 * m00) - (m02 * m02 + m01 * m01) + 2 * (m11 * m00 + m22 * m00 - m22 * m11)) +
               (2 * m00 - m22 - m11) * m02 * m01;
    case 2:
        return m02 * (2 * (m02 * m02 - m11 * m11) - (m12 * m12 + m01 * m01) + 2 * (m22 * m11 + m11 * m00 - m22 * m00)) +
               (2 * m11 - m00 - m22) * m12 * m01;
    case 3:
        return m01 * (2 * (m01 * m01 - m22 * m22) - (m12 * m12 + m02 * m02) + 2 * (m22 * m11 + m22 * m00 - m11 * m00)) +
               (2 * m22 - m11 - m00) * m12 * m02;
    // Cases 1 to 6 have an off-diagonal factor in every term, so they vanish on every diagonal
    // tensor. In cases 4 to 6 every term holds at least two off-diagonal factors.
    case 4:
        return m02 * m01 * (m11 - m22) + (m02 * m02 - m01 * m01) * m12;
    case 5:
        return m12 * m01 * (m22 - m00) + (m01 * m01 - m12 * m12) * m02;
    case 6:
        return m12 * m02 * (m00 - m11) + (m12 * m12 - m02 * m02) * m01;
    default:
        return 0.0;
    }
}

DegeneracyValues degeneracyFunctions(const Matrix33& M)
{
    // All seven functions in index order, matching the rows of degeneracyJacobian that
    // gaussNewtonStep pairs them with.
    const auto c = symmetricComponents(M);
    DegeneracyValues F;
    for (int i = 0; i < degeneracyFunctionCount; ++i)
        F[i] = degeneracyFunction(i, c);
    return F;
}

// Row i, column k holds the partial derivative of degeneracyFunction(i) with respect to component
// k in symmetricComponents order, with an off-diagonal entry taken as one variable. Rows 4 to 6
// each have one zero because function 4 has no m00, 5 no m11 and 6 no m22. Example: J[4][3] =
// m01·m02 is the m11 derivative of m02·m01·(m11 − m22).
DegeneracyJacobian degeneracyJacobian(const Matrix33& M)
{
    const double m00 = M.m00, m01 = M.m01, m02 = M.m02, m11 = M.m11, m12 = M.m12, m22 = M.m22;
    DegeneracyJacobian J;
    const double s0 = (m22*m22);
    const double s1 = (m01*m01);
    const double s2 = (m11*m11);
    const double s3 = 2*m00;
    const double s4 = m22*s3;
    const double s5 = -s4;
    const double s6 = -s2 + s5;
    const double s7 = (m02*m02);
    const double s8 = m11*s3;
    const double s9 = s7 + s8;
    const double s10 = m00*m01;
    const double s11 = 2*s10;
    const double s12 = m01*m11;
    const double s13 = 2*s12;
    const double s14 = -s13;
    const double s15 = m00*m02;
    const double s16 = 2*s15;
    const double s17 = m02*m22;
    const double s18 = 2*s17;
    const double s19 = -s18;
    const double s20 = -s8;
    const double s21 = (m12*m12);
    const double s22 = -s21;
    const double s23 = s1 + s22;
    const double s24 = (m00*m00);
    const double s25 = 2*m11*m22;
    const double s26 = s24 + s25;
    const double s27 = m11*m12;
    const double s28 = 2*s27;
    const double s29 = m12*m22;
    const double s30 = 2*s29;
    const double s31 = -s30;
    const double s32 = s22 + s7;
    const double s33 = m00*m12;
    const double s34 = m01*m02;
    const double s35 = 2*s34;
    const double s36 = m01*m12;
    const double s37 = 2*s36;
    const double s38 = m02*m11;
    const double s39 = s37 + s38;
    const double s40 = m02*m12;
    const double s41 = 2*s40;
    const double s42 = m01*m22;
    const double s43 = s41 + s42;
    const double s44 = -2*m00*m12 + s34;
    const double s45 = s1 + s20;
    const double s46 = -2*m02*m11 + s36;
    const double s47 = s33 + s35;
    const double s48 = s21 - s25;
    const double s49 = -2*m01*m22 + s40;
    const double s50 = s37 - s38;
    const double s51 = s41 - s42;
    const double s52 = -s33 + s35;
    J[0][0] = -s0 + s1 - s6 - s9;
    J[0][1] = s11 + s14;
    J[0][2] = -s16 - s19;
    J[0][3] = s0 - s20 - s23 - s26;
    J[0][4] = s28 + s31;
    J[0][5] = s26 + s32 + s6;
    J[1][0] = s28 + s30 - 4*s33 + s35;
    J[1][1] = s16 - s17 - s39;
    J[1][2] = s11 - s12 - s43;
    J[1][3] = -s30 - s44;
    J[1][4] = 6*s21 - 2*s24 - s25 - s45 - s5 - s7;
    J[1][5] = -s28 - s44;
    J[2][0] = -s18 - s46;
    J[2][1] = s28 - s29 - s47;
    J[2][2] = -2*s2 - s4 - s45 - s48 + 6*s7;
    J[2][3] = s16 + s18 + s37 - 4*s38;
    J[2][4] = -s10 - s14 - s43;
    J[2][5] = -s16 - s46;
    J[3][0] = -s13 - s49;
    J[3][1] = -2*s0 + 6*s1 - s48 - s5 - s9;
    J[3][2] = -s27 - s31 - s47;
    J[3][3] = -s11 - s49;
    J[3][4] = -s15 - s19 - s39;
    J[3][5] = s11 + s13 + s41 - 4*s42;
    J[4][0] = 0;
    J[4][1] = -s17 - s50;
    J[4][2] = s12 + s51;
    J[4][3] = s34;
    J[4][4] = -s1 + s7;
    J[4][5] = -s34;
    J[5][0] = -s36;
    J[5][1] = s29 + s52;
    J[5][2] = s23;
    J[5][3] = 0;
    J[5][4] = -s10 - s51;
    J[5][5] = s36;
    J[6][0] = s40;
    J[6][1] = -s32;
    J[6][2] = -s27 - s52;
    J[6][3] = -s40;
    J[6][4] = s15 + s50;
    J[6][5] = 0;
    return J;
}

// Δ of the eigenvalue cubic λ³ + pλ − d = 0 of a traceless T. Here p is minus half the trace of
// T², d is det T with m22 replaced by −(m00 + m11), and T.m22 is never read. For a real symmetric
// T, Δ is nonnegative and zero exactly when two eigenvalues coincide. Example: diag(1, 1, −2)
// gives p = −3, d = −2, Δ = 108 − 108 = 0, while diag(1, −1, 0) gives p = −1, d = 0, Δ = 4.
double tracelessDiscriminant(const Matrix33& T)
{
    const double t00 = T.m00, t01 = T.m01, t02 = T.m02, t11 = T.m11, t12 = T.m12;
    const double p = -(t00 * t00 + t01 * t01 + t02 * t02 + t00 * t11 + t11 * t11 + t12 * t12);
    const double d = t00 * t01 * t01 - t11 * t00 * t00 + t11 * t01 * t01 - t11 * t02 * t02 - t00 * t11 * t11 +
                     2.0 * t01 * t02 * t12 - t00 * t12 * t12;
    return -4.0 * p * p * p - 27.0 * d * d;
}

// Fills a symmetric 6×6 table: each off-diagonal entry is written to both halves at once, so
// H[i][j] equals H[j][i]. Unlike tracelessDiscriminant it reads m22 and uses the full trace m00 +
// m11 + m22 (s4).
DiscriminantHessian discriminantHessian(const Matrix33& M)
{
    const double m00 = M.m00, m01 = M.m01, m02 = M.m02, m11 = M.m11, m12 = M.m12, m22 = M.m22;
    DiscriminantHessian H;
    const double s0 = (m12*m12);
    const double s1 = m11*m22 - s0;
    const double s2 = m11 + m22;
    const double s3 = (s2*s2);
    const double s4 = m00 + s2;
    const double s5 = (s4*s4);
    const double s6 = (m01*m01);
    const double s7 = (m02*m02);
    const double s8 = m00*m11;
    const double s9 = m02*m12;
    const double s10 = 2*m01;
    const double s11 = m00*s0 + m11*s7 + m22*s6 - m22*s8 - s10*s9;
    const double s12 = s11*s2;
    const double s13 = m00*m22 - s7;
    const double s14 = -s6 + s8;
    const double s15 = s1 + s13 + s14;
    const double s16 = 12*s15;
    const double s17 = s1*s5;
    const double s18 = s1*s15;
    const double s19 = s2*s4;
    const double s20 = s15*s19;
    const double s21 = (s15*s15);
    const double s22 = s11*s4;
    const double s23 = s21 + 12*s22;
    const double s24 = m01*m22 - s9;
    const double s25 = s2*s5;
    const double s26 = m01*s4;
    const double s27 = 9*s1;
    const double s28 = 9*s19;
    const double s29 = s15*s4;
    const double s30 = 9*s15;
    const double s31 = s24*s30 - 6*s24*s5;
    const double s32 = -9*m01*s11 + s10*s29 + s31;
    const double s33 = m01*m12;
    const double s34 = -m02*m11 + s33;
    const double s35 = 27*s1;
    const double s36 = s27*s4;
    const double s37 = 2*s29;
    const double s38 = 6*s5;
    const double s39 = -9*s15*s34 + s34*s38;
    const double s40 = -9*m02*s11 + m02*s37 + s39;
    const double s41 = 2*(s4*s4*s4);
    const double s42 = m22*s41;
    const double s43 = 27*s11;
    const double s44 = m22*s43;
    const double s45 = m00 + m22;
    const double s46 = s16*s2;
    const double s47 = s30*s4;
    const double s48 = m22*s47;
    const double s49 = -5*s21;
    const double s50 = 3*s22;
    const double s51 = -9*s12 - 6*s17 + 9*s18 + 2*s20 + s49 + s50;
    const double s52 = s15*s5;
    const double s53 = 9*s11;
    const double s54 = s13*s30 - s13*s38 + s37*s45 - s45*s53 + s52;
    const double s55 = -m12*s41;
    const double s56 = m01*m02;
    const double s57 = m00*m12 - s56;
    const double s58 = 18*s11;
    const double s59 = 11*s29;
    const double s60 = s30*s57 - 6*s5*s57;
    const double s61 = m00 + m11;
    const double s62 = -m11*s41 + m11*s43 + m11*s47 + s52;
    const double s63 = s14*s30 - s14*s38 + s37*s61 - s53*s61;
    const double s64 = 24*s15;
    const double s65 = 2*s5;
    const double s66 = 6*s21 + 9*s22 - s52;
    const double s67 = 18*s26;
    const double s68 = s24*s4;
    const double s69 = 18*s68;
    const double s70 = 54*s24;
    const double s71 = m01*s5;
    const double s72 = 9*s26;
    const double s73 = 9*s68;
    const double s74 = -m02*s41;
    const double s75 = -m01*s41;
    const double s76 = m02*s4;
    const double s77 = 27*s34;
    const double s78 = m02*s5;
    const double s79 = 9*s76;
    const double s80 = (s45*s45);
    const double s81 = 12*s5;
    const double s82 = 18*s15;
    const double s83 = 4*s29;
    const double s84 = s13*s4;
    const double s85 = s45*s5;
    const double s86 = 9*s84;
    const double s87 = s4*s57;
    const double s88 = 9*s45;
    const double s89 = -9*m12*s11 + m12*s37 + s60;
    const double s90 = m00*s41;
    const double s91 = m00*s43;
    const double s92 = m00*s47;
    const double s93 = s14*s4;
    const double s94 = (s61*s61);
    H[0][0] = -54*(s1*s1) + 36*s1*s19 - 36*s12 - 2*s16*s3 - 24*s17 + 36*s18 + 8*s20 + 2*s23 + 2*s3*s5;
    H[0][1] = H[1][0] = 48*m01*s15*s2 - 4*m01*s25 + 108*s1*s24 - 4*s24*s28 - 4*s26*s27 - 4*s32;
    H[0][2] = H[2][0] = 48*m02*s15*s2 - 4*m02*s25 - 4*m02*s36 + 36*s2*s34*s4 - 4*s34*s35 - 4*s40;
    H[0][3] = H[3][0] = 2*s13*s28 - 2*s13*s35 + 2*s25*s45 + 2*s36*s45 - 2*s42 + 2*s44 - 2*s45*s46 + 2*s48 + 2*s51 + 2*s54;
    H[0][4] = H[4][0] = 48*m12*s15*s2 - 4*m12*s25 - 4*m12*s36 - 4*m12*s58 - 4*m12*s59 + 108*s1*s57 - 4*s28*s57 - 4*s55 - 4*s60;
    H[0][5] = H[5][0] = 2*s14*s28 - 2*s14*s35 + 2*s25*s61 + 2*s36*s61 - 2*s46*s61 + 2*s51 + 2*s62 + 2*s63;
    H[1][1] = -216*(s24*s24) + 144*s24*s26 + 4*s42 - 4*s44 - 4*s48 - 4*s6*s64 + 4*s6*s65 + 4*s66;
    H[1][2] = H[2][1] = 4*m02*s69 + 4*m12*s43 + 4*m12*s47 - 4*s34*s67 + 4*s34*s70 + 4*s55 - 4*s56*s64 + 4*s56*s65;
    H[1][3] = H[3][1] = 48*m01*s15*s45 + 108*s13*s24 - 4*s13*s72 - 4*s32 - 4*s45*s71 - 4*s45*s73;
    H[1][4] = H[4][1] = 4*m02*s43 + 4*m02*s47 + 4*m12*s69 - 4*s33*s64 + 4*s33*s65 + 4*s57*s67 - 4*s57*s70 + 4*s74;
    H[1][5] = H[5][1] = 48*m01*s15*s61 - 4*m01*s58 + 108*s14*s24 - 4*s14*s72 - 44*s15*s26 - 4*s31 - 4*s61*s71 - 4*s61*s73 - 4*s75;
    H[2][2] = 36*s11*s4 + 24*s21 - 216*(s34*s34) - 144*s34*s76 + 8*s5*s7 - 4*s62 - 4*s64*s7;
    H[2][3] = H[3][2] = 48*m02*s15*s45 - 4*m02*s58 - 4*m02*s59 - 4*s13*s77 - 4*s13*s79 + 36*s34*s4*s45 - 4*s39 - 4*s45*s78 - 4*s74;
    H[2][4] = H[4][2] = 4*m01*s43 - 72*m12*s34*s4 + 4*s26*s30 + 216*s34*s57 + 72*s57*s76 - 4*s64*s9 + 4*s65*s9 + 4*s75;
    H[2][5] = H[5][2] = 48*m02*s15*s61 - 4*s14*s77 - 4*s14*s79 + 36*s34*s4*s61 - 4*s40 - 4*s61*s78;
    H[3][3] = -54*(s13*s13) - 2*s13*s81 + 2*s13*s82 - 2*s16*s80 + 2*s23 - 2*s45*s58 + 2*s45*s83 + 36*s45*s84 + 2*s5*s80;
    H[3][4] = H[4][3] = 48*m12*s15*s45 - 4*m12*s85 - 4*m12*s86 + 108*s13*s57 - 4*s87*s88 - 4*s89;
    H[3][5] = H[5][3] = -54*s13*s14 - 2*s16*s45*s61 + 2*s49 + 2*s50 + 2*s54 + 2*s61*s85 + 2*s61*s86 + 2*s63 + 2*s88*s93 - 2*s90 + 2*s91 + 2*s92;
    H[4][4] = 144*m12*s87 - 4*s0*s64 + 4*s0*s65 - 216*(s57*s57) + 4*s66 + 4*s90 - 4*s91 - 4*s92;
    H[4][5] = H[5][4] = 48*m12*s15*s61 - 4*m12*s5*s61 - 36*m12*s93 + 108*s14*s57 - 36*s61*s87 - 4*s89;
    H[5][5] = -54*(s14*s14) - 2*s14*s81 + 2*s14*s82 - 2*s16*s94 + 2*s23 + 2*s5*s94 - 2*s58*s61 + 2*s61*s83 + 36*s61*s93;
    return H;
}

// One Gauss–Newton step for F(T) ≈ 0 while T moves along Cu and Cv. ju and jv are the derivatives
// of function i along s and t, found as J times the component vector of each direction. The step
// solves the 2×2 normal equations N·step = Jᵀ·F by Cramer's rule, and the caller subtracts it.
bool gaussNewtonStep(const Matrix33& T, const Matrix33& Cu, const Matrix33& Cv, Vector2& step)
{
    const DegeneracyJacobian J = degeneracyJacobian(T);
    const auto a = symmetricComponents(Cu);
    const auto b = symmetricComponents(Cv);
    const DegeneracyValues F = degeneracyFunctions(T);
    double n00 = 0.0, n01 = 0.0, n11 = 0.0, r0 = 0.0, r1 = 0.0;
    for (int i = 0; i < degeneracyFunctionCount; ++i) {
        double ju = 0.0, jv = 0.0;
        for (int k = 0; k < symmetricComponentCount; ++k) {
            ju += J[i][k] * a[k];
            jv += J[i][k] * b[k];
        }
        n00 += ju * ju;
        n01 += ju * jv;
        n11 += jv * jv;
        r0 += ju * F[i];
        r1 += jv * F[i];
    }
    // N is a Gram matrix, so det ≥ 0 up to rounding. It falls below 1e-13 when, for example, ju
    // and jv are parallel for every function; then no step is written and step keeps the caller's
    // value. Example: n00 = 2, n01 = 0, n11 = 1 and r = (4, 3) give det 2 and step (2, 3).
    const double det = n00 * n11 - n01 * n01;
    if (det < singularNormalMatrix)
        return false;
    step = Vector2((n11 * r0 - n01 * r1) / det, (n00 * r1 - n01 * r0) / det);
    return true;
}

// Lowers Δ over the plane of tensors C0 + s·Cu + t·Cv, starting from the given (s, t). s and t are
// written back only on success (return 0); on failure (return 1) they keep their start values.
int gaussNewtonDegenerate(const Matrix33& C0, const Matrix33& Cu, const Matrix33& Cv, double& s, double& t,
                          double tolerance, double maxStep)
{
    const auto at = [&](double ss, double tt) { return C0 + Cu * ss + Cv * tt; };
    double cs = s, ct = t;
    double delta = tracelessDiscriminant(at(cs, ct));
    // accepted counts only accepted steps, since every path that accepts none leaves the loop; so
    // at most maxAcceptedSteps steps are taken.
    for (int accepted = 0; accepted < maxAcceptedSteps; ++accepted) {
        Vector2 step(0.0, 0.0);
        // A singular normal matrix leaves step at zero, and that zero length then ends the loop
        // through the negligible-step test.
        gaussNewtonStep(at(cs, ct), Cu, Cv, step);
        const double w = std::sqrt(step.x * step.x + step.y * step.y);
        // A step longer than maxStep is scaled to that length with its direction kept: step (3, 4)
        // with maxStep 1 becomes (0.6, 0.8). A clamped step skips the negligible-step test.
        if (w > maxStep)
            step = Vector2(step.x * maxStep / w, step.y * maxStep / w);
        else if (w < negligibleStep)
            break;
        bool found = false;
        double ns = cs, nt = ct, nextDelta = delta;
        // Backtracking takes the first halved factor that lowers Δ. If none does, the iteration
        // has stalled and the loop ends with the last accepted Δ.
        for (double lambda = 1.0; lambda >= minLineSearchFactor; lambda *= 0.5) {
            ns = cs - lambda * step.x;
            nt = ct - lambda * step.y;
            nextDelta = tracelessDiscriminant(at(ns, nt));
            if (nextDelta / delta < 1.0) {
                found = true;
                break;
            }
        }
        if (!found)
            break;
        cs = ns;
        ct = nt;
        delta = nextDelta;
        // Early stop at the strict criterion; the converged check after the loop still decides the
        // result.
        if (delta < tolerance * convergedFraction)
            break;
    }
    // A stalled iteration fails even below the tolerance: with normalised tensors Δ ≤ 0.5, so a
    // plain Δ ≤ tolerance test would call every stall a success at tolerance 1.
    if (!converged(delta, at(cs, ct), tolerance))
        return 1;
    s = cs;
    t = ct;
    return 0;
}

// Seven cubics in five components of T: a = m00, b = m01, c = m02, d = m11, e = m12. T.m22 is not
// read, so the value is the same for any m22. Each case is homogeneous of degree three, and g
// outside 0 to 6 gives 0.
double degeneracyPolynomial(int g, const Matrix33& T)
{
    const double a = T.m00, b = T.m01, c = T.m02, d = T.m11, e = T.m12;
    switch (g) {
    case 0:
        return 2 * d * d * d + 2 * d * e * e - b * b * d - c * c * d + a * e * e + 3 * a * d * d - 2 * a * c * c +
               a * b * b - 3 * a * a * d - 2 * a * a * a;
    case 1:
        return 2 * e * e * e + 2 * d * d * e - c * c * e - b * b * e + 2 * a * d * e + 3 * a * b * c - 4 * a * a * e;
    case 2:
        return 2 * c * c * c - c * e * e - 4 * c * d * d + 3 * b * d * e - b * b * c + 2 * a * c * d + 2 * a * a * c;
    case 3:
        return 2 * b * b * b - b * c * c - 4 * b * d * d - b * e * e - 3 * c * d * e - 3 * a * c * e - 10 * a * b * d -
               4 * a * a * b;
    case 4:
        return c * c * e + 2 * b * c * d - b * b * e + a * b * c;
    case 5:
        return b * b * c - c * e * e - b * d * e - 2 * a * b * e;
    case 6:
        return b * e * e - b * c * c - c * d * e + a * c * e;
    default:
        return 0.0;
    }
}
