// Mesh-wide curvature passes, the smoothing of the principal-direction field and of the 2D
// curvature tensor, and colouring vertices by a value.

#include "ShapeObjects/TangentCoupling.h"
#include "ShapeObjects/TriMesh.h"
#include "gui/console/ConsoleLog.h"
#include "math/ColorHelpers.h"
#include "math/Constants.h"
#include "math/GeometryHelpers.h"
#include "math/ParallelPass.h"
#include "math/SparseMatrixN.h"
#include "math/VectorN.h"

#include <Eigen/IterativeLinearSolvers>
#include <Eigen/SparseCore>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

using QuonMath::SparseMatrixN;
using QuonMath::Vector2;
using QuonMath::Vector3;
using QuonMath::VectorN;

namespace {

using QuonMath::halfPi;
// The curvature-tensor solve stops at this relative residual or after this many iterations.
constexpr double tensorSolveTolerance = 1e-10;
constexpr int tensorSolveIterations = 1500;
// Below this size one thread does the solve: starting the others would cost more than it
// saves (the solve runs two parallel products per iteration).
constexpr int parallelSolveMinimumRows = 200000;
// Mid grey for the vertices a colouring leaves out.
constexpr double uncolouredGrey = 0.5;
// Hue of the minimum value in degrees (blue); the maximum maps to 0 (red).
constexpr float minimumHue = 240.0f;

double tangentAngle(const Vector2& v)
{
    return std::atan2(v.y, v.x);
}

// The two rows of one vertex in the line-field system: the diagonal, then one block per
// neighbour, sorted by column with repeated columns (a neighbour listed twice, or the vertex
// itself) summed in the order they were made.
struct LineFieldRows {
    std::vector<std::pair<int, double>> entries[2];

    void assemble(int vertex, double weight, const NeighborCoupling* first, const NeighborCoupling* last)
    {
        const int row = 2 * vertex;
        for (int parity = 0; parity < 2; ++parity) {
            entries[parity].clear();
            entries[parity].emplace_back(row + parity, weight + 1.0);
        }
        auto setEntry = [this, row](int r, int column, double value) { entries[r - row].emplace_back(column, value); };
        for (const NeighborCoupling* k = first; k != last; ++k)
            rotationBlock(setEntry, row, 2 * k->column, weight * k->weight, k->rotation);
        for (auto& list : entries) {
            std::stable_sort(list.begin(), list.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
            size_t kept = 0;
            for (size_t j = 1; j < list.size(); ++j) {
                if (list[j].first == list[kept].first)
                    list[kept].second += list[j].second;
                else
                    list[++kept] = list[j];
            }
            list.resize(kept + 1);
        }
    }
};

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
    // Assembled straight into Eigen's row-major storage, one vertex (two rows) per loop step, so
    // the per-vertex work runs in parallel and Eigen's products run in parallel over rows.
    const int n = static_cast<int>(vertices.size());
    Eigen::VectorXd rightSide(2 * n);
    std::vector<size_t> couplingStart(static_cast<size_t>(n) + 1, 0);
    for (int i = 0; i < n; ++i)
        couplingStart[i + 1] = couplingStart[i] + vertices[i]->neighbors.size();
    std::vector<NeighborCoupling> couplings(couplingStart[n]);
    std::vector<int> rowLength(2 * static_cast<size_t>(n));
    QuonMath::parallelForWithScratch<LineFieldRows>(n, [&](int i, LineFieldRows& rows) {
        Vertex* v = vertices[i];
        Vector2 u = v->principalDir1Tangent;
        u.normalize();
        if (std::isnan(u.x) || std::isnan(u.y))
            u = {1.0, 0.0};
        // Lines are unsigned: doubling the angle makes opposite directions equal.
        const double theta = tangentAngle(u);
        v->lineField = {std::cos(2.0 * theta), std::sin(2.0 * theta)};
        rightSide[2 * i] = v->lineField.x;
        rightSide[2 * i + 1] = v->lineField.y;
        NeighborCoupling* k = couplings.data() + couplingStart[i];
        for (const Vertex* q : v->neighbors) {
            *k = coupleNeighbors(v, q);
            if (std::isnan(k->weight))
                k->weight = 1.0;
            if (std::isnan(k->rotation))
                k->rotation = 0.0;
            ++k;
        }
        rows.assemble(i, weight, couplings.data() + couplingStart[i], k);
        rowLength[2 * i] = static_cast<int>(rows.entries[0].size());
        rowLength[2 * i + 1] = static_cast<int>(rows.entries[1].size());
    });
    Eigen::SparseMatrix<double, Eigen::RowMajor> system(2 * n, 2 * n);
    int* const rowStart = system.outerIndexPtr();
    for (int row = 0; row < 2 * n; ++row)
        rowStart[row + 1] = rowStart[row] + rowLength[row];
    system.resizeNonZeros(rowStart[2 * n]);
    // The rows are made again from the stored couplings, now that their places are known.
    QuonMath::parallelForWithScratch<LineFieldRows>(n, [&](int i, LineFieldRows& rows) {
        rows.assemble(i, weight, couplings.data() + couplingStart[i], couplings.data() + couplingStart[i + 1]);
        for (int parity = 0; parity < 2; ++parity) {
            int at = rowStart[2 * i + parity];
            for (const auto& [column, value] : rows.entries[parity]) {
                system.innerIndexPtr()[at] = column;
                system.valuePtr()[at] = value;
                ++at;
            }
        }
    });
    // Eigen computes every row of a row-major product on one thread, so the result does not
    // depend on the thread count; it takes its thread count from OpenMP.
    const int threads = omp_get_max_threads();
    if (2 * n < parallelSolveMinimumRows)
        omp_set_num_threads(1);
    Eigen::BiCGSTAB<Eigen::SparseMatrix<double, Eigen::RowMajor>> solver(system);
    const Eigen::VectorXd solution = solver.solve(rightSide);
    omp_set_num_threads(threads);
    if (solver.info() != Eigen::Success)
        consolePrintLine("Convergence Failure");
    QuonMath::parallelFor(n, [&](int i) {
        Vector2 doubled(solution[2 * i], solution[2 * i + 1]);
        doubled.normalize();
        const double theta = tangentAngle(doubled) * 0.5;
        vertices[i]->principalDir1Tangent = {std::cos(theta), std::sin(theta)};
    });
}

void TriMesh::smoothTensorField(double weight)
{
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
