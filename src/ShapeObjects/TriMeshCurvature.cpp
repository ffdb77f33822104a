// Mesh-wide curvature passes and the smoothing of the principal-direction field.

#include "ShapeObjects/TriMesh.h"
#include "gui/console/ConsoleLog.h"

#include <Eigen/IterativeLinearSolvers>
#include <Eigen/Sparse>

#include <cmath>
#include <vector>

using QuonMath::Vector2;
using QuonMath::Vector3;

namespace {

constexpr double pi = 3.141592653589793;
constexpr double twoPi = 6.283185307179586;

double reduceAngle(double a)
{
    while (a > twoPi)
        a -= twoPi;
    while (a < 0.0)
        a += twoPi;
    return a;
}

double angleDifference(double a, double b)
{
    double d = reduceAngle(a) - reduceAngle(b);
    if (d > pi)
        d -= twoPi;
    if (d < -pi)
        d += twoPi;
    return d;
}

double tangentAngle(const Vector2& v)
{
    return std::atan2(v.y, v.x);
}

// The angle by which a tangent direction turns when carried from v's frame into q's frame
// along the edge v–q, doubled for a line field.
double lineTransport(const Vertex* v, const Vertex* q)
{
    const Vector3 e = q->position - v->position;
    const double alpha = tangentAngle(v->worldToTangent(v->projectToTangentPlane(e)));
    const double beta = tangentAngle(q->worldToTangent(q->projectToTangentPlane(e)));
    return 2.0 * angleDifference(alpha, beta);
}

} // namespace

void TriMesh::smoothLineField(double weight)
{
    const int n = static_cast<int>(vertices.size());
    Eigen::VectorXd rightSide(2 * n);
    std::vector<Eigen::Triplet<double>> entries;
    for (Vertex* v : vertices) {
        const int i = v->index;
        Vector2 u = v->principalDir1Tangent;
        u.normalize();
        if (std::isnan(u.x) || std::isnan(u.y))
            u = {1.0, 0.0};
        const double theta = tangentAngle(u);
        v->lineField = {std::cos(2.0 * theta), std::sin(2.0 * theta)};
        rightSide[2 * i] = v->lineField.x;
        rightSide[2 * i + 1] = v->lineField.y;
        entries.emplace_back(2 * i, 2 * i, weight + 1.0);
        entries.emplace_back(2 * i + 1, 2 * i + 1, weight + 1.0);
        for (const Vertex* q : v->neighbors) {
            double w = v->meanValueWeight(q);
            if (std::isnan(w))
                w = 1.0;
            double r = lineTransport(v, q);
            if (std::isnan(r))
                r = 0.0;
            const double c = weight * w * std::cos(r);
            const double s = weight * w * std::sin(r);
            const int j = q->index;
            entries.emplace_back(2 * i, 2 * j, -c);
            entries.emplace_back(2 * i, 2 * j + 1, s);
            entries.emplace_back(2 * i + 1, 2 * j, -s);
            entries.emplace_back(2 * i + 1, 2 * j + 1, -c);
        }
    }
    Eigen::SparseMatrix<double> matrix(2 * n, 2 * n);
    matrix.setFromTriplets(entries.begin(), entries.end());
    Eigen::BiCGSTAB<Eigen::SparseMatrix<double>> solver(matrix);
    const Eigen::VectorXd solution = solver.solve(rightSide);
    if (solver.info() != Eigen::Success)
        consolePrintLine("Convergence Failure");
    for (Vertex* v : vertices) {
        Vector2 doubled(solution[2 * v->index], solution[2 * v->index + 1]);
        doubled.normalize();
        const double theta = tangentAngle(doubled) * 0.5;
        v->principalDir1Tangent = {std::cos(theta), std::sin(theta)};
    }
}
