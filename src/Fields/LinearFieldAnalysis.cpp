// The analyses of the linear field that read and write a few parts: the analysis of the basis
// (the characteristic tensors, section directions, what lies at infinity), the select-EV directions, the degenerate directions, the zero curves on the sphere of
// directions and the vertex tensors of the linear field.
#include "Fields/LinearFieldAnalysis.h"

#include "Fields/DesignOperations.h"
#include "Fields/DiscreteField.h"
#include "Fields/FieldAnalysers.h"
#include "Fields/FieldPicks.h"
#include "Fields/LinearFieldBasis.h"
#include "Fields/LinearFieldMath.h"
#include "Fields/LinearFieldResults.h"
#include "Fields/ModeSurfaceState.h"
#include "Fields/ReferenceTet.h"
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

Matrix33 dualTensor(const Eigen::Matrix<double, 5, 1>& q)
{
    return QuonMath::tracelessTensorFrom5(q(0), q(1), q(2), q(3), q(4));
}

void computeTBarPrime(const LinearFieldBasis& basis, LinearFieldAnalysisResults& field)
{
    const Eigen::Matrix<double, 5, 4> A = basis.getCoefficientMatrix();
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

// Normals of the two planes on which the form of C is its middle eigenvalue.
std::array<Vector3, 2> sectionDirections(const Matrix33& tensor)
{
    Eigen::Matrix3d C;
    C << tensor.m00, tensor.m01, tensor.m02, tensor.m10, tensor.m11, tensor.m12, tensor.m20, tensor.m21, tensor.m22;
    const QuonMath::SymmetricEigen3 eigen = QuonMath::symmetricEigen(C);
    const Eigen::Vector3d& l = eigen.eigenvalues;
    Eigen::Vector2d ab(std::sqrt(std::max(0.0, l(1) - l(0))), std::sqrt(std::max(0.0, l(2) - l(1))));
    if (ab.squaredNorm() > 0.0)
        ab.normalize();
    const Eigen::Vector3d first = ab(0) * eigen.eigenvectors.col(0) + ab(1) * eigen.eigenvectors.col(2);
    const Eigen::Vector3d second = ab(0) * eigen.eigenvectors.col(0) - ab(1) * eigen.eigenvectors.col(2);
    return {Vector3(first(0), first(1), first(2)), Vector3(second(0), second(1), second(2))};
}

// The degenerate points, neutral curves and critical points of the mode at infinity, from the
// span G of TX, TY, TZ; the points and curves are counted on the console only.
std::vector<ModeCriticalPoint> analyzeAtInfinity(const Eigen::Matrix<double, 5, 3>& G)
{
    // Degenerate points at infinity: the directions in which a tensor of the span of TX, TY, TZ is
    // degenerate, from the two tensors orthogonal to that span.
    const Eigen::Matrix<double, 5, 5> Q = QuonMath::householderQ(G);
    Vector3 directions[4];
    int32_t count = 0;
    solveGeneralizedEigen33(directions, count, dualTensor(Q.col(3)), dualTensor(Q.col(4)));
    consolePrintLine("infinite degenerate point num: %d", count);
    consolePrintLine("infinite neutral curve num: %d", sample_frame_half_turn(G));

    // Critical points of the mode at infinity; the positions are not used.
    std::vector<ModeCriticalPoint> points;
    find_critical_points(Eigen::Matrix3d::Constant(farPosition), G, points, false, 0);
    consolePrintLine("Critical points num: %d", static_cast<int>(points.size()));
    std::array<int, 4> kinds{};
    for (const ModeCriticalPoint& p : points)
        if (p.kind >= 0 && p.kind < 4)
            ++kinds[p.kind];
    consolePrintLine("Global Max(%d) Local Max(%d) Local Min(%d) Saddle(%d)", kinds[0], kinds[1], kinds[2], kinds[3]);
    return points;
}

} // namespace

double complexBoundaryAngle(double modeValue)
{
    const double theta = std::asin(std::clamp(modeValue, -1.0, 1.0)) / 3.0;
    return std::asin(std::clamp(std::sqrt(3.0) * std::tan(theta), -1.0, 1.0));
}

LinearFieldAnalysisResults analyzeLinearFieldBasis(const LinearFieldBasis& basis, double modeValue,
                                                   std::size_t sphereVertexCount)
{
    LinearFieldAnalysisResults results;
    // The characteristic tensors.
    const CoefficientMatrix A = basis.getCoefficientMatrix();
    const Eigen::Matrix<double, 4, 5> X = leastSquaresInverse(QuonMath::colPivQR(A));
    for (int i = 0; i < 5; ++i)
        results.t0Prime[i] = X(3, i);
    results.t0PrimeTensor = QuonMath::tracelessTensorFrom5(results.t0Prime[0], results.t0Prime[1],
                                                           results.t0Prime[2], results.t0Prime[3], results.t0Prime[4]);
    computeTBarPrime(basis, results);
    // Rounding can carry the mode a hair beyond ±1.
    const double mode = std::clamp(results.tBarPrimeMode, -1.0, 1.0);
    consolePrintLine("The bifurcation mode:%.8f", std::sqrt(1.0 - mode * mode));
    const double alpha = complexBoundaryAngle(modeValue);
    consolePrintLine("complex boundary cts:%f", std::cos(alpha) * std::cos(alpha));
    consolePrintLine("number of verts on sphere%d", static_cast<int>(sphereVertexCount));

    results.sectionDirs = sectionDirections(results.tBarPrime);
    results.criticalPoints = analyzeAtInfinity(A.leftCols<3>());
    return results;
}

namespace {

Vector3 normalizedUnlessZero(Vector3 v)
{
    if (v.length() != 0.0)
        v.normalize();
    return v;
}

} // namespace

void updateSelectEvDirections(const LinearFieldBasis& basis, const FieldPicks& picks, LinearFieldResults& results)
{
    results.selectEvDirsStale = false;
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
    results.sphereIntersectionStale = false;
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

void ensureSelectEvDirections(const LinearFieldBasis& basis, const FieldPicks& picks, LinearFieldResults& results)
{
    if (results.selectEvDirsStale)
        updateSelectEvDirections(basis, picks, results);
}

void ensureSphereIntersectionCurves(const DiscreteField& field, const LinearFieldBasis& basis, const ReferenceTet& tet,
                                    LinearFieldResults& results)
{
    if (results.sphereIntersectionStale)
        computeSphereIntersectionCurves(field, basis, tet, results);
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
