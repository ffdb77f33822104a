// The analysis of the linear field as a whole: its vertex tensors, the characteristic tensors
// t0Prime and tBarPrime, the LIC data of the boundary field, section and select-EV directions,
// the dependents it refreshes, the degenerate points, neutral curves and critical points at
// infinity, and the zero curves on the sphere of directions.
#include "Fields/TensorField3D.h"

#include "Fields/BoundSurfTensorField.h"
#include "Fields/DesignOperations.h"
#include "Fields/LinearFieldAnalysis.h"
#include "Fields/LinearFieldMath.h"
#include "Fields/LinearFieldPipeline.h"
#include "Fields/ModeProducts.h"
#include "Fields/ModeSurfaceDrivers.h"
#include "gui/console/ConsoleLog.h"
#include "math/Constants.h"
#include "math/DenseSolvers.h"
#include "math/ParallelPass.h"
#include "math/TensorForms.h"
#include "neutral_tracer/ConicPencils.h"

#include <Eigen/LU>

#include <algorithm>
#include <cmath>

using QuonMath::Matrix33;
using QuonMath::Vector2;
using QuonMath::Vector3;

namespace {

using CoefficientMatrix = Eigen::Matrix<double, 5, 4>;

// The position given for every corner of the plane at infinity; the records' positions go unused.
constexpr double farPosition = 10000.0;

// The least-squares solution X of A·X = I5: the rows of the columns beyond A's numerical rank are
// zero (so A = 0 gives X = 0), which the QR's own solve does not give for an exactly zero A.
Eigen::Matrix<double, 4, 5> leastSquaresInverse(const QuonMath::ColPivQR<5, 4>& qr)
{
    const int rank = qr.rank;
    const Eigen::Matrix<double, 5, 5> Qt = QuonMath::householderQ(qr).transpose();
    Eigen::Matrix<double, 4, 5> Y = Eigen::Matrix<double, 4, 5>::Zero();
    Y.topRows(rank) = qr.packed.topLeftCorner(rank, rank).triangularView<Eigen::Upper>().solve(Qt.topRows(rank));
    return qr.permutation * Y;
}

Matrix33 dualTensor(const Eigen::Matrix<double, 5, 1>& q)
{
    return QuonMath::tracelessTensorFrom5(q(0), q(1), q(2), q(3), q(4));
}

// The unit tensor Frobenius-orthogonal to T0, TX, TY and TZ, with det ≥ 0, and its eigen data.
void computeTBarPrime(const LinearFieldBasis& basis, LinearFieldResults& field)
{
    const CoefficientMatrix A = basis.getCoefficientMatrix();
    const Eigen::Matrix<double, 5, 5> Q = QuonMath::householderQ(A);
    Matrix33 C = dualTensor(Q.col(4));
    if (C.determinant() < 0.0)
        C = C * -1.0;
    double l[3];
    Vector3 e[3];
    C.getEigenSystem(l[0], l[1], l[2], e[0], e[1], e[2]);
    std::copy(l, l + 3, field.tBarPrimeEigenvalues.begin());
    std::copy(e, e + 3, field.tBarPrimeEigenvectors.begin());
    field.tBarPrimeNorm = C.frobeniusNorm();
    field.tBarPrimeDet = C.determinant();
    field.tBarPrimeMode = tensorMode(field.tBarPrimeDet, field.tBarPrimeNorm);
    field.tBarPrime = C;
}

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

Vector3 normalizedUnlessZero(Vector3 v)
{
    if (v.length() != 0.0)
        v.normalize();
    return v;
}

} // namespace

void analyzeLinearField(TensorField3D& field)
{
    // The characteristic tensors.
    const CoefficientMatrix A = field.getCoefficientMatrix();
    const Eigen::Matrix<double, 4, 5> X = leastSquaresInverse(QuonMath::colPivQR(A));
    for (int i = 0; i < 5; ++i)
        field.t0Prime[i] = X(3, i);
    field.t0PrimeTensor = QuonMath::tracelessTensorFrom5(field.t0Prime[0], field.t0Prime[1], field.t0Prime[2],
                                                         field.t0Prime[3], field.t0Prime[4]);
    computeTBarPrime(field, field);
    // Rounding can carry the mode a hair beyond ±1.
    const double mode = std::clamp(field.tBarPrimeMode, -1.0, 1.0);
    consolePrintLine("The bifurcation mode:%.8f", std::sqrt(1.0 - mode * mode));

    const double theta = std::asin(std::clamp(field.modeValue, -1.0, 1.0)) / 3.0;
    const double alpha = std::asin(std::clamp(std::sqrt(3.0) * std::tan(theta), -1.0, 1.0));
    consolePrintLine("complex boundary cts:%f", std::cos(alpha) * std::cos(alpha));
    consolePrintLine("number of verts on sphere%d", static_cast<int>(field.mesh->vertices.size()));

    // The vertex tensors from the scaled coefficients.
    writeLinearFieldTensors(field, field, field);
    if (field.boundSurfField && (field.showNeutralSurfaceLic || field.showMesLic))
        for (const TetVert* v : field.mesh->vertices)
            if (v->surfaceVertex)
                setLicData(field, v->surfaceVertex, alpha);

    // Normals of the two planes on which the form of tBarPrime is its middle eigenvalue.
    Eigen::Matrix3d C;
    C << field.tBarPrime.m00, field.tBarPrime.m01, field.tBarPrime.m02, field.tBarPrime.m10, field.tBarPrime.m11,
        field.tBarPrime.m12, field.tBarPrime.m20, field.tBarPrime.m21, field.tBarPrime.m22;
    const QuonMath::SymmetricEigen3 eigen = QuonMath::symmetricEigen(C);
    const Eigen::Vector3d& l = eigen.eigenvalues;
    Eigen::Vector2d ab(std::sqrt(std::max(0.0, l(1) - l(0))), std::sqrt(std::max(0.0, l(2) - l(1))));
    if (ab.squaredNorm() > 0.0)
        ab.normalize();
    const Eigen::Vector3d first = ab(0) * eigen.eigenvectors.col(0) + ab(1) * eigen.eigenvectors.col(2);
    const Eigen::Vector3d second = ab(0) * eigen.eigenvectors.col(0) - ab(1) * eigen.eigenvectors.col(2);
    field.sectionDirs = {Vector3(first(0), first(1), first(2)), Vector3(second(0), second(1), second(2))};

    // The dependents.
    extractNormIsoSurface(field);
    if (field.showQuadVertices)
        updateModeSurfaceLines(field, field, field, field.panelText);
    if (field.showMesQuadMesh)
        updateModeTetPatches(field, field, field, field.panelText, 1);
    field.buildInvariantPolynomials();
    if (field.showGammaLevelsets)
        updateModeLevelSetCurves(field, field, field, field.panelText);
    if (field.mesh->showIntersectionTet || field.mesh->showInfinityIntersection)
        computeSphereIntersectionCurves(field, field, field, field);
    if (field.showInfiniteDualVerts || field.showMesQuadMesh || field.showQuadVertices || field.showComplexBoundaries)
        field.ensureModeSurface(modeSurfaceInput(field, field, field, field.panelText));
    if (field.showSelectEVs)
        updateSelectEvDirections(field, field, field);

    // Degenerate points at infinity: the directions in which a tensor of the span of TX, TY, TZ is
    // degenerate, from the two tensors orthogonal to that span.
    const Eigen::Matrix<double, 5, 3> G = A.leftCols<3>();
    const Eigen::Matrix<double, 5, 5> Q = QuonMath::householderQ(G);
    Vector3 directions[4];
    int32_t count = 0;
    solveGeneralizedEigen33(directions, count, dualTensor(Q.col(3)), dualTensor(Q.col(4)));
    consolePrintLine("infinite degenerate point num: %d", count);
    consolePrintLine("infinite neutral curve num: %d", sample_frame_half_turn(G));

    // Critical points of the mode at infinity; the positions are not used.
    field.criticalPoints.clear();
    find_critical_points(Eigen::Matrix3d::Constant(farPosition), G, field.criticalPoints, false, 0);
    consolePrintLine("Critical points num: %d", static_cast<int>(field.criticalPoints.size()));
    std::array<int, 4> kinds{};
    for (const ModeCriticalPoint& p : field.criticalPoints)
        if (p.kind >= 0 && p.kind < 4)
            ++kinds[p.kind];
    consolePrintLine("Global Max(%d) Local Max(%d) Local Min(%d) Saddle(%d)", kinds[0], kinds[1], kinds[2], kinds[3]);

    // The far vertices of the mode surface, reversed, back in space where they have a real point.
    if (field.showInfiniteDualVerts && field.mode_surface_tracer) {
        field.infiniteDualVerts.clear();
        const std::vector<ModeSurfaceVertex> far = field.mode_surface_tracer->far_verts;
        for (const ModeSurfaceVertex& r : far) {
            ModeSurfaceVertex v;
            v.direction = r.direction * -1.0;
            double weight = 0.0;
            bool noRealPoint = true;
            field.mapSpherePointToSpace(field.modeValue, v.position, &weight, &noRealPoint, v.direction);
            if (weight > 0.0 && !noRealPoint)
                field.infiniteDualVerts.push_back(v);
        }
    }
}

void updateSelectEvDirections(const LinearFieldBasis& basis, const FieldPicks& picks, LinearFieldResults& results)
{
    computeTBarPrime(basis, results);
    const Vector3 u = picks.pickedMid;
    const Vector3 h = std::abs(static_cast<float>(u.x)) > 0.9f ? Vector3(0, 1, 0) : Vector3(1, 0, 0);
    const Vector3 e1 = normalizedUnlessZero(Vector3::cross(u, h));
    const Vector3 e2 = normalizedUnlessZero(Vector3::cross(u, e1));
    const Matrix33& C = results.tBarPrime;
    const auto single = [](double x) { return static_cast<double>(static_cast<float>(x)); };
    Eigen::Matrix2d M;
    M << single(Vector3::dot(e1, C * e1)), single(Vector3::dot(e1, C * e2)), single(Vector3::dot(e2, C * e1)),
        single(Vector3::dot(e2, C * e2));
    const Eigen::Matrix2d g = QuonMath::eigen2(M).eigenvectors.real();
    const Vector2 s(g(0, 0) + g(0, 1), g(1, 0) + g(1, 1)), d(g(0, 0) - g(0, 1), g(1, 0) - g(1, 1));
    const auto inPlane = [&](const Vector2& c) {
        // (g1 ± g2)/√2 normalised: the factor drops out.
        const Vector3 w = normalizedUnlessZero(Vector3(c.x, c.y, 0.0));
        return normalizedUnlessZero(e1 * w.x + e2 * w.y);
    };
    results.selectEvDirs = {inPlane(s), inPlane(d)};
}

void computeSphereIntersectionCurves(const DiscreteField& field, const LinearFieldBasis& basis, const ReferenceTet& tet,
                                     LinearFieldResults& results)
{
    const TriMesh& sphere = *field.mesh->boundarySurface;
    std::vector<Vector3> directions;
    directions.reserve(sphere.vertices.size());
    for (const Vertex* v : sphere.vertices) {
        Vector3 d = v->position;
        if (d.x * d.x + d.y * d.y + d.z * d.z > 0.0)
            d.normalize();
        directions.push_back(d);
    }
    std::vector<double> s(directions.size());
    for (int curve = 0; curve < 5; ++curve) {
        std::vector<SphereSegment>& segments = results.sphereIntersectionSegments[curve];
        segments.clear();
        Matrix33 M[3];
        for (int k = 0; k < 3; ++k)
            M[k] = curve < 4 ? basis.linCoeffs.at(Vector3(tet.tetCornerPoints(0, k + (k >= curve)),
                                                          tet.tetCornerPoints(1, k + (k >= curve)),
                                                          tet.tetCornerPoints(2, k + (k >= curve))))
                             : basis.linCoeffs.tensor(k);
        for (size_t i = 0; i < directions.size(); ++i) {
            const Vector3 &d = directions[i], a = M[0] * d, b = M[1] * d, c = M[2] * d;
            s[i] = Vector3::dot(a, Vector3::cross(b, c));
        }
        for (const Triangle* t : sphere.triangles) {
            Vector3 crossings[3];
            int found = 0;
            for (int j = 0; j < 3; ++j) {
                const int i0 = t->vertices[j]->index, i1 = t->vertices[(j + 1) % 3]->index;
                const double s0 = s[i0], s1 = s[i1];
                if ((s0 <= 0.0 && 0.0 < s1) || (s1 <= 0.0 && 0.0 < s0)) {
                    Vector3 x = directions[i0] * std::abs(s1) + directions[i1] * std::abs(s0);
                    if (x.x * x.x + x.y * x.y + x.z * x.z > 0.0)
                        x.normalize();
                    crossings[found++] = x;
                }
            }
            if (found == 2)
                segments.push_back({crossings[0], crossings[1]});
        }
    }
}

void writeLinearFieldTensors(DiscreteField& field, FieldAnalysers& analysers, const LinearFieldBasis& basis)
{
    const double sx = basis.tScale * basis.txScale, sy = basis.tScale * basis.tyScale,
                 sz = basis.tScale * basis.tzScale, s0 = basis.tScale * basis.t0Scale;
    writeTensors(field, analysers, [&] {
        QuonMath::parallelFor(field.mesh->vertices.size(), [&](int v) {
            const Vector3& p = field.mesh->vertices[v]->position;
            field.vertexTensors.values[v] = basis.linCoeffs.at(Vector3(p.x * sx, p.y * sy, p.z * sz), s0);
        });
    });
}
