// The sparse solves of the boundary-surface field: harmonic interpolation between constrained
// vertices and implicit smoothing. Three unknowns per vertex: the value's real and imaginary
// parts, then the mean.

#include "Fields/BoundSurfTensorField.h"

#include "Fields/BoundSurfValueMath.h"
#include "Fields/SolverSettings.h"
#include "ShapeObjects/TangentCoupling.h"
#include "gui/console/ConsoleLog.h"
#include "math/ParallelPass.h"
#include "math/SparseMatrixN.h"
#include "math/Stopwatch.h"
#include "math/VectorN.h"

#include <vector>

using QuonMath::SparseMatrixN;
using QuonMath::Vector2;
using QuonMath::VectorN;

namespace {

// Verbosity level handed to the iterative solver in solve().
constexpr int solveVerbose = 1;

} // namespace

// Fills a system of three rows per vertex, in mesh order. A constrained vertex's rows hold its own
// value and mean on the right side. A free vertex's rows read x_k minus its weighted, rotated free
// neighbours, equal to the same sum over its constrained neighbours. start receives the current
// field as the initial guess. The row lengths counted in the parallel pass must match the entries
// the assembly callback writes.
void BoundSurfTensorField::buildSolveSystem(SparseMatrixN& matrix, VectorN& rightSide, VectorN& start) const
{
    const QuonMath::GPVector<Vertex>& vertices = mesh->vertices;
    const int n = static_cast<int>(vertices.size());
    // Every vertex's couplings to its neighbours, computed once in parallel, then the rows.
    std::vector<size_t> first(static_cast<size_t>(n) + 1, 0);
    // Prefix sums of the neighbour counts give each vertex its own slice of couplings, so parallel
    // iterations never write the same slot; e.g. counts 3, 5 give first = 0, 3, 8.
    for (int k = 0; k < n; ++k)
        first[k + 1] = first[k] + vertices[k]->neighbors.size();
    std::vector<NeighborCoupling> couplings(first[n]);
    std::vector<int32_t> rowLength(3 * static_cast<size_t>(n), 0);
    QuonMath::parallelFor(n, [&](int k) {
        const Vertex* v = vertices[k];
        const int row = 3 * k;
        start[row] = vertexValue[v].x;
        start[row + 1] = vertexValue[v].y;
        start[row + 2] = vertexMean[v];
        if (vertexConstrained[v]) {
            rightSide[row] = vertexValue[v].x;
            rightSide[row + 1] = vertexValue[v].y;
            rightSide[row + 2] = vertexMean[v];
            return;
        }
        Vector2 carried;
        double mean = 0.0;
        int32_t freeNeighbors = 0;
        NeighborCoupling* coupling = &couplings[first[k]];
        for (const Vertex* j : v->neighbors) {
            *coupling = coupleNeighbors(v, j);
            // A constrained neighbour is known, so its rotated, weighted value moves to the right
            // side instead of into the matrix.
            if (vertexConstrained[j]) {
                carried = carried + boundsurf::complexProduct(vertexValue[j], boundsurf::unitComplex(coupling->rotation)) *
                                        coupling->weight;
                mean += coupling->weight * vertexMean[j];
            } else {
                ++freeNeighbors;
            }
            ++coupling;
        }
        rightSide[row] = carried.x;
        rightSide[row + 1] = carried.y;
        rightSide[row + 2] = mean;
        // Each free neighbour adds two entries to each value row (one row of a 2×2 rotation block)
        // and one entry to the mean row; constrained rows keep length 0.
        rowLength[row] = rowLength[row + 1] = 2 * freeNeighbors;
        rowLength[row + 2] = freeNeighbors;
    });
    matrix.assembleRows(rowLength, [&](int32_t row, int32_t* columns, double* values) {
        const int k = row / 3;
        const int part = row % 3;
        const Vertex* v = vertices[k];
        if (vertexConstrained[v])
            return 1.0;
        // One row of each free neighbour's block: −w·R(ψ) for the value, −w for the mean.
        auto write = [&](int r, int column, double value) {
            if (r == row) {
                *columns++ = column;
                *values++ = value;
            }
        };
        for (size_t c = first[k]; c < first[k + 1]; ++c) {
            const NeighborCoupling& coupling = couplings[c];
            // Must skip exactly the neighbours the counting pass skipped, or the row would not
            // match its counted length.
            if (vertexConstrained[vertices[coupling.column]])
                continue;
            if (part == 2)
                write(row, 3 * coupling.column + 2, -coupling.weight);
            else
                rotationBlock(write, 3 * k, 3 * coupling.column, coupling.weight, coupling.rotation);
        }
        return 1.0;
    });
}

void BoundSurfTensorField::solve()
{
    const int n = 3 * static_cast<int>(mesh->vertices.size());
    SparseMatrixN matrix(n);
    VectorN rightSide(n);
    VectorN x(n);
    // x starts at the current field and the iterative solver refines it in place, within the
    // iteration and tolerance limits.
    buildSolveSystem(matrix, rightSide, x);
    const QuonMath::Stopwatch watch;
    consolePrintLine("Solve...");
    matrix.solveInPlace(rightSide, x, surfaceSolveIterations, solveVerbose, surfaceSolveTolerance);
    watch.printElapsed();
    writeSolution(x);
}

void BoundSurfTensorField::writeSolution(const VectorN& x)
{
    QuonMath::forEachElement(mesh->vertices, [this, &x](Vertex* v) {
        // Rows are read by v->index, while buildSolveSystem numbers rows by position in
        // mesh->vertices; the two must agree.
        const int row = 3 * v->index;
        setVertexValue(v, x[row], x[row + 1]);
        vertexMean[v] = x[row + 2];
    });
}

void BoundSurfTensorField::smooth(double weight, int iterations)
{
    const int n = 3 * static_cast<int>(mesh->vertices.size());
    SparseMatrixN matrix(n);
    matrix.beginLoading();
    // The matrix depends only on the mesh and weight, so it is loaded once and reused by every
    // pass.
    loadTensorSmoothing(mesh->vertices, weight, matrix);
    matrix.endLoading();
    VectorN rightSide(n);
    // Each pass is one implicit step whose right side is the field the previous pass wrote, so
    // passes compound; zero or fewer passes leave the field unchanged.
    for (int pass = 0; pass < iterations; ++pass) {
        for (const Vertex* v : mesh->vertices) {
            const int row = 3 * v->index;
            rightSide[row] = vertexValue[v].x;
            rightSide[row + 1] = vertexValue[v].y;
            rightSide[row + 2] = vertexMean[v];
        }
        writeSolution(matrix.solve(rightSide, surfaceSmoothTolerance, surfaceSolveIterations));
    }
}
