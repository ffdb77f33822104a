// The linear field's default coefficients, the refresh of the derived displays, and the invariant
// polynomials and directional derivatives of the field.
#include "Fields/TensorField3D.h"

#include "Fields/FieldFiles.h"
#include "Fields/LinearFieldMath.h"
#include "Fields/LinearFieldPipeline.h"
#include "Fields/ModeProducts.h"
#include "Fields/ModeSurfaceDrivers.h"
#include "Fields/NeutralSurfaceDrivers.h"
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

void setDefaultLinearCoefficients(TensorField3D& field)
{
    field.linCoeffs = defaultLinearCoefficients;
    // A missing default file leaves the table in force.
    readLinearFieldFile(defaultLinearFieldPath, field);
}

void loadDefaultLinearField(TensorField3D& field)
{
    setDefaultLinearCoefficients(field);
    analyzeLinearField(field);
}

void extractNormIsoSurface(TensorField3D& field)
{
    field.buildNormIsoSurface(field.vertexTensors, field.linCoeffs);
    refreshVisualizations(field);
}

void refreshVisualizations(TensorField3D& field)
{
    if (field.showMatchingTetsNeutralSurface)
        field.extractDetIsoSurface(field.vertexTensors, field.linCoeffs);
    if (field.showClippingNeutralSurface || field.showNeutralSurfaceQuads) {
        field.invalidateNeutralSurface();
        field.ensureNeutralSurface(neutralSurfaceInput(field, field, field, field.panelText));
    }
    if (field.showModeSurfaceMarchingTets)
        field.extractModeIsoSurface(field.vertexTensors, field.linCoeffs, field.modeValue);
    if (field.showModeSurfaceTetMesh)
        buildTetMeshModeSurface(field, field, field, field);
    if (field.showSameFrameVerts) {
        // Truncated toward zero; text beyond the int range (or "nan") is held inside it.
        const auto index = [](double v) {
            return v != v ? 0 : static_cast<int>(std::clamp(v, -2147483648.0, 2147483647.0));
        };
        findSameFrameVertices(field, field, field, field, field.panelText, index(field.panelText.sameFrameFirst()),
                              index(field.panelText.sameFrameSecond()), field.sameFrameAll,
                              field.showSameFrameLinesOnModeSurface);
    }
    if (field.showGammaRZeroPoints)
        findGammaRZeroPoints(field, field, field, field, field.panelText);
    if (field.showAPatch) {
        field.setupAPatch(field);
        field.aPatchControlPoints = field.aPatch->controlPoints;
        field.aPatchPolygons = field.aPatch->polygons;
        field.aPatchUnresolvedTets = field.aPatch->unresolvedTets;
    }
    // Always: the next draw rebuilds the parameterised neutral surface and the mode surfaces for
    // the current field.
    field.invalidateNeutralParamSurface();
    field.invalidateModeSurface();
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
