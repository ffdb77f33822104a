// The linear field's default coefficients, the refresh of the derived displays, and the invariant
// polynomials and directional derivatives of the field.
#include "Fields/TensorField3D.h"

#include "Fields/FieldFiles.h"
#include "Fields/LinearFieldMath.h"
#include "Miscellaneous/APatchTet.h"
#include "math/Matrix22.h"
#include "math/ParallelPass.h"

#include <algorithm>
#include <cmath>

using QuonMath::Matrix22;
using QuonMath::Matrix33;
using QuonMath::Polynomial;
using QuonMath::Vector3;

namespace {

// (x, y, z, constant) per component M00, M01, M02, M11, M12.
// clang-format off
constexpr QuonMath::LinearCoefficients defaultLinearCoefficients = {{
    2.0, -1.0, -1.0, 0.5, //
    0.0, 0.5,  -1.0, 0.0, //
    1.0, 0.0,  0.0,  0.3, //
    -1.0, 2.0, -1.0, 0.0, //
    0.5, 1.0,  0.0,  0.0}};
// clang-format on

} // namespace

void TensorField3D::loadDefaultLinearField()
{
    linCoeffs = defaultLinearCoefficients;
    // A missing default file leaves the table in force.
    readLinearFieldFile(defaultLinearFieldPath, *this);
    analyzeLinearField();
}

void TensorField3D::extractNormIsoSurface()
{
    buildNormIsoSurface(vertexTensors, linCoeffs);
    refreshVisualizations();
}

void TensorField3D::refreshVisualizations()
{
    if (showMatchingTetsNeutralSurface)
        extractDetIsoSurface(vertexTensors, linCoeffs);
    // The build makes the scene's context current first.
    if (showClippingNeutralSurface || showNeutralSurfaceQuads)
        buildNeutralSurface();
    if (showModeSurfaceMarchingTets)
        extractModeIsoSurface(vertexTensors, linCoeffs, modeValue);
    if (showModeSurfaceTetMesh)
        buildTetMeshModeSurface();
    if (showSameFrameVerts) {
        // Truncated toward zero; text beyond the int range (or "nan") is held inside it.
        const auto index = [](double v) {
            return v != v ? 0 : static_cast<int>(std::clamp(v, -2147483648.0, 2147483647.0));
        };
        findSameFrameVertices(index(panelText.sameFrameFirst()), index(panelText.sameFrameSecond()), sameFrameAll,
                              showSameFrameLinesOnModeSurface);
    }
    if (showGammaRZeroPoints)
        findGammaRZeroPoints();
    if (showAPatch) {
        setupAPatch(*this);
        aPatchControlPoints = aPatch->controlPoints;
        aPatchPolygons = aPatch->polygons;
        aPatchUnresolvedTets = aPatch->unresolvedTets;
    }
    // Always: the next draw rebuilds the parameterised neutral surface and the mode surfaces for
    // the current field.
    releaseNeutralParamSurfaceTracer();
    releaseModeSurfaceTracers();
}

double LinearFieldBasis::directionalGradient(double x, double y, double z) const
{
    Vector3 d(x, y, z);
    d.normalize();
    const Matrix33 G = linCoeffs.TX() * d.x + linCoeffs.TY() * d.y + linCoeffs.TZ() * d.z;
    return Vector3::dot(d, G * d);
}

void LinearFieldBasis::buildInvariantPolynomials()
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
