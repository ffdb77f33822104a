// The sparse systems of the field design solves.
#include "Fields/DesignSystems.h"

#include "ShapeObjects/TetMesh.h"
#include "math/ParallelPass.h"

#include <algorithm>

using QuonMath::Matrix33;
using QuonMath::SparseMatrixN;
using QuonMath::VectorN;

void VertexNeighbourhoods::computeWeights()
{
    weights.assign(neighbours.size(), 0.0);
    QuonMath::parallelFor(positions.size(), [&](int v) {
        double sum = 0.0;
        for (int32_t k = start[v]; k < start[v + 1]; ++k) {
            const double d = (positions[v] - positions[neighbours[k]]).length();
            weights[k] = 1.0 / std::max(nearestWeightDistance, d);
            sum += weights[k];
        }
        for (int32_t k = start[v]; k < start[v + 1]; ++k)
            weights[k] /= sum;
    });
}

VertexNeighbourhoods vertexNeighbourhoodsOf(const TetMesh& mesh)
{
    VertexNeighbourhoods graph;
    const auto& vertices = mesh.vertices;
    graph.positions.resize(vertices.size());
    graph.start.assign(vertices.size() + 1, 0);
    for (size_t v = 0; v < vertices.size(); ++v) {
        graph.positions[v] = vertices[v]->position;
        graph.start[v + 1] = graph.start[v] + static_cast<int32_t>(vertices[v]->neighbors.size());
    }
    graph.neighbours.resize(graph.start.back());
    QuonMath::parallelFor(vertices.size(), [&](int v) {
        int32_t k = graph.start[v];
        for (const TetVert* u : vertices[v]->neighbors)
            graph.neighbours[k++] = u->index;
    });
    graph.computeWeights();
    return graph;
}

void assembleVertexConstraintSystem(const VertexNeighbourhoods& graph, const std::vector<char>& fixed,
                                    const std::vector<Matrix33>& tensors, SparseMatrixN& A, VectorN& b, VectorN& x)
{
    const int32_t n = graph.vertexCount();
    std::vector<int32_t> counts(static_cast<size_t>(5) * n, 0);
    QuonMath::parallelFor(n, [&](int v) {
        const int32_t free = fixed[v] ? 0 : freeNeighbourCount(graph, v, fixed);
        std::fill(counts.begin() + 5 * v, counts.begin() + 5 * v + 5, free);
        // A fixed vertex starts at its value and keeps it; a free one starts at zero.
        const std::array<double, 5> sum =
            fixed[v] ? QuonMath::fiveComponents(tensors[v])
                     : fixedNeighbourSum(graph, v, fixed, tensors, [&](int32_t k) { return graph.weights[k]; });
        std::copy(sum.begin(), sum.end(), b.values.data() + 5 * v);
        for (int i = 0; i < 5; ++i)
            x[5 * v + i] = fixed[v] ? sum[i] : 0.0;
    });
    A.assembleRows(counts, [&](int32_t row, int32_t* columns, double* values) {
        const int32_t v = row / 5, i = row % 5;
        if (fixed[v])
            return 1.0;
        int32_t at = 0;
        for (int32_t k = graph.start[v]; k < graph.start[v + 1]; ++k) {
            const int32_t u = graph.neighbours[k];
            if (fixed[u])
                continue;
            columns[at] = 5 * u + i;
            values[at++] = -graph.weights[k];
        }
        return 1.0;
    });
}

void assembleSmoothingSystem(const VertexNeighbourhoods& graph, const std::vector<int>& constrained, double lambda,
                             SparseMatrixN& A)
{
    const int32_t n = graph.vertexCount();
    std::vector<int32_t> counts(static_cast<size_t>(5) * n, 0);
    QuonMath::parallelFor(n, [&](int v) {
        std::fill(counts.begin() + 5 * v, counts.begin() + 5 * v + 5, freeNeighbourCount(graph, v, constrained));
    });
    A.assembleRows(counts, [&](int32_t row, int32_t* columns, double* values) {
        const int32_t v = row / 5, i = row % 5;
        const double g = lambda / graph.neighbourCount(v);
        int32_t at = 0;
        for (int32_t k = graph.start[v]; k < graph.start[v + 1]; ++k) {
            const int32_t u = graph.neighbours[k];
            if (constrained[u])
                continue;
            columns[at] = 5 * u + i;
            values[at++] = -g;
        }
        return 1.0 + lambda;
    });
}

void smoothingRightSide(const VertexNeighbourhoods& graph, const std::vector<int>& constrained, double lambda,
                        const std::vector<Matrix33>& tensors, VectorN& b)
{
    QuonMath::parallelFor(graph.vertexCount(), [&](int v) {
        const double g = lambda / graph.neighbourCount(v);
        const std::array<double, 5> own = QuonMath::fiveComponents(tensors[v]);
        const std::array<double, 5> held = fixedNeighbourSum(graph, v, constrained, tensors, [g](int32_t) { return g; });
        for (int i = 0; i < 5; ++i)
            b[5 * v + i] = own[i] + held[i];
    });
}

void writeTensorsFromFive(const VectorN& x, std::vector<Matrix33>& tensors)
{
    QuonMath::parallelFor(tensors.size(), [&](int v) { tensors[v] = QuonMath::tracelessFromFive(x.values.data() + 5 * v); });
}
