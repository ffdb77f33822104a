// Mesh-wide curvature passes, the smoothing of the principal-direction field and of the 2D
// curvature tensor, and colouring vertices by a value.

#include "ShapeObjects/TriMesh.h"
#include "gui/console/ConsoleLog.h"
#include "math/ColorHelpers.h"
#include "math/GeometryHelpers.h"
#include "math/SparseMatrixN.h"
#include "math/VectorN.h"

#include <Eigen/IterativeLinearSolvers>
#include <Eigen/SparseCore>

#include <algorithm>
#include <cmath>
#include <vector>

using QuonMath::SparseMatrixN;
using QuonMath::Vector2;
using QuonMath::Vector3;
using QuonMath::VectorN;

namespace {

constexpr double halfPi = 1.5707963267948966;
// The curvature-tensor solve stops at this relative residual or after this many iterations.
constexpr double tensorSolveTolerance = 1e-10;
constexpr int tensorSolveIterations = 1500;
// Mid grey for the vertices a colouring leaves out.
constexpr double uncolouredGrey = 0.5;
// Hue of the minimum value in degrees (blue); the maximum maps to 0 (red).
constexpr float minimumHue = 240.0f;

double tangentAngle(const Vector2& v)
{
    return std::atan2(v.y, v.x);
}

// How a 2D field couples vertex v to its neighbour q: the mean-value weight and the doubled
// angle by which a tangent direction turns when carried from q's frame into v's along the edge.
struct NeighborCoupling {
    int column;
    double weight;
    double rotation;
};

NeighborCoupling couple(const Vertex* v, const Vertex* q)
{
    const Vector3 e = q->position - v->position;
    const double alpha = tangentAngle(v->worldToTangent(v->projectToTangentPlane(e)));
    const double beta = tangentAngle(q->worldToTangent(q->projectToTangentPlane(e)));
    return {q->index, v->meanValueWeight(q), 2.0 * QuonMath::angleDifference(alpha, beta)};
}

// Writes −scale·R(rotation) at rows (row, row + 1), columns (column, column + 1) through
// set(row, column, value).
template <class SetEntry>
void rotationBlock(SetEntry set, int row, int column, double scale, double rotation)
{
    const double c = scale * std::cos(rotation);
    const double s = scale * std::sin(rotation);
    set(row, column, -c);
    set(row, column + 1, s);
    set(row + 1, column, -s);
    set(row + 1, column + 1, -c);
}

} // namespace

void TriMesh::smoothLineField(double weight)
{
    // Assembled straight into Eigen's triplets (duplicates summed), since Eigen solves it.
    const int n = static_cast<int>(vertices.size());
    Eigen::VectorXd rightSide(2 * n);
    std::vector<Eigen::Triplet<double>> entries;
    // Two diagonal entries per vertex and a 2×2 block per edge end.
    entries.reserve(2 * static_cast<size_t>(n) + 8 * static_cast<size_t>(edges.size()));
    auto setEntry = [&entries](int row, int column, double value) { entries.emplace_back(row, column, value); };
    for (Vertex* v : vertices) {
        const int row = 2 * v->index;
        Vector2 u = v->principalDir1Tangent;
        u.normalize();
        if (std::isnan(u.x) || std::isnan(u.y))
            u = {1.0, 0.0};
        // Lines are unsigned: doubling the angle makes opposite directions equal.
        const double theta = tangentAngle(u);
        v->lineField = {std::cos(2.0 * theta), std::sin(2.0 * theta)};
        rightSide[row] = v->lineField.x;
        rightSide[row + 1] = v->lineField.y;
        setEntry(row, row, weight + 1.0);
        setEntry(row + 1, row + 1, weight + 1.0);
        for (const Vertex* q : v->neighbors) {
            NeighborCoupling k = couple(v, q);
            if (std::isnan(k.weight))
                k.weight = 1.0;
            if (std::isnan(k.rotation))
                k.rotation = 0.0;
            rotationBlock(setEntry, row, 2 * k.column, weight * k.weight, k.rotation);
        }
    }
    Eigen::SparseMatrix<double> system(2 * n, 2 * n);
    system.setFromTriplets(entries.begin(), entries.end());
    Eigen::BiCGSTAB<Eigen::SparseMatrix<double>> solver(system);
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

void TriMesh::smoothTensorField(double weight)
{
    const int n = static_cast<int>(vertices.size());
    VectorN rightSide(3 * n);
    SparseMatrixN matrix(3 * n);
    matrix.beginLoading();
    auto setEntry = [&matrix](int row, int column, double value) { matrix.setElement(row, column, value); };
    for (const Vertex* v : vertices) {
        const int row = 3 * v->index;
        // Unknowns per vertex: the deviatoric part as a doubled-angle pair, then the mean.
        const double theta = tangentAngle(v->principalDir1Tangent);
        const double deviator = (v->k1 - v->k2) * 0.5;
        rightSide[row] = deviator * std::cos(2.0 * theta);
        rightSide[row + 1] = deviator * std::sin(2.0 * theta);
        rightSide[row + 2] = (v->k1 + v->k2) * 0.5;
        for (const Vertex* q : v->neighbors) {
            const NeighborCoupling k = couple(v, q);
            rotationBlock(setEntry, row, 3 * k.column, weight * k.weight, k.rotation);
            matrix.setElement(row + 2, 3 * k.column + 2, -weight * k.weight);
        }
        for (int c = 0; c < 3; ++c)
            matrix.setElement(row + c, row + c, weight + 1.0);
    }
    matrix.endLoading();
    const VectorN solution = matrix.solve(rightSide, tensorSolveTolerance, tensorSolveIterations);
    for (Vertex* v : vertices) {
        const int row = 3 * v->index;
        const Vector2 deviator(solution[row], solution[row + 1]);
        const double mean = solution[row + 2];
        const double theta = tangentAngle(deviator) * 0.5;
        const double g = deviator.length();
        v->principalDir1Tangent = {std::cos(theta), std::sin(theta)};
        v->principalDir2Tangent = {std::cos(theta + halfPi), std::sin(theta + halfPi)};
        v->k1 = mean + g;
        v->k2 = mean - g;
    }
}

void colorVerticesByValue(const VectorN& values, const QuonMath::GPVector<Vertex>& vertexList, double max,
                          TriMesh* mesh, double min)
{
    for (Vertex* v : mesh->vertices)
        QuonMath::setElementColor(*v, uncolouredGrey, uncolouredGrey, uncolouredGrey);
    for (Vertex* v : vertexList) {
        const float t = std::clamp(1.0f - static_cast<float>((values[v->index] - min) / (max - min)), 0.0f, 1.0f);
        float r, g, b;
        QuonMath::hsvToRgb(minimumHue * t, 1.0f, 1.0f, r, g, b);
        QuonMath::setElementColor(*v, r, g, b);
    }
}
