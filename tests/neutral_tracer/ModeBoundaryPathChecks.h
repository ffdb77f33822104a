#pragma once
// Checks of the complex-boundary path of a one-tetrahedron mode-surface tracer: every vertex finite,
// every complex-boundary vertex on its conic, every valid vertex on the surface (the field's mode
// there is the tracer's, its direction a middle eigenvector, its normal along the gradient of the
// mode), every triangle on valid vertices.

#include "neutral_tracer/ModeSurfaceParams.h"
#include "neutral_tracer/ModeSurfaceTracer.h"

#include <gtest/gtest.h>

#include <Eigen/Eigenvalues>

#include <cmath>

namespace mode_path {

inline Eigen::Matrix3d tensorAt(const ModeSurfaceTracer& tracer, const Eigen::Vector3d& p)
{
    const Eigen::Matrix<double, 4, 3> P = tracer.get_tet_points(tracer.tets[0]);
    const Eigen::Vector3d l = tracer.tet_infos[0].inverse_edge_matrix * (p - P.row(0).transpose());
    const Eigen::Vector4d w(1.0 - l.sum(), l(0), l(1), l(2));
    return QuonMath::tensor5_to_matrix(QuonMath::Vector5d(tracer.get_tet_coeffs(tracer.tets[0]).transpose() * w));
}

// a²X + b²Y + c²Z − (cos²β/4)·α² − S/2 of a direction in the tetrahedron's frame (squares X, Y, Z):
// zero on the complex boundary.
inline double conicResidual(const ModeSurfaceTracer& tracer, int tet, const QuonMath::Vector3& direction)
{
    const ModeTetInfo& info = tracer.tet_infos[tet];
    const Eigen::Vector3d p = info.normal_frame.transpose() * toEigen(direction);
    const Eigen::Vector3d squares = p.cwiseProduct(p), l = info.normal_eigenvalues;
    const double alpha = l.dot(squares), k = std::pow(std::cos(tracer.beta), 2);
    return l.cwiseProduct(l).dot(squares) - k / 4.0 * alpha * alpha - l.squaredNorm() / 2.0;
}

// The number of valid vertices checked.
inline int checkBoundaryPath(const ModeSurfaceTracer& tracer)
{
    int valid = 0;
    for (const ModeSurfaceVertex& v : tracer.region_verts) {
        EXPECT_TRUE(toEigen(v.position).allFinite() && toEigen(v.normal).allFinite() &&
                    toEigen(v.direction).allFinite());
        if (v.kind == ModeSurfaceVertex::ComplexBoundary && tracer.mode_value != 0.0) {
            EXPECT_NEAR(conicResidual(tracer, v.source_a, v.direction), 0.0, 1e-12);
        }
        if (v.valid != 1)
            continue;
        ++valid;
        const Eigen::Vector3d p = toEigen(v.position);
        const Eigen::Matrix3d T = tensorAt(tracer, p);
        EXPECT_NEAR(mode_of_tensor(T), tracer.mode_value, 1e-6) << v.kind;
        const Eigen::SelfAdjointEigenSolver<Eigen::Matrix3d> eigen(T);
        EXPECT_NEAR(std::abs(eigen.eigenvectors().col(1).dot(toEigen(v.direction).normalized())), 1.0, 1e-6);
        Eigen::Vector3d gradient;
        const double h = 1e-6;
        for (int i = 0; i < 3; ++i) {
            const Eigen::Vector3d step = h * Eigen::Vector3d::Unit(i);
            gradient(i) =
                (mode_of_tensor(tensorAt(tracer, p + step)) - mode_of_tensor(tensorAt(tracer, p - step))) / (2 * h);
        }
        EXPECT_NEAR(std::abs(toEigen(v.normal).dot(gradient.normalized())), 1.0, 1e-5) << v.kind;
    }
    for (const ModeSurfaceTriangle& t : tracer.mode_triangles) {
        EXPECT_EQ(t.tet, -1);
        for (int i : t.vertices) {
            EXPECT_GE(i, 0);
            EXPECT_LT(i, int(tracer.region_verts.size()));
            if (i >= 0 && i < int(tracer.region_verts.size())) {
                EXPECT_EQ(tracer.region_verts[i].valid, 1);
            }
        }
    }
    for (const auto& tri : tracer.clipped_triangles)
        for (const ModeSurfaceVertex& v : tri)
            EXPECT_TRUE(toEigen(v.position).allFinite() && toEigen(v.normal).allFinite());
    for (const ModeSurfaceVertex& v : tracer.far_verts)
        EXPECT_TRUE(v.position.length() == 0.0 ||
                    std::abs(v.position.length() - ModeSurfaceTracer::FAR_DISTANCE) < 1e-9);
    return valid;
}

} // namespace mode_path
