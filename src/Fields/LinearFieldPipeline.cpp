// The analysis of the linear field as a whole (its vertex tensors, the characteristic tensors, the
// LIC data of the boundary field, section and select-EV directions, the dependents it refreshes,
// the degenerate points, neutral curves and critical points at infinity), the refresh of the
// derived displays, and the invariant polynomials and directional derivatives of the field.
#include "Fields/TensorField3D.h"

#include "Fields/BoundSurfTensorField.h"
#include "Fields/DesignOperations.h"
#include "Fields/InvariantIsoSurfaces.h"
#include "Fields/LinearFieldAnalysis.h"
#include "Fields/LinearFieldMath.h"
#include "Fields/LinearFieldPipeline.h"
#include "Fields/ModeProducts.h"
#include "Fields/NeutralSurfaceDrivers.h"
#include "Fields/NeutralSurfaceState.h"
#include "Fields/SameFramePoints.h"
#include "Miscellaneous/APatchTet.h"
#include "gui/console/ConsoleLog.h"
#include "math/Constants.h"
#include "math/DenseSolvers.h"
#include "math/Matrix22.h"
#include "math/ParallelPass.h"
#include "math/TensorForms.h"
#include "math/WorkStatus.h"

#include <Eigen/LU>

#include <algorithm>
#include <cmath>
#include <functional>

using QuonMath::Matrix22;
using QuonMath::Matrix33;
using QuonMath::Polynomial;
using QuonMath::Vector2;
using QuonMath::Vector3;

namespace {

Eigen::Matrix2d rotation(double phi)
{
    Eigen::Matrix2d R;
    R << std::cos(phi), -std::sin(phi), std::sin(phi), std::cos(phi);
    return R;
}

// The two line directions that the MES LIC draws at a boundary vertex, from the in-plane block B
// of tBarPrime and the complex-boundary angle alpha.
Eigen::Matrix2d mesLicDirections(const TensorField3D& field, const Eigen::Matrix2d& B, double alpha)
{
    using QuonMath::pi;
    const Eigen::Matrix2d P =
        field.useNewA
            ? Eigen::Matrix2d(rotation(alpha / 2 - pi / 4).transpose() * B * rotation(alpha / 2 + pi / 4).transpose())
            : Eigen::Matrix2d(B * rotation(alpha).transpose());
    const double trace = P.trace();
    Eigen::Matrix2d E;
    if (trace * trace - 4.0 * P.determinant() < 0.0) {
        const QuonMath::SymmetricEigen2 symmetric = QuonMath::symmetricEigen(Eigen::Matrix2d(P + P.transpose()));
        E = rotation(pi / 4) * symmetric.eigenvectors;
        if (!field.twoDirsComplex) {
            if (P(0, 1) - P(1, 0) > 0.0)
                E.col(0) = E.col(1);
            else
                E.col(1) = E.col(0);
        }
    } else {
        const QuonMath::EigenResult2 general = QuonMath::eigen2(P);
        E = general.pseudoEigenvectors;
        const Eigen::Matrix2d values = general.pseudoEigenvalueMatrix;
        if (values(1, 1) > values(0, 0))
            E.col(0).swap(E.col(1));
    }
    if (field.majorLic && !field.minorLic)
        E.col(1) = E.col(0);
    else if (field.minorLic && !field.majorLic)
        E.col(0) = E.col(1);
    return E;
}

// The boundary vertex's LIC data from tBarPrime in its tangent frame.
void setLicData(TensorField3D& field, Vertex* s, double alpha)
{
    const Matrix33 F(s->tangentU.x, s->tangentV.x, s->normal.x, s->tangentU.y, s->tangentV.y, s->normal.y,
                     s->tangentU.z, s->tangentV.z, s->normal.z);
    const Matrix33 W = F.transpose() * field.tBarPrime * F;
    if (field.showNeutralSurfaceLic) {
        setBoundSurfVertexValue(field.boundSurfField, (W.m00 - W.m11) / 2.0, W.m01, s);
        return;
    }
    Eigen::Matrix2d B;
    B << W.m00, W.m01, W.m10, W.m11;
    const Eigen::Matrix2d E = mesLicDirections(field, B, alpha);
    setBoundSurfVertexDirections(s, Vector2(E(0, 0), E(1, 0)), field.boundSurfField, Vector2(E(0, 1), E(1, 1)));
}

} // namespace

void analyzeLinearField(TensorField3D& field)
{
    static_cast<LinearFieldAnalysisResults&>(field) =
        analyzeLinearFieldBasis(field, field.modeValue, field.mesh->vertices.size());
    const double alpha = complexBoundaryAngle(field.modeValue);

    // The vertex tensors from the scaled coefficients.
    writeLinearFieldTensors(field, field, field);
    if (field.boundSurfField && (field.showNeutralSurfaceLic || field.showMesLic))
        for (const TetVert* v : field.mesh->vertices)
            if (v->surfaceVertex)
                setLicData(field, v->surfaceVertex, alpha);

    // The dependents; what the views derive from the field is rebuilt by the next draw that shows it.
    refreshVisualizations(field);
    field.buildInvariantPolynomials();
    field.markModeProductsStale();
    field.selectEvDirsStale = true;
    field.sphereIntersectionStale = true;
}

void runRefreshStage(const QuonMath::LongWork& longWork, const char* stage, const std::function<void()>& build)
{
    QuonMath::runLongWork(longWork, refreshTitle, [&](QuonMath::WorkStatus& status) {
        status.enter(stage);
        build();
    });
}

void refreshVisualizations(TensorField3D& field)
{
    // The rebuilds touch neither GL nor the toolkit and take seconds at a fine sampling or over a
    // large mesh: each goes under the progress dialog, its input read here (the panels' texts).
    NeutralSurfaceState& neutral = field.neutralSurface();
    if (neutral.showClippingNeutralSurface || neutral.showNeutralSurfaceQuads) {
        const NeutralSurfaceInput input = neutralSurfaceInput(neutral, field, field, field.panelText);
        runRefreshStage(field.longWork, "Building the neutral surface", [&] { neutral.buildNeutralSurface(input); });
    }
    if (field.showModeSurfaceTetMesh)
        buildTetMeshModeSurface(field, field, field, field, field.longWork);
    if (field.showAPatch)
        runRefreshStage(field.longWork, "Building the A-patches", [&] {
            field.setupAPatch(field);
            field.aPatchControlPoints = field.aPatch->controlPoints;
            field.aPatchPolygons = field.aPatch->polygons;
            field.aPatchUnresolvedTets = field.aPatch->unresolvedTets;
        });
    // Always: the next draw rebuilds the parameterised neutral surface, the mode surfaces, the
    // same-frame points and the iso-surfaces for the current field.
    field.neutralSurface().invalidateNeutralParamSurface();
    field.releaseModeSurfaceTracers();
    field.sameFramePoints().invalidateSameFramePoints();
    field.isoSurfaces().invalidateIsoSurfaces();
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
