// The field's view for its analysis objects: scaled corner tensors, and the per-vertex field of a
// tetrahedron with its derivatives in a frame.
#include "Fields/TetFieldView.h"

#include "math/TensorForms.h"

using QuonMath::fiveComponents;
using QuonMath::Matrix22;
using QuonMath::Matrix33;
using QuonMath::tracelessFromFive;
using QuonMath::Vector3;

namespace {

// The rows of R as a matrix: local = R·world.
Matrix33 localFrame(const TetFrame& f)
{
    // R·(p − origin) gives local coordinates, as tensorAndDerivativesInFrame uses it.
    return {f.axisU.x, f.axisU.y, f.axisU.z, f.axisV.x, f.axisV.y, f.axisV.z, f.axisW.x, f.axisW.y, f.axisW.z};
}

Matrix22 tracelessUpperBlock(const Matrix33& m)
{
    // Subtracts the mean of the two diagonal entries; diagonals 3 and 1 give h = 2 and become 1
    // and −1.
    const double h = (m.m00 + m.m11) / 2.0;
    return {m.m00 - h, m.m01, m.m10, m.m11 - h};
}

} // namespace

Matrix33 TetFieldView::scaledTensor(const Tet* tet, const TetVert* v) const
{
    // Scale 2 halves the vertex tensors; a scale of zero or less gives the zero matrix.
    const double scale = tetMaxNorm[tet];
    return scale > 0.0 ? vertexTensors[v] * (1.0 / scale) : Matrix33();
}

void TetFieldView::scaledTetTensors(const Tet* tet, std::array<Matrix33, 4>& M) const
{
    for (int k = 0; k < 4; ++k)
        M[k] = scaledTensor(tet, tet->vertices[k]);
}

Eigen::Matrix<double, 5, 4> tetLocalLinearField(const TetFieldView& field, const Tet* tet)
{
    // Uses the tetrahedron's own frame.
    return tetLocalLinearField(field, tet, tet->frame());
}

Eigen::Matrix<double, 5, 4> tetLocalLinearField(const TetFieldView& field, const Tet* tet, const TetFrame& frame)
{
    const Vector3* q = frame.localCoords;
    // Only these components are read, so the frame must place vertex 0 at the origin, vertex 1 at
    // (a,0,0), vertex 2 at (b,c,0) and vertex 3 at (d,e,f). a, c and f must be nonzero.
    const double a = q[1].x, b = q[2].x, c = q[2].y, d = q[3].x, e = q[3].y, f = q[3].z;
    const Matrix33* T[4];
    for (int k = 0; k < 4; ++k)
        T[k] = &field.vertexTensors[tet->vertices[k]];
    const auto component = [](const Matrix33& m, int i) { return fiveComponents(m)[i]; };
    Eigen::Matrix<double, 5, 4> out;
    // Forward substitution solves m_k = m0 + gradient·q_k for each of the five components. With a
    // = 2, m0 = 1 and vertex 1's value 3, gx = 1.
    for (int i = 0; i < 5; ++i) {
        const double m0 = component(*T[0], i);
        const double gx = (component(*T[1], i) - m0) / a;
        const double gy = (component(*T[2], i) - b * gx - m0) / c;
        const double gz = (component(*T[3], i) - d * gx - e * gy - m0) / f;
        // Column 0 is the value at vertex 0, columns 1 to 3 its gradient in local coordinates.
        out.row(i) << m0, gx, gy, gz;
    }
    // The world-frame tensors of each column into the tet's local frame.
    const Matrix33 R = localFrame(frame);
    for (int k = 0; k < 4; ++k) {
        // Each column is rotated as a traceless tensor, R·T·Rᵀ. Because the field is linear, this
        // rotates the gradient columns correctly too.
        const Matrix33 local = R * tracelessFromFive(out.col(k).data()) * R.transpose();
        const std::array<double, 5> rotated = fiveComponents(local);
        out.col(k) = Eigen::Map<const Eigen::Matrix<double, 5, 1>>(rotated.data());
    }
    return out;
}

void tensorAndDerivativesInFrame(const TetFieldView& field, const Tet* tet, Matrix33& tensor, Matrix33& derivU,
                                 Matrix33& derivV, const Vector3& p, const Vector3& u, const Vector3& v)
{
    const Vector3 n = Vector3::cross(u, v);
    const TetFrame frame = tet->frame();
    const Matrix33 R = localFrame(frame);
    const Vector3 q = R * (p - frame.origin), lu = R * u, lv = R * v, ln = R * n;
    // Its columns are u, v and u×v in local coordinates, so Fᵀ·T·F expresses a tensor in that
    // basis.
    const Matrix33 F(lu.x, lv.x, ln.x, lu.y, lv.y, ln.y, lu.z, lv.z, ln.z);
    const Eigen::Matrix<double, 5, 4> L = tetLocalLinearField(field, tet, frame);
    double value[5], alongU[5], alongV[5];
    for (int i = 0; i < 5; ++i) {
        const Vector3 gradient(L(i, 1), L(i, 2), L(i, 3));
        value[i] = L(i, 0) + Vector3::dot(q, gradient);
        // Directional derivatives along u and v of each linear component.
        alongU[i] = Vector3::dot(gradient, lu);
        alongV[i] = Vector3::dot(gradient, lv);
    }
    const Matrix33 Ft = F.transpose();
    tensor = Ft * tracelessFromFive(value) * F;
    derivU = Ft * tracelessFromFive(alongU) * F;
    derivV = Ft * tracelessFromFive(alongV) * F;
}

void computeFaceTensorFrames(const TetFieldView& field, const Tet* tet, Matrix22& tensor, Matrix22& derivU,
                             Matrix22& derivV, const Vector3& p, const Vector3& u, const Vector3& v)
{
    Matrix33 t, du, dv;
    tensorAndDerivativesInFrame(field, tet, t, du, dv, p, u, v);
    // The u,v block of each tensor in the (u, v, u×v) basis, made traceless.
    tensor = tracelessUpperBlock(t);
    derivU = tracelessUpperBlock(du);
    derivV = tracelessUpperBlock(dv);
}
