/*
 * Interpolates one tetrahedron's four vertex tensors at a point by barycentric weights and keeps
 * the traceless part of the result restricted to the (u, v) plane. The derivatives along u and v
 * follow the same path. componentGradients gives per-axis gradients of the six tensor components.
 * These are projected onto u and v, rebuilt into symmetric 3×3 matrices, and reduced to the plane
 * by the same restriction.
 */
#include "Fields/FaceTensorFrames.h"

#include "Fields/DegenCurveTracer.h"
#include "Fields/TensorField3D.h"

using QuonMath::Matrix22;
using QuonMath::Matrix33;
using QuonMath::Vector3;

namespace {
// The traceless part of M restricted to the plane of u and v.
Matrix22 inPlane(const Matrix33& M, const Vector3& u, const Vector3& v)
{
    const double uu = Vector3::dot(u, M * u), uv = Vector3::dot(u, M * v), vv = Vector3::dot(v, M * v);
    // Halving uu − vv removes the in-plane trace; for example, uu = 3 and vv = 1 give {1, uv, uv,
    // −1}.
    const double half = 0.5 * (uu - vv);
    return {half, uv, uv, -half};
}

Matrix33 fromComponents(const std::array<double, 6>& c)
{
    // The six components run M00, M01, M02, M11, M12, M22 and are mirrored into a symmetric
    // matrix.
    return {c[0], c[1], c[2], c[1], c[3], c[4], c[2], c[4], c[5]};
}
} // namespace

void computeFaceTensorFrames(const TensorField3D& field, const Tet* tet, Matrix22& T, Matrix22& dTu, Matrix22& dTv,
                             const Vector3& point, const Vector3& u, const Vector3& v)
{
    std::array<Matrix33, 4> M;
    for (int k = 0; k < 4; ++k)
        M[k] = field.vertexTensors[tet->vertices[k]];
    double w[4];
    tet->barycentric(point, w);
    T = inPlane(M[0] * w[0] + M[1] * w[1] + M[2] * w[2] + M[3] * w[3], u, v);
    std::array<std::array<double, 6>, 3> G;
    componentGradients(tet, M, G);
    std::array<double, 6> alongU, alongV;
    for (int k = 0; k < 6; ++k) {
        // G[d][k] pairs axis d with component k, so the weighted sum over d with u's coordinates
        // is component k's derivative along u.
        alongU[k] = G[0][k] * u.x + G[1][k] * u.y + G[2][k] * u.z;
        alongV[k] = G[0][k] * v.x + G[1][k] * v.y + G[2][k] * v.z;
    }
    dTu = inPlane(fromComponents(alongU), u, v);
    dTv = inPlane(fromComponents(alongV), u, v);
}
