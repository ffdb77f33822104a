// What the tracer knows about single points: the tangent of the degenerate curve from the
// Hessian of the discriminant, the exit face of a step, and the classification of the final
// curves' points (type, unique eigenvector, separatrices, wedge sign).
#include "Fields/DegenCurveTracer.h"

#include "Fields/DegeneracyEquations.h"
#include "math/Constants.h"
#include "math/GeometryHelpers.h"
#include "math/RootFinders.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <string>
#include <utility>

using QuonMath::Matrix33;
using QuonMath::Vector3;

namespace {
// An eigenvalue of the tangent system competes with at most this magnitude.
constexpr double eigenvalueCap = 1000.0;
constexpr double tangentFloor = 1e-13;
constexpr double outsideTolerance = -1e-12;

Vector3 orientedLike(Vector3 t, const Vector3& reference)
{
    return Vector3::dot(t, reference) < 0.0 ? -t : t;
}
} // namespace

void DegenCurveTracer::loadTetTensors(const Tet* tet, std::array<Matrix33, 4>& M) const
{
    field.scaledTetTensors(tet, M);
}

void componentGradients(const Tet* tet, const std::array<Matrix33, 4>& M, std::array<std::array<double, 6>, 3>& G)
{
    const TetFrame f = tet->frame();
    const double x1 = f.localCoords[1].x;
    const double x2 = f.localCoords[2].x, y2 = f.localCoords[2].y;
    const double x3 = f.localCoords[3].x, y3 = f.localCoords[3].y, z3 = f.localCoords[3].z;
    std::array<std::array<double, 6>, 4> m;
    for (int k = 0; k < 4; ++k)
        m[k] = symmetricComponents(M[k]);
    for (int c = 0; c < 6; ++c) {
        const double Dx = (m[1][c] - m[0][c]) / x1;
        const double Dy = (m[2][c] - x2 * Dx - m[0][c]) / y2;
        const double Dz = (m[3][c] - x3 * Dx - y3 * Dy - m[0][c]) / z3;
        const Vector3 g = f.axisU * Dx + f.axisV * Dy + f.axisW * Dz;
        G[0][c] = g.x;
        G[1][c] = g.y;
        G[2][c] = g.z;
    }
}

Vector3 DegenCurveTracer::curveTangent(const Tet* tet, const Vector3& X) const
{
    if (!(field.tetMaxNorm[tet] > 0.0))
        return Vector3();
    std::array<Matrix33, 4> M;
    loadTetTensors(tet, M);
    double w[4];
    tet->barycentric(X, w);
    const Matrix33 T = M[0] * w[0] + M[1] * w[1] + M[2] * w[2] + M[3] * w[3];
    // The discriminant is the same at T and its deviator; on the deviator its Hessian does not
    // cancel the trace's powers. An isotropic tensor (a deviator at rounding level) has no
    // curve direction.
    const Matrix33 D = deviator(T);
    if (!(D.frobeniusNorm() > tangentFloor * T.frobeniusNorm()))
        return Vector3();
    const DiscriminantHessian H = discriminantHessian(D);
    std::array<std::array<double, 6>, 3> G;
    componentGradients(tet, M, G);
    std::array<std::array<double, 6>, 3> HG;
    for (int a = 0; a < 3; ++a)
        for (int k = 0; k < 6; ++k) {
            double sum = 0.0;
            for (int l = 0; l < 6; ++l)
                sum += H[k][l] * G[a][l];
            HG[a][k] = sum;
        }
    Matrix33 S;
    for (int a = 0; a < 3; ++a)
        for (int b = a; b < 3; ++b) {
            double sum = 0.0;
            for (int k = 0; k < 6; ++k)
                sum += G[a][k] * HG[b][k];
            S.at(a, b) = S.at(b, a) = sum;
        }
    double l1, l2, l3;
    Vector3 e1, e2, e3;
    S.getEigenSystem(l1, l2, l3, e1, e2, e3);
    // The tangent is the direction along which the discriminant's curvature is smallest.
    double m = std::min(std::fabs(l1), eigenvalueCap);
    Vector3 chosen = e1;
    if (m > std::fabs(l2)) {
        m = std::fabs(l2);
        chosen = e2;
    }
    if (m > std::fabs(l3))
        chosen = e3;
    const double length = chosen.length();
    return length > tangentFloor ? chosen / length : Vector3();
}

bool findExitFace(const Tet* tet, const Vector3& A, const Vector3& B, TetFace*& face, Vector3& X)
{
    // The segment leaves where a barycentric coordinate first turns negative. A start on a face
    // (a seed) crosses that face only when the step goes outwards from it, whatever rounding
    // makes of a ray test there; a step past an edge turns two coordinates negative.
    double a[4], b[4];
    tet->barycentric(A, a);
    tet->barycentric(B, b);
    face = nullptr;
    double first = 0.0;
    for (int k = 0; k < 4; ++k) {
        if (!(b[k] < 0.0))
            continue;
        const double t = a[k] > 0.0 ? a[k] / (a[k] - b[k]) : 0.0;
        if (!face || t < first) {
            face = tet->faces[k];
            first = t;
        }
    }
    if (face)
        X = A + (B - A) * first;
    return face != nullptr;
}

// --- Classification --------------------------------------------------------------------------

int isLinearTypeTensor(const Matrix33& T)
{
    Vector3 lambda;
    Matrix33 vectors;
    T.symmetricEigen(lambda, vectors);
    return 2.0 * lambda.y - (lambda.x + lambda.z) < 0.0 ? 1 : 0;
}

void separatrixDirections(const Vector3& u, const Vector3& v, std::vector<Vector3>& out, double a, double b, double c,
                          double d)
{
    // Ascending coefficients of the cubic whose roots x give θ = atan x (first form) or
    // θ = atan(1/x) (second form).
    const bool tangentForm = std::fabs(d) > std::fabs(c);
    std::complex<double> coefficients[4];
    if (tangentForm) {
        coefficients[0] = -c;
        coefficients[1] = 2.0 * a - d;
        coefficients[2] = 2.0 * b + c;
        coefficients[3] = d;
    } else {
        coefficients[0] = d;
        coefficients[1] = 2.0 * b + c;
        coefficients[2] = 2.0 * a - d;
        coefficients[3] = -c;
    }
    // A vanishing leading coefficient lowers the degree (Laguerre would divide by it).
    int degree = 3;
    while (degree > 0 && coefficients[degree] == 0.0)
        --degree;
    std::complex<double> roots[3];
    if (degree > 0)
        QuonMath::zroots(coefficients, degree, roots);
    const auto g = [a, b, c, d](double phi) {
        double alpha = a * std::cos(phi) + b * std::sin(phi);
        double beta = c * std::cos(phi) + d * std::sin(phi);
        const double l = std::sqrt(alpha * alpha + beta * beta);
        if (l != 0.0) {
            alpha /= l;
            beta /= l;
        }
        return std::cos(2.0 * phi) * alpha + std::sin(2.0 * phi) * beta;
    };
    std::vector<double> angles;
    for (int i = 0; i < degree; ++i) {
        if (roots[i].imag() != 0.0)
            continue;
        const double x = roots[i].real();
        const double theta = tangentForm ? std::atan(x) : std::atan(1.0 / x);
        angles.push_back(g(theta) > g(theta + QuonMath::pi) ? theta : theta + QuonMath::pi);
    }
    std::sort(angles.begin(), angles.end());
    for (double phi : angles)
        out.push_back(u * std::cos(phi) + v * std::sin(phi));
}

void DegenCurveTracer::computeSeparatrices(DegeneratePoint* q) const
{
    const Vector3 w = q->uniqueEigenvector;
    // The component of smallest magnitude becomes 1, so that h is never parallel to w.
    int i = 0;
    if (std::fabs(w.y) < std::fabs(w.x))
        i = 1;
    if (std::fabs(w.z) < std::fabs(w[i]))
        i = 2;
    Vector3 h = w;
    h[i] = 1.0;
    const Vector3 u = Vector3::cross(w, h).normalized();
    const Vector3 v = Vector3::cross(w, u);
    QuonMath::Matrix22 T2, dTu, dTv;
    computeFaceTensorFrames(field, q->tet, T2, dTu, dTv, q->position, u, v);
    const double a = dTu.m00, b = dTv.m00, c = dTu.m10, d = dTv.m10;
    separatrixDirections(u, v, q->separatrices, a, b, c, d);
    q->wedgeSign = a * d - b * c > 0.0 ? 1 : -1;
}

bool DegenCurveTracer::classifyCurve(DegenerateCurve* curve, DegenTetWork& state) const
{
    DegeneratePoint* head = curve->head;
    if (!head)
        return true;
    Vector3 prevTangent(1.0, 0.0, 0.0), prevEigen(1.0, 0.0, 0.0);
    Tet* r;
    if (head->face && head->face->tets.size() >= 2) {
        if (!head->next)
            return false;
        r = head->face->tetInDirection(head->next->position - head->position);
    } else {
        r = head->tet;
        head->boundaryCode = 2;
    }
    int32_t k = 0;
    for (DegeneratePoint* q = head; q && k < curve->count && r; q = q->next, ++k) {
        TetFace* F = q->face;
        if (F && F->tets.size() >= 2 && q != head) {
            Tet* s = F->otherTet(r);
            if (!s)
                s = F->tets[0] == r ? F->tets[1] : F->tets[0];
            const Vector3 t1 = orientedLike(curveTangent(r, q->position), prevTangent);
            const Vector3 t2 = orientedLike(curveTangent(s, q->position), t1);
            q->sideTangents[tangentSlot(F, r)] = t1;
            q->sideTangents[tangentSlot(F, s)] = t2;
            r = s;
            prevTangent = t2;
        } else if (F && F->tets.size() < 2 && q != head) {
            q->boundaryCode = 2;
            const Tet* own = q->tet ? q->tet : r;
            q->sideTangents[tangentSlot(F, own)] = curveTangent(own, q->position);
        } else {
            q->sideTangents[tangentSlot(F, r)] = orientedLike(curveTangent(r, q->position), prevTangent);
        }
        double w[4];
        r->barycentric(q->position, w);
        if (*std::min_element(w, w + 4) < outsideTolerance)
            state.errorLine("Point not in tet!!");
        std::array<Matrix33, 4> M;
        loadTetTensors(r, M);
        const Matrix33 T = M[0] * w[0] + M[1] * w[1] + M[2] * w[2] + M[3] * w[3];
        q->type = isLinearTypeTensor(T);
        double l1, l2, l3;
        Vector3 e1, e2, e3;
        T.getEigenSystem(l1, l2, l3, e1, e2, e3);
        q->uniqueEigenvector = orientedLike((q->type == 1 ? e1 : e3).normalized(), prevEigen);
        prevEigen = q->uniqueEigenvector;
        if (!q->tet)
            q->tet = r;
        computeSeparatrices(q);
        delete q->tensorInfo;
        q->tensorInfo = new QuonMath::Tensor3DInfo();
        q->tensorInfo->compute(T, false);
    }
    return true;
}

void DegenCurveTracer::classifyPoints()
{
    // The curves are independent; each keeps its own error lines, printed in curve order.
    parallelTracerPass<char>(this, curves.size(), [this](int i, DegenTetWork& state, std::vector<char>&) {
        if (!classifyCurve(curves[i], state))
            state.errorLine("degenerate curve " + std::to_string(i) +
                            " starts on an inner face without a second point: not classified");
    });
}
