#pragma once
// Every dense decomposition of the model code behind plain calls on fixed-size types: Eigen's
// symmetric, non-symmetric and generalized eigen solvers, the real QZ, the column-pivoting QR, the
// SVD and the LU. Each costs seconds to tens of seconds of template instantiation in a unit that
// uses it, so they are compiled once, in the DenseSolvers*.cpp units outside the unity batches
// (src/CMakeLists.txt), one matrix size to a unit where a size costs much. The calls run Eigen's
// own steps with Eigen's options: their results are Eigen's to the bit.

#include <Eigen/Core>

#include <complex>

namespace QuonMath {

// ---- Eigen-decompositions (DenseSolvers*.cpp: Symmetric, Generalized<N>, Eigen2 and the real QZ)

// A symmetric matrix's eigenvalues in ascending order and its unit eigenvectors in the columns
// (Eigen's SelfAdjointEigenSolver, reading the lower triangle).
struct SymmetricEigen3 {
    Eigen::Vector3d eigenvalues;
    Eigen::Matrix3d eigenvectors;
};
struct SymmetricEigen2 {
    Eigen::Vector2d eigenvalues;
    Eigen::Matrix2d eigenvectors;
};
SymmetricEigen3 symmetricEigen(const Eigen::Matrix3d& A);
SymmetricEigen2 symmetricEigen(const Eigen::Matrix2d& A);

// The pencil A − λB: λᵢ = alphas(i) / betas(i); eigenvectors only when asked for.
template <int N>
struct GeneralizedEigenResult {
    bool success = false;
    Eigen::Matrix<std::complex<double>, N, 1> alphas;
    Eigen::Matrix<double, N, 1> betas;
    Eigen::Matrix<std::complex<double>, N, N> eigenvectors;
};

template <int N>
GeneralizedEigenResult<N> generalizedEigen(const Eigen::Matrix<double, N, N>& A, const Eigen::Matrix<double, N, N>& B,
                                           bool computeEigenvectors);

extern template GeneralizedEigenResult<3> generalizedEigen<3>(const Eigen::Matrix3d&, const Eigen::Matrix3d&, bool);
extern template GeneralizedEigenResult<6> generalizedEigen<6>(const Eigen::Matrix<double, 6, 6>&,
                                                              const Eigen::Matrix<double, 6, 6>&, bool);

// A real 2×2 matrix's eigen decomposition, with the real (pseudo) block form beside the complex one.
struct EigenResult2 {
    bool success = false;
    Eigen::Vector2cd eigenvalues;
    Eigen::Matrix2cd eigenvectors;
    Eigen::Matrix2d pseudoEigenvectors;
    Eigen::Matrix2d pseudoEigenvalueMatrix;
};

EigenResult2 eigen2(const Eigen::Matrix2d& A);

// The real QZ decomposition of the pencil (A, B): A = Q·S·Z, B = Q·T·Z with S quasi upper
// triangular, T upper triangular and Q, Z orthogonal; success is false when it did not converge.
struct RealQZ3 {
    bool success = false;
    Eigen::Matrix3d S, T, Q, Z;
};
// Eigen's own limit of QZ iterations.
constexpr int defaultQZIterations = 400;
RealQZ3 realQZ(const Eigen::Matrix3d& A, const Eigen::Matrix3d& B, int maxIterations = defaultQZIterations);

// ---- Column-pivoting Householder QR, A·P = Q·R (DenseSolversQR*.cpp, one size to a unit)

// The factors of Eigen's ColPivHouseholderQR as plain data, so that a record can keep them: R on
// and above the diagonal of `packed`, the Householder vectors' essential parts below it.
template <int Rows, int Cols>
struct ColPivQR {
    Eigen::Matrix<double, Rows, Cols> packed;
    Eigen::Matrix<double, Cols, 1> hCoeffs;
    Eigen::PermutationMatrix<Cols> permutation;
    int rank = 0;          // the numerical rank, at Eigen's default threshold
    int nonzeroPivots = 0; // the exactly nonzero pivots, which the solve uses
};

ColPivQR<5, 2> colPivQR(const Eigen::Matrix<double, 5, 2>& A);
ColPivQR<5, 3> colPivQR(const Eigen::Matrix<double, 5, 3>& A);
ColPivQR<5, 4> colPivQR(const Eigen::Matrix<double, 5, 4>& A);

// Q as a dense matrix; from the matrix itself where nothing else of its QR is needed.
Eigen::Matrix<double, 5, 5> householderQ(const ColPivQR<5, 3>& qr);
Eigen::Matrix<double, 5, 5> householderQ(const ColPivQR<5, 4>& qr);
Eigen::Matrix<double, 5, 5> householderQ(const Eigen::Matrix<double, 5, 3>& A);
Eigen::Matrix<double, 5, 5> householderQ(const Eigen::Matrix<double, 5, 4>& A);
Eigen::Matrix<double, 5, 5> householderQ(const Eigen::Matrix<double, 5, 5>& A);
// The first two columns of Q.
Eigen::Matrix<double, 5, 2> thinHouseholderQ(const ColPivQR<5, 2>& qr);
// Q·v, applied reflector by reflector.
Eigen::Matrix<double, 5, 1> applyHouseholderQ(const ColPivQR<5, 4>& qr, const Eigen::Matrix<double, 5, 1>& v);
// Q·v for the QR of a 3×3 matrix A.
Eigen::Vector3d householderQTimes(const Eigen::Matrix3d& A, const Eigen::Vector3d& v);
// The pseudo-inverse by a complete orthogonal decomposition whose pivots below threshold times
// the largest count as zero.
Eigen::Matrix3d pseudoInverse(const Eigen::Matrix3d& A, double threshold);

// The least-squares solution x of A·x = b, zero in the columns beyond the nonzero pivots.
Eigen::Vector3d solve(const ColPivQR<5, 3>& qr, const Eigen::Matrix<double, 5, 1>& b);
Eigen::Vector4d solve(const ColPivQR<5, 4>& qr, const Eigen::Matrix<double, 5, 1>& b);

// ---- Singular value decomposition (Eigen's JacobiSVD; DenseSolversSVD*.cpp, one size to a unit)

// The singular values, in descending order.
Eigen::Vector4d singularValues(const Eigen::Matrix<double, 5, 4>& A);
Eigen::Vector3d singularValues(const Eigen::Matrix<double, 6, 3>& A);

// The singular values (descending) and the full right singular vectors V.
struct SingularSystem3 {
    Eigen::Vector3d values;
    Eigen::Matrix3d V;
};
SingularSystem3 singularSystem(const Eigen::Matrix3d& A);
// Of a 3×m matrix, m ≤ 3: the first m values and the top left m×m block of V; the rest zero.
SingularSystem3 singularSystem(const Eigen::Matrix<double, 3, Eigen::Dynamic, 0, 3, 4>& A);

// ---- LU decompositions (DenseSolversLU.cpp)

// With full pivoting: false, and the output untouched, when A is not invertible at Eigen's
// default threshold.
bool fullPivLuInverse(const Eigen::Matrix4d& A, Eigen::Matrix4d& inverse);
bool fullPivLuSolve(const Eigen::Matrix4d& A, const Eigen::Matrix<double, 4, 5>& B, Eigen::Matrix<double, 4, 5>& X);
// With partial pivoting (A invertible).
Eigen::Matrix4f partialPivLuInverse(const Eigen::Matrix4f& A);
Eigen::MatrixXd partialPivLuInverse(const Eigen::MatrixXd& A);

} // namespace QuonMath
