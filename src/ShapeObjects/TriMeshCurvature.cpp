// Mesh-wide curvature passes, the smoothing of the principal-direction field and of the 2D
// curvature tensor, and colouring vertices by a value.

#include "ShapeObjects/TangentCoupling.h"
#include "ShapeObjects/TriMesh.h"
#include "gui/console/ConsoleLog.h"
#include "math/ColorHelpers.h"
#include "math/ComplexSparseMatrix.h"
#include "math/Constants.h"
#include "math/GeometryHelpers.h"
#include "math/ParallelPass.h"
#include "math/Preconditions.h"
#include "math/SparseMatrixN.h"
#include "math/VectorN.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

using Complex = std::complex<double>;
using QuonMath::SparseMatrixN;
using QuonMath::Vector2;
using QuonMath::Vector3;
using QuonMath::VectorN;

namespace {

using QuonMath::halfPi;
// The curvature-tensor solve stops at this relative residual or after this many iterations.
constexpr double tensorSolveTolerance = 1e-10;
constexpr int tensorSolveIterations = 1500;
// The line-field solve stops at this relative residual or after this many iterations.
constexpr double lineFieldSolveTolerance = 1e-10;
constexpr int lineFieldSolveIterations = 1000;
// Mid grey for the vertices a colouring leaves out.
constexpr double uncolouredGrey = 0.5;
// Hue of the minimum value in degrees (blue); the maximum maps to 0 (red).
constexpr float minimumHue = 240.0f;

double tangentAngle(const Vector2& v)
{
    return std::atan2(v.y, v.x);
}

} // namespace

NeighborCoupling coupleNeighbors(const Vertex* v, const Vertex* q)
{
    const Vector3 e = q->position - v->position;
    const double alpha = tangentAngle(v->worldToTangent(v->projectToTangentPlane(e)));
    const double beta = tangentAngle(q->worldToTangent(q->projectToTangentPlane(e)));
    return {q->index, v->meanValueWeight(q), 2.0 * QuonMath::angleDifference(alpha, beta)};
}

void loadTensorSmoothing(const QuonMath::GPVector<Vertex>& vertices, double weight, SparseMatrixN& matrix)
{
    QUON_PRECONDITION(matrix.loading && static_cast<size_t>(matrix.n) == 3 * vertices.size());
    auto setEntry = [&matrix](int row, int column, double value) { matrix.setElement(row, column, value); };
    for (const Vertex* v : vertices) {
        const int row = 3 * v->index;
        for (const Vertex* q : v->neighbors) {
            const NeighborCoupling k = coupleNeighbors(v, q);
            rotationBlock(setEntry, row, 3 * k.column, weight * k.weight, k.rotation);
            matrix.setElement(row + 2, 3 * k.column + 2, -weight * k.weight);
        }
        for (int c = 0; c < 3; ++c)
            matrix.setElement(row + c, row + c, weight + 1.0);
    }
}

void TriMesh::smoothLineField(double weight)
{
    finishLineField();
    solveLineField(lineFieldSystem(weight));
}

QuonMath::ComplexSparseMatrix TriMesh::lineFieldSystem(double weight) const
{
    // A doubled-angle direction (x, y) is the complex number x + i·y, and carrying it from a
    // neighbour's frame is a complex product: the system is one complex unknown per vertex.
    // It is not symmetric (mean-value weights differ from one end of an edge to the other), so
    // BiCGSTAB solves it; the diagonal is constant, so there is nothing for a Jacobi
    // preconditioner to do.
    std::vector<int> rowLengths(vertices.size());
    QuonMath::parallelFor(vertices.size(),
                          [&](int i) { rowLengths[i] = 1 + static_cast<int>(vertices[i]->neighbors.size()); });
    QuonMath::ComplexSparseMatrix system;
    system.assembleRows(rowLengths, [&](int i, int* columns, Complex* values) {
        const Vertex* v = vertices[i];
        *columns++ = i;
        *values++ = weight + 1.0;
        for (const Vertex* q : v->neighbors) {
            NeighborCoupling k = coupleNeighbors(v, q);
            if (std::isnan(k.weight))
                k.weight = 1.0;
            if (std::isnan(k.rotation))
                k.rotation = 0.0;
            *columns++ = k.column;
            *values++ = -weight * k.weight * std::polar(1.0, k.rotation);
        }
    });
    return system;
}

void TriMesh::solveLineField(const QuonMath::ComplexSparseMatrix& system)
{
    const int n = static_cast<int>(vertices.size());
    std::vector<Complex> rightSide(static_cast<size_t>(n));
    QuonMath::parallelFor(n, [&](int i) {
        Vertex* v = vertices[i];
        Vector2 u = v->principalDir1Tangent;
        u.normalize();
        if (std::isnan(u.x) || std::isnan(u.y))
            u = {1.0, 0.0};
        // Lines are unsigned: doubling the angle makes opposite directions equal.
        const double theta = tangentAngle(u);
        v->lineField = {std::cos(2.0 * theta), std::sin(2.0 * theta)};
        rightSide[i] = {v->lineField.x, v->lineField.y};
    });
    // The field itself is close to the smoothed one wherever it is already smooth.
    std::vector<Complex> solution = rightSide;
    if (!system.solveBiCGStab(rightSide, solution, lineFieldSolveTolerance, lineFieldSolveIterations))
        consolePrintLine("Convergence Failure");
    QuonMath::parallelFor(n, [&](int i) {
        Vector2 doubled(solution[i].real(), solution[i].imag());
        doubled.normalize();
        const double theta = tangentAngle(doubled) * 0.5;
        vertices[i]->principalDir1Tangent = {std::cos(theta), std::sin(theta)};
    });
}

void TriMesh::smoothTensorField(double weight)
{
    finishLineField();
    const int n = static_cast<int>(vertices.size());
    VectorN rightSide(3 * n);
    SparseMatrixN matrix(3 * n);
    matrix.beginLoading();
    for (const Vertex* v : vertices) {
        const int row = 3 * v->index;
        // Unknowns per vertex: the deviatoric part as a doubled-angle pair, then the mean.
        const double theta = tangentAngle(v->principalDir1Tangent);
        const double deviator = (v->k1 - v->k2) * 0.5;
        rightSide[row] = deviator * std::cos(2.0 * theta);
        rightSide[row + 1] = deviator * std::sin(2.0 * theta);
        rightSide[row + 2] = (v->k1 + v->k2) * 0.5;
    }
    loadTensorSmoothing(vertices, weight, matrix);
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
    const double range = max - min;
    for (Vertex* v : vertexList) {
        // Every value is the minimum when the range is empty (and a division would give NaN).
        const double scaled = range != 0.0 ? (values[v->index] - min) / range : 0.0;
        const float t = std::clamp(1.0f - static_cast<float>(scaled), 0.0f, 1.0f);
        float r, g, b;
        QuonMath::hsvToRgb(minimumHue * t, 1.0f, 1.0f, r, g, b);
        QuonMath::setElementColor(*v, r, g, b);
    }
}
