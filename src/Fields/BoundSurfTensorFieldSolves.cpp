// The sparse solves of the boundary-surface field: harmonic interpolation between constrained
// vertices and implicit smoothing. Three unknowns per vertex: the value's real and imaginary
// parts, then the mean.

#include "Fields/BoundSurfTensorField.h"

#include "Fields/BoundSurfValueMath.h"
#include "ShapeObjects/TangentCoupling.h"
#include "gui/console/ConsoleLog.h"
#include "math/SparseMatrixN.h"
#include "math/Stopwatch.h"
#include "math/VectorN.h"

using QuonMath::SparseMatrixN;
using QuonMath::Vector2;
using QuonMath::VectorN;

namespace {

constexpr int solveIterations = 1500;
constexpr double solveTolerance = 1e-6;
constexpr double smoothTolerance = 1e-10;
constexpr int solveVerbose = 1;

} // namespace

void BoundSurfTensorField::buildSolveSystem(SparseMatrixN& matrix, VectorN& rightSide, VectorN& start) const
{
    matrix.beginLoading();
    auto setEntry = [&matrix](int row, int column, double value) { matrix.setElement(row, column, value); };
    for (const Vertex* k : mesh->vertices) {
        const int row = 3 * k->index;
        for (int c = 0; c < 3; ++c) {
            matrix.setElement(row + c, row + c, 1.0);
            rightSide[row + c] = 0.0;
        }
        start[row] = vertexValue[k].x;
        start[row + 1] = vertexValue[k].y;
        start[row + 2] = vertexMean[k];
        if (vertexConstrained[k]) {
            rightSide[row] = vertexValue[k].x;
            rightSide[row + 1] = vertexValue[k].y;
            rightSide[row + 2] = vertexMean[k];
            continue;
        }
        for (const Vertex* j : k->neighbors) {
            const NeighborCoupling coupling = coupleNeighbors(k, j);
            if (vertexConstrained[j]) {
                const Vector2 carried =
                    boundsurf::complexProduct(vertexValue[j], boundsurf::unitComplex(coupling.rotation));
                rightSide[row] += coupling.weight * carried.x;
                rightSide[row + 1] += coupling.weight * carried.y;
                rightSide[row + 2] += coupling.weight * vertexMean[j];
            } else {
                rotationBlock(setEntry, row, 3 * j->index, coupling.weight, coupling.rotation);
                matrix.setElement(row + 2, 3 * j->index + 2, -coupling.weight);
            }
        }
    }
    matrix.endLoading();
}

void BoundSurfTensorField::solve()
{
    const int n = 3 * static_cast<int>(mesh->vertices.size());
    SparseMatrixN matrix(n);
    VectorN rightSide(n);
    VectorN x(n);
    buildSolveSystem(matrix, rightSide, x);
    const QuonMath::Stopwatch watch;
    consolePrintLine("Solve...");
    matrix.solveInPlace(rightSide, x, solveIterations, solveVerbose, solveTolerance);
    watch.printElapsed();
    for (Vertex* v : mesh->vertices) {
        const int row = 3 * v->index;
        setVertexValue(v, x[row], x[row + 1]);
        vertexMean[v] = x[row + 2];
    }
}

void BoundSurfTensorField::smooth(double weight, int iterations)
{
    const int n = 3 * static_cast<int>(mesh->vertices.size());
    SparseMatrixN matrix(n);
    matrix.beginLoading();
    loadTensorSmoothing(mesh->vertices, weight, matrix);
    matrix.endLoading();
    VectorN rightSide(n);
    for (int pass = 0; pass < iterations; ++pass) {
        for (const Vertex* v : mesh->vertices) {
            const int row = 3 * v->index;
            rightSide[row] = vertexValue[v].x;
            rightSide[row + 1] = vertexValue[v].y;
            rightSide[row + 2] = vertexMean[v];
        }
        const VectorN x = matrix.solve(rightSide, smoothTolerance, solveIterations);
        for (Vertex* v : mesh->vertices) {
            const int row = 3 * v->index;
            setVertexValue(v, x[row], x[row + 1]);
            vertexMean[v] = x[row + 2];
        }
    }
}
