// The analyses of the linear field that read and write a few parts: the characteristic tensor
// tBarPrime, the select-EV directions, the degenerate directions, the zero curves on the sphere of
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

void computeTBarPrime(const LinearFieldBasis& basis, LinearFieldResults& field)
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

Vector3 normalizedUnlessZero(Vector3 v)
{
    if (v.length() != 0.0)
        v.normalize();
    return v;
}

} // namespace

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
