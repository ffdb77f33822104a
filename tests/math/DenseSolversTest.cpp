// The dense decompositions behind plain calls give Eigen's own results to the bit, on structured
// matrices (entries from {0, ±0.5, ±1}, dependent columns, zero) and random ones.
#include "math/DenseSolvers.h"

#include <gtest/gtest.h>

#include <Eigen/Dense>

#include <cstring>
#include <random>
#include <type_traits>
#include <vector>

using namespace QuonMath;

namespace {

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

template <int C>
void expectEigensQR(const Eigen::Matrix<double, 5, C>& A)
{
    const Eigen::ColPivHouseholderQR<Eigen::Matrix<double, 5, C>> reference(A);
    const ColPivQR<5, C> qr = colPivQR(A);
    EXPECT_EQ(qr.rank, reference.rank());
    EXPECT_TRUE(sameBits(qr.packed, reference.matrixQR()));
    EXPECT_TRUE(sameBits(qr.permutation.indices(), reference.colsPermutation().indices()));
    const Eigen::Matrix<double, 5, 1> b(0.5, -1.0, 0.0, 1.0, 0.25);
    const Eigen::Matrix<double, C, 1> x = reference.solve(b);
    EXPECT_TRUE(sameBits(solve(qr, b), x)) << A;
    const Eigen::Matrix<double, 5, 5> Q = reference.householderQ();
    EXPECT_TRUE(sameBits(householderQ(qr), Q));
    EXPECT_TRUE(sameBits(householderQ(A), Q));
}

TEST(DenseSolvers, ColumnPivotingQRIsEigensToTheBit)
{
    for (const auto& A : fiveRowMatrices<3>())
        expectEigensQR<3>(A);
    for (const auto& A : fiveRowMatrices<4>()) {
        expectEigensQR<4>(A);
        const Eigen::ColPivHouseholderQR<Eigen::Matrix<double, 5, 4>> reference(A);
        const Eigen::Matrix<double, 5, 1> e = Eigen::Matrix<double, 5, 1>::Unit(4);
        const Eigen::Matrix<double, 5, 1> Qe = reference.householderQ() * e;
        EXPECT_TRUE(sameBits(applyHouseholderQ(colPivQR(A), e), Qe));
    }
    for (const auto& A : fiveRowMatrices<2>()) {
        const Eigen::ColPivHouseholderQR<Eigen::Matrix<double, 5, 2>> reference(A);
        const Eigen::Matrix<double, 5, 2> thin = reference.householderQ() * Eigen::Matrix<double, 5, 2>::Identity();
        EXPECT_TRUE(sameBits(thinHouseholderQ(colPivQR(A)), thin));
    }
    // The numerical rank of a matrix with a dependent column, and of zero (whose pivots Eigen
    // still counts as nonzero: its solve is NaN, as the field's least-squares inverse knows).
    EXPECT_EQ(colPivQR(fiveRowMatrices<4>()[2]).rank, 3);
    const ColPivQR<5, 4> zero = colPivQR(Eigen::Matrix<double, 5, 4>(Eigen::Matrix<double, 5, 4>::Zero()));
    EXPECT_EQ(zero.rank, 0);
    EXPECT_EQ(zero.nonzeroPivots, 4);
}

TEST(DenseSolvers, EigenDecompositionsAndSVDAreEigensToTheBit)
{
    for (const auto& A : fiveRowMatrices<3>()) {
        const Eigen::Matrix3d S = A.topRows<3>() + A.topRows<3>().transpose();
        const Eigen::SelfAdjointEigenSolver<Eigen::Matrix3d> eigen(S);
        const SymmetricEigen3 mine = symmetricEigen(S);
        EXPECT_TRUE(sameBits(mine.eigenvalues, eigen.eigenvalues()));
        EXPECT_TRUE(sameBits(mine.eigenvectors, eigen.eigenvectors()));
        const Eigen::JacobiSVD<Eigen::Matrix3d> svd(S, Eigen::ComputeFullV);
        EXPECT_TRUE(sameBits(singularSystem(Eigen::Matrix3d(S)).V, svd.matrixV()));
        // A 3×2 block through the dynamic form: the values and V in the top left corner.
        const Eigen::Matrix<double, 3, Eigen::Dynamic, 0, 3, 4> columns = S.leftCols(2);
        const Eigen::JacobiSVD<Eigen::Matrix<double, 3, Eigen::Dynamic, 0, 3, 4>> thin(columns, Eigen::ComputeFullV);
        const SingularSystem3 two = singularSystem(columns);
        EXPECT_TRUE(sameBits(two.values.head<2>(), thin.singularValues()));
        EXPECT_TRUE(sameBits(two.V.topLeftCorner<2, 2>(), thin.matrixV()));
        EXPECT_EQ(two.values(2), 0.0);
        // Eigen's QZ does not return on some singular pencils (its zero chasing counts no
        // iterations): compared on regular ones only.
        const Eigen::Matrix3d B = A.bottomRows<3>();
        if (B.determinant() == 0.0)
            continue;
        const QuonMath::RealQZ3 qz = realQZ(S, B);
        const Eigen::RealQZ<Eigen::Matrix3d> reference(S, B, true);
        EXPECT_EQ(qz.success, reference.info() == Eigen::Success);
        EXPECT_TRUE(sameBits(qz.S, reference.matrixS()) && sameBits(qz.Z, reference.matrixZ()));
    }
    for (const auto& A : fiveRowMatrices<4>())
        EXPECT_TRUE(sameBits(singularValues(A), Eigen::JacobiSVD<Eigen::Matrix<double, 5, 4>>(A).singularValues()));
}

TEST(DenseSolvers, FullPivotingLUSaysWhenThereIsNoInverseAndLeavesTheOutput)
{
    Eigen::Matrix4d inverse = Eigen::Matrix4d::Constant(7.0);
    // Rows (x, y, z, 1) of four corners in the plane z = 0.
    Eigen::Matrix4d planar;
    planar << 0, 0, 0, 1, 1, 0, 0, 1, 0, 1, 0, 1, 1, 1, 0, 1;
    EXPECT_FALSE(fullPivLuInverse(planar, inverse));
    EXPECT_TRUE(sameBits(inverse, Eigen::Matrix4d::Constant(7.0)));

    Eigen::Matrix4d H;
    H << 0, 0, 0, 1, 1, 0, 0, 1, 0, 1, 0, 1, 0, 0.5, -1, 1;
    ASSERT_TRUE(fullPivLuInverse(H, inverse));
    EXPECT_TRUE(sameBits(inverse, Eigen::Matrix4d(Eigen::FullPivLU<Eigen::Matrix4d>(H).inverse())));
    const Eigen::Matrix<double, 4, 5> V = Eigen::Matrix<double, 4, 5>::Constant(0.5);
    Eigen::Matrix<double, 4, 5> X;
    ASSERT_TRUE(fullPivLuSolve(H, V, X));
    EXPECT_TRUE(sameBits(X, Eigen::Matrix<double, 4, 5>(Eigen::FullPivLU<Eigen::Matrix4d>(H).solve(V))));
    EXPECT_TRUE(sameBits(partialPivLuInverse(Eigen::MatrixXd(H)), Eigen::MatrixXd(H).partialPivLu().inverse()));
}

} // namespace
