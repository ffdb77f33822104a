// The linear field's coefficients (matrix form, defaults, the analytic test field), the refresh of
// the derived displays, and the invariant polynomials and directional derivatives of the field.
#include "Fields/TensorField3D.h"

#include "Fields/FieldFiles.h"
#include "Fields/LinearFieldMath.h"
#include "Miscellaneous/APatchTet.h"
#include "math/Matrix22.h"
#include "math/ParallelPass.h"

#include <cmath>

using QuonMath::Matrix22;
using QuonMath::Matrix33;
using QuonMath::Polynomial;
using QuonMath::Vector3;

namespace {

// (x, y, z, constant) per component M00, M01, M02, M11, M12.
constexpr std::array<double, 20> defaultLinearCoefficients = {
    2.0, -1.0, -1.0, 0.5, //
    0.0, 0.5,  -1.0, 0.0, //
    1.0, 0.0,  0.0,  0.3, //
    -1.0, 2.0, -1.0, 0.0, //
    0.5, 1.0,  0.0,  0.0};

Matrix33 tracelessFromComponents(const double m[5])
{
    return {m[0], m[1], m[2], m[1], m[3], m[4], m[2], m[4], -(m[0] + m[3])};
}

// The rows of R as a matrix: local = R·world.
Matrix33 localFrame(const Tet* tet)
{
    return {tet->axisU.x, tet->axisU.y, tet->axisU.z, tet->axisV.x, tet->axisV.y,
            tet->axisV.z, tet->axisW.x, tet->axisW.y, tet->axisW.z};
}

Matrix22 tracelessUpperBlock(const Matrix33& m)
{
    const double h = (m.m00 + m.m11) / 2.0;
    return {m.m00 - h, m.m01, m.m10, m.m11 - h};
}

} // namespace

Eigen::Matrix<double, 5, 4> TensorField3D::getCoefficientMatrix() const
{
    Eigen::Matrix<double, 5, 4> A;
    for (int i = 0; i < 5; ++i)
        for (int k = 0; k < 4; ++k)
            A(i, k) = linCoeffs[4 * i + k];
    return A;
}

void TensorField3D::loadDefaultLinearField()
{
    linCoeffs = defaultLinearCoefficients;
    // A missing default file leaves the table in force.
    readLinearFieldFile(defaultLinearFieldPath, *this);
    analyzeLinearField();
}

void TensorField3D::setTestField(double a)
{
    waitForStreamTrace();
    QuonMath::parallelFor(mesh->vertices.size(), [&](int i) {
        const Vector3& p = mesh->vertices[i]->position;
        const double s = (a * p.x) * (a * p.x) + p.z * p.z;
        vertexTensors.values[i] = Matrix33(1.0 - s, p.y, 0.0, p.y, s, 0.0, 0.0, 0.0, -1.0);
    });
    updateTensorInfos();
}

void TensorField3D::refreshVisualizations()
{
    if (showMatchingTetsNeutralSurface)
        extractDetIsoSurface();
    // The build makes the scene's context current first.
    if (showClippingNeutralSurface || showNeutralSurfaceQuads)
        buildNeutralSurface();
    if (showModeSurfaceMarchingTets)
        extractModeIsoSurface();
    if (showAPatch) {
        setupAPatch();
        aPatchControlPoints = aPatch->controlPoints;
        aPatchPolygons = aPatch->polygons;
        aPatchUnresolvedTets = aPatch->unresolvedTets;
    }
}

double TensorField3D::directionalGradient(double x, double y, double z) const
{
    Vector3 d(x, y, z);
    d.normalize();
    const Matrix33 G = basisTensor(linCoeffs, 0) * d.x + basisTensor(linCoeffs, 1) * d.y +
                       basisTensor(linCoeffs, 2) * d.z;
    return Vector3::dot(d, G * d);
}

void TensorField3D::buildInvariantPolynomials()
{
    Polynomial N, D;
    linearFieldInvariants(linCoeffs, N, D);
    Polynomial dN[3], dD[3];
    for (int k = 0; k < 3; ++k) {
        dN[k] = N.derivative(k);
        dD[k] = D.derivative(k);
    }
    gradCrossPolys[0] = dD[0] * dN[1] - dD[1] * dN[0];
    gradCrossPolys[1] = dD[1] * dN[2] - dD[2] * dN[1];
    gradCrossPolys[2] = dD[2] * dN[0] - dD[0] * dN[2];
}

void TensorField3D::tetLocalLinearField(const Tet* tet, double out[20]) const
{
    const Vector3* q = tet->localCoords;
    const double a = q[1].x, b = q[2].x, c = q[2].y, d = q[3].x, e = q[3].y, f = q[3].z;
    const Matrix33* T[4];
    for (int k = 0; k < 4; ++k)
        T[k] = &vertexTensors[tet->vertices[k]];
    const auto component = [](const Matrix33& m, int i) {
        const double entries[5] = {m.m00, m.m01, m.m02, m.m11, m.m12};
        return entries[i];
    };
    for (int i = 0; i < 5; ++i) {
        const double m0 = component(*T[0], i);
        const double gx = (component(*T[1], i) - m0) / a;
        const double gy = (component(*T[2], i) - b * gx - m0) / c;
        const double gz = (component(*T[3], i) - d * gx - e * gy - m0) / f;
        out[4 * i] = m0;
        out[4 * i + 1] = gx;
        out[4 * i + 2] = gy;
        out[4 * i + 3] = gz;
    }
    // The world-frame tensors of each column into the tet's local frame.
    const Matrix33 R = localFrame(tet);
    for (int k = 0; k < 4; ++k) {
        const double m[5] = {out[k], out[4 + k], out[8 + k], out[12 + k], out[16 + k]};
        const Matrix33 local = R * tracelessFromComponents(m) * R.transpose();
        const double rotated[5] = {local.m00, local.m01, local.m02, local.m11, local.m12};
        for (int i = 0; i < 5; ++i)
            out[4 * i + k] = rotated[i];
    }
}

void TensorField3D::tensorAndDerivativesInFrame(const Tet* tet, Matrix33& tensor, Matrix33& derivU,
                                                Matrix33& derivV, const Vector3& p, const Vector3& u,
                                                const Vector3& v) const
{
    const Vector3 n = Vector3::cross(u, v);
    const Matrix33 R = localFrame(tet);
    const Vector3 q = R * (p - tet->origin), lu = R * u, lv = R * v, ln = R * n;
    const Matrix33 F(lu.x, lv.x, ln.x, lu.y, lv.y, ln.y, lu.z, lv.z, ln.z);
    double L[20];
    tetLocalLinearField(tet, L);
    double value[5], alongU[5], alongV[5];
    for (int i = 0; i < 5; ++i) {
        const Vector3 gradient(L[4 * i + 1], L[4 * i + 2], L[4 * i + 3]);
        value[i] = L[4 * i] + Vector3::dot(q, gradient);
        alongU[i] = Vector3::dot(gradient, lu);
        alongV[i] = Vector3::dot(gradient, lv);
    }
    const Matrix33 Ft = F.transpose();
    tensor = Ft * tracelessFromComponents(value) * F;
    derivU = Ft * tracelessFromComponents(alongU) * F;
    derivV = Ft * tracelessFromComponents(alongV) * F;
}

void TensorField3D::computeFaceTensorFrames(const Tet* tet, Matrix22& tensor, Matrix22& derivU, Matrix22& derivV,
                                            const Vector3& p, const Vector3& u, const Vector3& v) const
{
    Matrix33 t, du, dv;
    tensorAndDerivativesInFrame(tet, t, du, dv, p, u, v);
    tensor = tracelessUpperBlock(t);
    derivU = tracelessUpperBlock(du);
    derivV = tracelessUpperBlock(dv);
}
