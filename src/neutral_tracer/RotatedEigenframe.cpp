// The continued eigen-frame of a tensor on a circle of the complement of a span.
#include "neutral_tracer/RotatedEigenframe.h"

#include "math/DenseSolvers.h"

#include <Eigen/Geometry>
#include <Eigen/LU>

#include <cmath>

Eigen::Matrix3d dual_tensor_matrix(const QuonMath::Vector5d& x)
{
    Eigen::Matrix3d m;
    m << (2.0 * x(0) - x(3)) / 3.0, x(1) / 2.0, x(2) / 2.0,
         x(1) / 2.0, (2.0 * x(3) - x(0)) / 3.0, x(4) / 2.0,
         x(2) / 2.0, x(4) / 2.0, -(x(0) + x(3)) / 3.0;
    return m;
}

std::pair<Eigen::Vector3d, Eigen::Vector3d> eval_rotated_eigenframe(const Eigen::Matrix<double, 5, 2>& N, double phi,
                                                                    Eigen::Quaterniond& running)
{
    const QuonMath::Vector5d x = std::cos(phi) * N.col(0) + std::sin(phi) * N.col(1);
    const QuonMath::SymmetricEigen3 eigen = QuonMath::symmetricEigen(dual_tensor_matrix(x));
    Eigen::Matrix3d frame = eigen.eigenvectors;
    if (frame.determinant() < 0.0)
        frame = -frame;
    const Eigen::Quaterniond q(frame);
    // The eigenvectors are known up to sign only: of the four frames with the same axes, take the
    // one nearest to the previous sample, q times a half-turn about an axis (or the identity).
    const Eigen::Vector4d relative = (q.inverse() * running).coeffs(); // x, y, z, w
    int largest = 0;
    for (int i = 1; i < 4; ++i)
        if (std::abs(relative(i)) >= std::abs(relative(largest)))
            largest = i;
    Eigen::Vector4d unit = Eigen::Vector4d::Zero();
    unit(largest) = relative(largest) < 0.0 ? -1.0 : 1.0;
    running = q * Eigen::Quaterniond(unit);
    const Eigen::Vector3d& mu = eigen.eigenvalues;
    const double spread = std::sqrt(mu(2) - mu(0));
    const double a = std::sqrt(mu(1) - mu(0)) / spread, b = std::sqrt(mu(2) - mu(1)) / spread;
    const Eigen::Matrix3d R = running.toRotationMatrix();
    return {R * Eigen::Vector3d(a, 0.0, b), R * Eigen::Vector3d(a, 0.0, -b)};
}
