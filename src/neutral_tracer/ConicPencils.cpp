// The intersection of two conics through the singular member of their pencil, and the half-turn
// test of the branch frame of a span's complement.
#include "neutral_tracer/ConicPencils.h"

#include "math/Constants.h"
#include "math/DenseSolvers.h"
#include "neutral_tracer/RotatedEigenframe.h"

#include <Eigen/LU>

#include <array>

#include <cmath>
#include <complex>
#include <cstdio>

namespace {

constexpr int qzIterations = 400;
constexpr int halfTurnSamples = 101;

using Complex = std::complex<double>;

// The two null lines of the binary form p·x² + 2β·xy + r·y² (the block of the singular member on
// the two axes beside its vertex), by the stable root formula on the larger end coefficient;
// complex when the form is definite, equal for a square, the two axes for the zero form.
std::array<Eigen::Vector2cd, 2> null_lines(double p, double beta, double r)
{
    if (p == 0.0 && beta == 0.0 && r == 0.0)
        return {Eigen::Vector2cd(1.0, 0.0), Eigen::Vector2cd(0.0, 1.0)};
    const double disc = beta * beta - p * r;
    const Complex h = disc >= 0.0 ? Complex(beta + std::copysign(std::sqrt(disc), beta), 0.0)
                                  : Complex(beta, std::sqrt(-disc));
    Eigen::Vector2cd first, second;
    if (std::abs(p) >= std::abs(r)) {
        first << -r, h;
        second << -h, p;
    } else {
        first << h, -p;
        second << r, -h;
    }
    // A square: one double line, the one carrying the larger end coefficient.
    if (disc == 0.0)
        return {second, second};
    return {first, second};
}

} // namespace

bool qz_pencil_eigen(const Eigen::Matrix3d& A, const Eigen::Matrix3d& B, ComplexPoints4& points)
{
    const QuonMath::RealQZ3 qz = QuonMath::realQZ(A, B, qzIterations);
    if (!qz.success) {
        std::fprintf(stderr, "Could not preform QZ decomposition.\n");
        return false;
    }
    const Eigen::Matrix3d& S = qz.S;
    const Eigen::Matrix3d& T = qz.T;
    // S has one 1×1 diagonal block, whose generalized eigenvalue is real: first or last.
    const int k = S(1, 0) == 0.0 ? 0 : 2;
    Eigen::Vector2d de(T(k, k), -S(k, k));
    const double length = de.norm();
    de = length > 0.0 ? Eigen::Vector2d(de / length) : Eigen::Vector2d(1.0, 0.0);
    const Eigen::Matrix3d D = de(0) * A + de(1) * B;
    const Eigen::Matrix3d& conic = std::abs(de(1)) >= std::abs(de(0)) ? A : B;
    // An orthonormal frame whose k-th axis is the vertex (the null vector of D).
    const Eigen::Matrix3d frame = k == 0 ? Eigen::Matrix3d(qz.Z.transpose()) : qz.Q;
    const Eigen::Matrix3d Df = frame.transpose() * D * frame;
    const Eigen::Matrix3d Cf = frame.transpose() * conic * frame;
    const int i = k == 0 ? 1 : 0, j = k == 0 ? 2 : 1;
    // The lines of −D: the member's sign is free and only orders the two lines.
    const std::array<Eigen::Vector2cd, 2> lines = null_lines(-Df(i, i), -(Df(i, j) + Df(j, i)) / 2.0, -Df(j, j));
    const Eigen::Matrix3cd conicFrame = Cf.cast<Complex>();
    for (int l = 0; l < 2; ++l) {
        Eigen::Vector3cd dir = Eigen::Vector3cd::Zero();
        dir(i) = lines[l](0);
        dir(j) = lines[l](1);
        // vertex + t·dir on the conic: κt² + 2μt + ν = 0.
        const Complex kappa = dir.transpose() * conicFrame * dir;
        const Complex mu = conicFrame.row(k) * dir;
        const Complex nu = Cf(k, k);
        const Complex disc = mu * mu - kappa * nu;
        Complex q;
        if (disc.imag() == 0.0 && mu.imag() == 0.0)
            q = disc.real() >= 0.0 ? Complex(mu.real() + std::copysign(std::sqrt(disc.real()), mu.real()), 0.0)
                                   : Complex(mu.real(), std::sqrt(-disc.real()));
        else {
            const Complex root = std::sqrt(disc);
            q = std::real(std::conj(mu) * root) >= 0.0 ? mu + root : mu - root;
        }
        // The roots −q/κ and −ν/q as homogeneous pairs: κ·vertex − q·dir and q·vertex − ν·dir.
        Eigen::Vector3cd first = -q * dir, second = -nu * dir;
        first(k) += kappa;
        second(k) += q;
        // q = 0 leaves a double root whose pair vanishes: the vertex when it lies on the conic,
        // otherwise (κ = 0) the line's point at infinity.
        if (q == 0.0) {
            first = dir;
            if (nu == 0.0) {
                first.setZero();
                first(k) = 1.0;
            }
            second = first;
        }
        points[2 * l] = frame.cast<Complex>() * first;
        points[2 * l + 1] = frame.cast<Complex>() * second;
    }
    return true;
}

int sample_frame_half_turn(Eigen::Matrix<double, 5, 3> tensors)
{
    const Eigen::Matrix<double, 5, 5> Q = QuonMath::householderQ(tensors);
    const Eigen::Matrix<double, 5, 2> N = Q.rightCols<2>();
    Eigen::Quaterniond running = Eigen::Quaterniond::Identity();
    const std::pair<Eigen::Vector3d, Eigen::Vector3d> start = eval_rotated_eigenframe(N, 0.0, running);
    std::pair<Eigen::Vector3d, Eigen::Vector3d> end = start;
    double phi = 0.0;
    for (int i = 1; i < halfTurnSamples; ++i) {
        phi += QuonMath::pi / (halfTurnSamples - 1);
        end = eval_rotated_eigenframe(N, phi, running);
    }
    const auto aligned = [](const Eigen::Vector3d& v, const Eigen::Vector3d& to) {
        return v.dot(to) < 0.0 ? Eigen::Vector3d(-v) : v;
    };
    const auto& [a0, b0] = start;
    const auto& [a1, b1] = end;
    const double straight = (aligned(a0, a1) - a1).squaredNorm() + (aligned(b0, b1) - b1).squaredNorm();
    const double swapped = (aligned(a0, b1) - b1).squaredNorm() + (aligned(b0, a1) - a1).squaredNorm();
    return static_cast<float>(swapped) > static_cast<float>(straight) ? 2 : 1;
}
