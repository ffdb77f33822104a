// The design solves of the tensor field: the point-element blend, the two constraint solves and
// the implicit smoothing.
#include "Fields/DesignSystems.h"
#include "Fields/SolverSettings.h"
#include "Fields/TensorField3D.h"
#include "ShapeObjects/Vertex.h"
#include "gui/console/ConsoleLog.h"
#include "math/Constants.h"
#include "math/GeometryHelpers.h"
#include "math/ParallelPass.h"
#include "math/Stopwatch.h"

#include <Eigen/Core>

#include <cmath>

using QuonMath::Matrix33;
using QuonMath::SparseMatrixN;
using QuonMath::Stopwatch;
using QuonMath::Vector3;
using QuonMath::VectorN;

namespace {

using QuonMath::zeroNorm;
// A point element's blend weight is exp(−blendFactor·d²), and it constrains where that is at least blendCut.
constexpr double blendFactor = 2.0;
constexpr double blendCut = 0.1;

// A boundary vertex's frame: U, V tangent to the boundary, N its normal, as the rows of F.
struct BoundaryFrame {
    Vector3 U, V, N;

    Matrix33 F() const { return {U.x, U.y, U.z, V.x, V.y, V.z, N.x, N.y, N.z}; }
    // (UᵀTU, UᵀTV, VᵀTV): the in-plane block of F·T·Fᵀ.
    Eigen::Vector3d inPlane(const Matrix33& T) const
    {
        const Matrix33 M = F() * T * F().transpose();
        return {M.m00, M.m01, M.m11};
    }
    // The projection of five components onto (UᵀTU, UᵀTV, VᵀTV).
    Eigen::Matrix<double, 3, 5> P() const
    {
        Eigen::Matrix<double, 3, 5> p;
        p << U.x * U.x - U.z * U.z, 2 * U.x * U.y, 2 * U.x * U.z, U.y * U.y - U.z * U.z, 2 * U.y * U.z,
            U.x * V.x - U.z * V.z, U.x * V.y + U.y * V.x, U.x * V.z + U.z * V.x, U.y * V.y - U.z * V.z,
            U.y * V.z + U.z * V.y, V.x * V.x - V.z * V.z, 2 * V.x * V.y, 2 * V.x * V.z, V.y * V.y - V.z * V.z,
            2 * V.y * V.z;
        return p;
    }
    // The five components of a·(UUᵀ − NNᵀ) + b·(UVᵀ + VUᵀ) + c·(VVᵀ − NNᵀ).
    Eigen::Matrix<double, 5, 3> L() const
    {
        Eigen::Matrix<double, 5, 3> l;
        l << U.x * U.x - N.x * N.x, 2 * U.x * V.x, V.x * V.x - N.x * N.x,
            U.x * U.y - N.x * N.y, U.x * V.y + U.y * V.x, V.x * V.y - N.x * N.y,
            U.x * U.z - N.x * N.z, U.x * V.z + U.z * V.x, V.x * V.z - N.x * N.z,
            U.y * U.y - N.y * N.y, 2 * U.y * V.y, V.y * V.y - N.y * N.y,
            U.y * U.z - N.y * N.z, U.y * V.z + U.z * V.y, V.y * V.z - N.y * N.z;
        return l;
    }
};

// Carries a 2×2 tensor (a, b, c) given in u's frame into v's frame across the edge from v to u:
// the mean (a + c)/2 stays, the deviatoric pair ((a − c)/2, b) turns by twice the frames' angle.
Eigen::Matrix3d transport(const BoundaryFrame& fv, const BoundaryFrame& fu, const Vector3& e)
{
    const double alpha = std::atan2(Vector3::dot(fv.V, e), Vector3::dot(fv.U, e));
    const double beta = std::atan2(Vector3::dot(fu.V, e), Vector3::dot(fu.U, e));
    const double delta = 2.0 * QuonMath::angleDifference(alpha, beta);
    Eigen::Matrix3d A, Ainv, R;
    A << 0.5, 0, 0.5, 0.5, 0, -0.5, 0, 1, 0;
    Ainv << 1, 1, 0, 0, 0, 1, 1, -1, 0;
    R << 1, 0, 0, 0, std::cos(delta), -std::sin(delta), 0, std::sin(delta), std::cos(delta);
    return Ainv * R * A;
}

} // namespace

void TensorField3D::blendPointElements()
{
    writeTensors([&] {
        rotationAngles = Vector3();
        constrainedFlags.init(mesh->vertices, 0);
        QuonMath::parallelFor(mesh->vertices.size(), [&](int i) {
            const Vector3& p = mesh->vertices[i]->position;
            Matrix33 T;
            for (const TensorElem3D* e : pointElements) {
                const double d = (e->position - p).length();
                const double w = std::exp(-blendFactor * d * d);
                if (w >= blendCut) {
                    constrainedFlags.values[i] = 1;
                    T = T + e->tensor * w;
                }
            }
            vertexTensors.values[i] = T;
        });
    });
}

void TensorField3D::solveDesign()
{
    rotationAngles = Vector3();
    if (designMode == 2 || designMode == 3)
        solveTangentBoundary();
    else
        solveVertexConstraints();
}

void TensorField3D::solveVertexConstraints()
{
    writeTensors([&] {
        const VertexNeighbourhoods graph = vertexNeighbourhoodsOf(*mesh);
        const int32_t count = graph.vertexCount();
        std::vector<char> fixed(count);
        QuonMath::parallelFor(count, [&](int v) {
            const bool fixedBoundary =
                designMode == 1 && mesh->vertices[v]->boundary && vertexInfo.values[v].norm > zeroNorm;
            fixed[v] = constrainedFlags.values[v] || fixedBoundary;
        });
        SparseMatrixN A(5 * count);
        VectorN b(A.n), x(A.n);
        assembleVertexConstraintSystem(graph, fixed, vertexTensors.values, A, b, x);

        const Stopwatch watch;
        consolePrint("Solve: ");
        A.solveInPlace(b, x, designSolveIterations, 1, designSolveTolerance);
        watch.printElapsed();
        writeTensorsFromFive(x, vertexTensors.values);
    });
}

void TensorField3D::solveTangentBoundary()
{
    writeTensors([&] {
        Stopwatch watch;
        consoleAppendLine("-- Pre-Setup --------");
        const VertexNeighbourhoods graph = vertexNeighbourhoodsOf(*mesh);
        const int32_t count = graph.vertexCount();
        // Each vertex's place in its own list (boundary or interior), and the lists.
        std::vector<int32_t> number(count);
        std::vector<int32_t> boundary, interior;
        for (int32_t v = 0; v < count; ++v) {
            std::vector<int32_t>& list = mesh->vertices[v]->surfaceVertex ? boundary : interior;
            number[v] = static_cast<int32_t>(list.size());
            list.push_back(v);
        }
        const int32_t nB = static_cast<int32_t>(boundary.size());
        const int32_t n = 3 * nB + 5 * static_cast<int32_t>(interior.size());
        std::vector<BoundaryFrame> frames(nB);
        std::vector<Eigen::Matrix<double, 3, 5>> projections(nB);
        std::vector<Eigen::Matrix<double, 5, 3>> lifts(nB);
        QuonMath::parallelFor(nB, [&](int j) {
            const Vertex* s = mesh->vertices[boundary[j]]->surfaceVertex;
            frames[j] = {s->tangentU, s->tangentV, s->normal};
            projections[j] = frames[j].P();
            lifts[j] = frames[j].L();
        });
        const auto isBoundary = [&](int32_t v) { return mesh->vertices[v]->surfaceVertex != nullptr; };
        const auto offset = [&](int32_t v) { return isBoundary(v) ? 3 * number[v] : 3 * nB + 5 * number[v]; };
        const auto constrained = [&](int32_t v) { return constrainedFlags.values[v] != 0; };
        consolePrint("Time: ");
        watch.printElapsed();

        watch.start();
        consoleAppendLine("-- Setup --------");
        SparseMatrixN A(n);
        VectorN b(n), x(n);
        // The vertex of a row and the row's place among that vertex's rows.
        const auto rowVertex = [&](int32_t row, int32_t& i) {
            if (row < 3 * nB) {
                i = row % 3;
                return boundary[row / 3];
            }
            i = (row - 3 * nB) % 5;
            return interior[(row - 3 * nB) / 5];
        };
        std::vector<int32_t> counts(n, 0);
        QuonMath::parallelFor(n, [&](int row) {
            int32_t i = 0;
            const int32_t v = rowVertex(row, i);
            if (constrained(v))
                return;
            int32_t c = 0;
            for (int32_t k = graph.start[v]; k < graph.start[v + 1]; ++k) {
                const int32_t u = graph.neighbours[k];
                if (isBoundary(v))
                    c += isBoundary(u) ? (constrained(u) ? 0 : 3) : 5;
                else
                    c += constrained(u) ? 0 : (isBoundary(u) ? 3 : 1);
            }
            counts[row] = c;
        });
        // Right-hand side and start, one vertex at a time.
        QuonMath::parallelFor(count, [&](int v) {
            const int32_t r = offset(v);
            if (isBoundary(v)) {
                const BoundaryFrame& fv = frames[number[v]];
                Eigen::Vector3d sum = Eigen::Vector3d::Zero();
                if (constrained(v)) {
                    sum = fv.inPlane(vertexTensors.values[v]);
                    for (int i = 0; i < 3; ++i)
                        x[r + i] = sum[i];
                } else {
                    for (int32_t k = graph.start[v]; k < graph.start[v + 1]; ++k) {
                        const int32_t u = graph.neighbours[k];
                        if (!isBoundary(u) || !constrained(u))
                            continue;
                        const BoundaryFrame& fu = frames[number[u]];
                        const Vector3 e = graph.positions[u] - graph.positions[v];
                        sum += graph.weights[k] * (transport(fv, fu, e) * fu.inPlane(vertexTensors.values[u]));
                    }
                }
                for (int i = 0; i < 3; ++i)
                    b[r + i] = sum[i];
                return;
            }
            std::array<double, 5> sum{};
            if (constrained(v)) {
                sum = QuonMath::fiveComponents(vertexTensors.values[v]);
                for (int i = 0; i < 5; ++i)
                    x[r + i] = sum[i];
            } else {
                sum = fixedNeighbourSum(graph, v, constrainedFlags.values, vertexTensors.values,
                                        [&](int32_t k) { return graph.weights[k]; });
            }
            for (int i = 0; i < 5; ++i)
                b[r + i] = sum[i];
        });
        A.assembleRows(counts, [&](int32_t row, int32_t* columns, double* values) {
            int32_t i = 0;
            const int32_t v = rowVertex(row, i);
            if (constrained(v))
                return 1.0;
            int32_t at = 0;
            const auto put = [&](int32_t column, double value) {
                columns[at] = column;
                values[at++] = value;
            };
            for (int32_t k = graph.start[v]; k < graph.start[v + 1]; ++k) {
                const int32_t u = graph.neighbours[k];
                const double w = graph.weights[k];
                const int32_t cu = offset(u);
                if (isBoundary(v)) {
                    if (!isBoundary(u)) {
                        for (int j = 0; j < 5; ++j)
                            put(cu + j, -w * projections[number[v]](i, j));
                    } else if (!constrained(u)) {
                        const Eigen::Matrix3d Q = transport(frames[number[v]], frames[number[u]],
                                                            graph.positions[u] - graph.positions[v]);
                        for (int j = 0; j < 3; ++j)
                            put(cu + j, -w * Q(i, j));
                    }
                } else if (!constrained(u)) {
                    if (isBoundary(u)) {
                        for (int j = 0; j < 3; ++j)
                            put(cu + j, -w * lifts[number[u]](i, j));
                    } else {
                        put(cu + i, -w);
                    }
                }
            }
            return 1.0;
        });
        consolePrint("Time: ");
        watch.printElapsed();

        watch.start();
        consoleAppendLine("-- Solve --------");
        A.solveInPlace(b, x, designSolveIterations, 1, designSolveTolerance);
        consolePrint("Time: ");
        watch.printElapsed();

        QuonMath::parallelFor(count, [&](int v) {
            const double* xv = x.values.data() + offset(v);
            if (!isBoundary(v)) {
                vertexTensors.values[v] = QuonMath::tracelessFromFive(xv);
                return;
            }
            const Matrix33 F = frames[number[v]].F();
            const Matrix33 D(xv[0], xv[1], 0, xv[1], xv[2], 0, 0, 0, -xv[0] - xv[2]);
            vertexTensors.values[v] = F.transpose() * D * F;
        });
    });
}

void TensorField3D::smoothField(double lambda, int n)
{
    writeTensors([&] {
        const VertexNeighbourhoods graph = vertexNeighbourhoodsOf(*mesh);
        SparseMatrixN A(5 * graph.vertexCount());
        if (n > 0)
            assembleSmoothingSystem(graph, constrainedFlags.values, lambda, A);
        VectorN b(A.n);
        for (int step = 0; step < n; ++step) {
            smoothingRightSide(graph, constrainedFlags.values, lambda, vertexTensors.values, b);
            const VectorN x = A.solve(b, designSolveTolerance, designSmoothIterations);
            writeTensorsFromFive(x, vertexTensors.values);
        }
    });
}
