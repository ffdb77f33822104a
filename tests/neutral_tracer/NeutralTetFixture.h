#pragma once
// Random tetrahedra for the neutral-surface tests: near the unit corner tetrahedron, with random
// vertex tensors.

#include "math/TensorForms.h"
#include "neutral_tracer/NeutralMath.h"
#include "neutral_tracer/NeutralSurfaceRecords.h"

#include <random>

namespace neutral_fixture {

// The tensor of the tetrahedron's linear field at barycentric weights w (Σ w = 1).
inline Eigen::Matrix3d tensorAt(const NeutralTetInfo& info, const Eigen::Vector4d& w)
{
    Eigen::Matrix3d T = Eigen::Matrix3d::Zero();
    for (int k = 0; k < 4; ++k)
        T += w[k] * QuonMath::tensor5_to_matrix(info.coeffs[k]);
    return T;
}

inline NeutralTetInput randomTet(std::mt19937& random)
{
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    NeutralTetInput in;
    in.points = {QuonMath::Vector3(0, 0, 0), QuonMath::Vector3(1, 0, 0), QuonMath::Vector3(0, 1, 0),
                 QuonMath::Vector3(0, 0, 1)};
    for (QuonMath::Vector3& p : in.points)
        p += QuonMath::Vector3(0.2 * u(random), 0.2 * u(random), 0.2 * u(random));
    for (QuonMath::Vector5d& c : in.coeffs)
        c << u(random), u(random), u(random), u(random), u(random);
    return in;
}

} // namespace neutral_fixture
