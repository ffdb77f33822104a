// Inside one tetrahedron: a direction's surface point (as barycentric weights), on the sheets and
// on the complex boundary, the normals of surface points, and the map back from a point to its
// direction.
#include "neutral_tracer/ModeSurfaceTracer.h"

#include "math/Constants.h"
#include "neutral_tracer/ModeSurfaceParams.h"

#include <Eigen/Geometry>
#include <Eigen/LU>

#include <cmath>

Eigen::Matrix3d ModeSurfaceTracer::direction_tensor(int tet, const Eigen::Vector3d& direction, double m, double angle,
                                                    bool boundary, bool* real) const
{
    // The tetrahedron's normal tensor is the only per-tetrahedron input; `real` may be null when
    // the caller does not need to know whether the direction has a real tensor.
    return mode_direction_tensor(tet_infos[tet].normal_tensor, direction, m, angle, boundary, real);
}

Eigen::Vector4d ModeSurfaceTracer::weights_of_tensor(int tet, const Eigen::Matrix3d& T) const
{
    // A traceless symmetric tensor is fixed by these five entries, since T(2,2) = −T(0,0) −
    // T(1,1); the tetrahedron's stored QR turns them into four vertex weights.
    const QuonMath::Vector5d t(T(0, 0), T(0, 1), T(0, 2), T(1, 1), T(1, 2));
    return QuonMath::solve(tet_infos[tet].coeff_qr, t);
}

bool ModeSurfaceTracer::weights_of_direction(int tet, const QuonMath::Vector3& d, double m,
                                             Eigen::Vector4d& weights) const
{
    // Zeroed first, so a direction with no real tensor leaves weights summing to 0, which callers
    // read as failure.
    weights.setZero();
    bool real = false;
    const Eigen::Matrix3d T = direction_tensor(tet, toEigen(d), m, mode_angle(m), false, &real);
    if (!real)
        return false; // d lies outside this tetrahedron's parameter domain
    weights = weights_of_tensor(tet, T);
    return true;
}

Eigen::Vector4d ModeSurfaceTracer::boundary_weights_of_direction(int tet, const QuonMath::Vector3& d) const
{
    // The real flag is not requested here, so the weights are returned whether or not the tensor
    // is real.
    return weights_of_tensor(tet, direction_tensor(tet, toEigen(d), mode_value, beta, true));
}

bool ModeSurfaceTracer::boundary_point_of_direction(int tet, const QuonMath::Vector3& d, QuonMath::Vector3& point) const
{
    const Eigen::Vector4d w = boundary_weights_of_direction(tet, d);
    // Dividing by the sum gives barycentric weights; the point is written even when s ≤ 0 and is
    // then meaningless.
    const double s = w.sum();
    point = fromEigen(get_tet_points(tets[tet]).transpose() * (w / s));
    return s > 0.0;
}

QuonMath::Vector3 ModeSurfaceTracer::gradient_normal(int tet, const Eigen::Matrix3d& T) const
{
    const Eigen::Matrix<double, 4, 5> C = get_tet_coeffs(tets[tet]);
    const Eigen::Matrix3d adj = adjugate(T);
    // With this scale, g(j) is |T|³ times the derivative of det(T)/|T|³ along vertex tensor j, a
    // quantity unchanged by positive scaling of T.
    const double scale = 3.0 * T.determinant() / T.squaredNorm();
    Eigen::Vector4d g;
    for (int j = 0; j < 4; ++j) {
        const Eigen::Matrix3d Tj = QuonMath::tensor5_to_matrix(C.row(j).transpose());
        g(j) = adj.cwiseProduct(Tj).sum() - scale * T.cwiseProduct(Tj).sum();
    }
    // The rows of the inverse edge matrix are the gradients of the weights of V1, V2, V3.
    const Eigen::Vector3d gradient =
        tet_infos[tet].inverse_edge_matrix.transpose() * (g.tail<3>().array() - g(0)).matrix();
    // A zero gradient gives a zero normal.
    return fromEigen(unit_or_zero(gradient));
}

QuonMath::Vector3 ModeSurfaceTracer::normal_at_weights(int tet, const Eigen::Vector4d& weights) const
{
    // The weights need not sum to 1: scaling T by any nonzero s scales g by s², so the normal is
    // the same.
    const QuonMath::Vector5d t = get_tet_coeffs(tets[tet]).transpose() * weights;
    return gradient_normal(tet, QuonMath::tensor5_to_matrix(t));
}

QuonMath::Vector3 ModeSurfaceTracer::normal_at_face_point(int tet, int face, const Eigen::Vector3d& barycentric) const
{
    const std::array<int, 3>& v = faces[face].vertices;
    // The tensor comes from the face's three vertices, but its gradient is taken against all four
    // vertex tensors of the tetrahedron.
    const QuonMath::Vector5d t = get_tri_coeffs(v[0], v[1], v[2]).transpose() * barycentric;
    return gradient_normal(tet, QuonMath::tensor5_to_matrix(t));
}

QuonMath::Vector3 ModeSurfaceTracer::surface_normal(int tet, const QuonMath::Vector3& u) const
{
    return gradient_normal(tet, direction_tensor(tet, toEigen(u), mode_value, beta, false));
}

QuonMath::Vector3 ModeSurfaceTracer::complex_boundary_normal(int tet, const QuonMath::Vector3& u) const
{
    return gradient_normal(tet, direction_tensor(tet, toEigen(u), mode_value, beta, true));
}

bool ModeSurfaceTracer::eval_param_point(int tet, const QuonMath::Vector3& d, double m, QuonMath::Vector3& point) const
{
    Eigen::Vector4d w;
    // The result is ignored on purpose: on failure the weights stay zero, their sum is 0, and the
    // test below returns false.
    weights_of_direction(tet, d, m, w);
    const double s = w.sum();
    // Written as a negation so that a sum that is not a number also fails.
    if (!(s > 0.0))
        return false;
    point = fromEigen(get_tet_points(tets[tet]).transpose() * (w / s));
    return true;
}

QuonMath::Vector3 ModeSurfaceTracer::eval_param_tensor(int tet, const QuonMath::Vector3& p, double m) const
{
    const MeshTetRecord& record = tets[tet];
    // Barycentric coordinates of p relative to vertex 0; λ0 is whatever remains of 1, so λ sums to
    // 1 even for points outside the tetrahedron.
    const Eigen::Vector3d l = tet_infos[tet].inverse_edge_matrix * toEigen(p - vertices[record.vertices[0]].position);
    const Eigen::Vector4d lambda(1.0 - (l(0) + l(1) + l(2)), l(0), l(1), l(2));
    const QuonMath::Vector5d tau = get_tet_coeffs(record).transpose() * lambda;
    // The result is the oriented middle eigenvector of the interpolated tensor, not the tensor
    // itself.
    return oriented_medium_eigenvector(tau, m, tet_infos[tet].normal_tensor);
}
