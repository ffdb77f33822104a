#pragma once
// The column-pivoting QR against Eigen's to the bit, for one 5×C size: shared by the QR tests, one
// unit per size (each size instantiates Eigen's QR, the reference, anew).

#include "DenseSolversCases.h"

#include "math/DenseSolvers.h"

#include <gtest/gtest.h>

#include <Eigen/QR>

template <int C>
inline void expectEigensQR(const Eigen::Matrix<double, 5, C>& A)
{
    const Eigen::ColPivHouseholderQR<Eigen::Matrix<double, 5, C>> reference(A);
    const QuonMath::ColPivQR<5, C> qr = QuonMath::colPivQR(A);
    EXPECT_EQ(qr.rank, reference.rank());
    EXPECT_TRUE(sameBits(qr.packed, reference.matrixQR()));
    EXPECT_TRUE(sameBits(qr.permutation.indices(), reference.colsPermutation().indices()));
    const Eigen::Matrix<double, 5, 1> b(0.5, -1.0, 0.0, 1.0, 0.25);
    const Eigen::Matrix<double, C, 1> x = reference.solve(b);
    EXPECT_TRUE(sameBits(solve(qr, b), x)) << A;
    const Eigen::Matrix<double, 5, 5> Q = reference.householderQ();
    EXPECT_TRUE(sameBits(householderQ(qr), Q));
    EXPECT_TRUE(sameBits(QuonMath::householderQ(A), Q));
}
