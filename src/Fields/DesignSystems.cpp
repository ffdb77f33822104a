// The sparse systems of the field design solves.
#include "Fields/DesignSystems.h"

#include "ShapeObjects/TetMesh.h"
#include "math/GeometryHelpers.h"
#include "math/ParallelPass.h"

#include <algorithm>
#include <cmath>
#include <utility>

using QuonMath::Matrix33;
using QuonMath::SparseMatrixN;
using QuonMath::Vector3;
using QuonMath::VectorN;

namespace {

// The frame's axes as the rows of F.
Matrix33 frameMatrix(const TangentFrame& f)
{
    // Rows U, V, N, so F·x gives x's coordinates in the frame and Fᵀ carries them back.
    return {f.U.x, f.U.y, f.U.z, f.V.x, f.V.y, f.V.z, f.N.x, f.N.y, f.N.z};
}

// (UᵀTU, UᵀTV, VᵀTV): the in-plane block of F·T·Fᵀ.
Eigen::Vector3d inPlane(const TangentFrame& f, const Matrix33& T)
{
    const Matrix33 F = frameMatrix(f);
    const Matrix33 M = F * T * F.transpose();
    return {M.m00, M.m01, M.m11};
}

// Maps five components to (UᵀTU, UᵀTV, VᵀTV); the coefficients match components (xx, xy, xz, yy,
// yz) of a traceless T with zz = −xx − yy, e.g. row 0 is UᵀTU with the Uz²·zz term folded into the
// xx and yy coefficients.
Eigen::Matrix<double, 3, 5> projectionOf(const TangentFrame& f)
{
    const Vector3 &U = f.U, &V = f.V;
    Eigen::Matrix<double, 3, 5> p;
    p << U.x * U.x - U.z * U.z, 2 * U.x * U.y, 2 * U.x * U.z, U.y * U.y - U.z * U.z, 2 * U.y * U.z,
        U.x * V.x - U.z * V.z, U.x * V.y + U.y * V.x, U.x * V.z + U.z * V.x, U.y * V.y - U.z * V.z,
        U.y * V.z + U.z * V.y, V.x * V.x - V.z * V.z, 2 * V.x * V.y, 2 * V.x * V.z, V.y * V.y - V.z * V.z,
        2 * V.y * V.z;
    return p;
}

// The reverse direction: in-plane (a, b, c) to the five components of a·UUᵀ + b·(UVᵀ + VUᵀ) +
// c·VVᵀ − (a + c)·NNᵀ, a traceless tensor; row 0 is its xx entry a(Ux² − Nx²) + 2b·UxVx + c(Vx² −
// Nx²).
Eigen::Matrix<double, 5, 3> liftOf(const TangentFrame& f)
{
    const Vector3 &U = f.U, &V = f.V, &N = f.N;
    Eigen::Matrix<double, 5, 3> l;
    l << U.x * U.x - N.x * N.x, 2 * U.x * V.x, V.x * V.x - N.x * N.x,
        U.x * U.y - N.x * N.y, U.x * V.y + U.y * V.x, V.x * V.y - N.x * N.y,
        U.x * U.z - N.x * N.z, U.x * V.z + U.z * V.x, V.x * V.z - N.x * N.z,
        U.y * U.y - N.y * N.y, 2 * U.y * V.y, V.y * V.y - N.y * N.y,
        U.y * U.z - N.y * N.z, U.y * V.z + U.z * V.y, V.y * V.z - N.y * N.z;
    return l;
}

// Carries a 2×2 tensor (a, b, c) given in u's frame into v's frame across the edge from v to u:
// the mean (a + c)/2 stays, the deviatoric pair ((a − c)/2, b) turns by twice the frames' angle.
Eigen::Matrix3d transport(const TangentFrame& fv, const TangentFrame& fu, const Vector3& e)
{
    // alpha and beta are the edge's angle in v's and in u's tangent frame; their difference
    // measures how far the two frames are turned against each other.
    const double alpha = std::atan2(Vector3::dot(fv.V, e), Vector3::dot(fv.U, e));
    const double beta = std::atan2(Vector3::dot(fu.V, e), Vector3::dot(fu.U, e));
    const double delta = 2.0 * QuonMath::angleDifference(alpha, beta);
    Eigen::Matrix3d A, Ainv, R;
    // A takes (a, b, c) to (mean, half difference, b) and Ainv undoes it; R turns only the last
    // two. With delta 0 the transport is the identity; with angleDifference at ±π/2, delta = ±π
    // swaps a and c and negates b, as a quarter turn of the frame does.
    A << 0.5, 0, 0.5, 0.5, 0, -0.5, 0, 1, 0;
    Ainv << 1, 1, 0, 0, 0, 1, 1, -1, 0;
    R << 1, 0, 0, 0, std::cos(delta), -std::sin(delta), 0, std::sin(delta), std::cos(delta);
    return Ainv * R * A;
}

} // namespace

// Each neighbour weighs 1 / max(nearestWeightDistance, d), then a vertex's weights are divided by
// their sum so they total 1; e.g. neighbours at 1 and 2 (both above the floor) get 2/3 and 1/3. A
// vertex with no neighbours divides nothing.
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

// start is a running total of neighbour counts, so vertex v's neighbours sit at start[v] to
// start[v + 1] − 1; it is built serially, after which each parallel task fills only its own slice.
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

// Row 5v + i is component i of vertex v. A fixed row is x = its value; a free row is x_v − Σ w·x_u
// over free neighbours = Σ w·T_u over fixed ones, i.e. x_v is the weighted mean of all its
// neighbours. The row lambda writes the off-diagonal entries and returns 1 for the diagonal.
void assembleVertexConstraintSystem(const VertexNeighbourhoods& graph, const std::vector<char>& fixed,
                                    const std::vector<Matrix33>& tensors, SparseMatrixN& A, VectorN& b, VectorN& x)
{
    const int32_t n = graph.vertexCount();
    std::vector<int32_t> counts(static_cast<size_t>(5) * n, 0);
    QuonMath::parallelFor(n, [&](int v) {
        // Must equal the entries the row lambda writes: one per free neighbour, none for a fixed
        // vertex.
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

// Row v is (1 + λ)·x_v − (λ / deg v)·Σ x_u over unconstrained neighbours, deg counting all
// neighbours; constrained vertices get the same kind of row, not an identity. E.g. λ = 0.5 with 4
// neighbours gives diagonal 1.5 and −0.125 per free neighbour.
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

// Right side T_v + (λ / deg v)·Σ T_u over constrained neighbours, the known values left out of the
// matrix's columns; the tensors are those of the previous step.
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

// x holds five values per vertex in vertex order, as both 5n-unknown systems lay it out.
void writeTensorsFromFive(const VectorN& x, std::vector<Matrix33>& tensors)
{
    QuonMath::parallelFor(tensors.size(), [&](int v) { tensors[v] = QuonMath::tracelessFromFive(x.values.data() + 5 * v); });
}

// Boundary vertices are numbered in list order, the rest in vertex order; unknowns are 3 per
// boundary vertex first, then 5 per interior one, e.g. 2 boundary and 3 interior give 6 + 15 = 21.
// Each frame's projection and lift are computed once here.
TangentBoundaryUnknowns::TangentBoundaryUnknowns(int32_t vertexCount, std::vector<int32_t> boundary,
                                                 std::vector<TangentFrame> frames)
    : boundary_(std::move(boundary)), number_(vertexCount), onBoundary_(vertexCount, 0), frames_(std::move(frames))
{
    for (size_t j = 0; j < boundary_.size(); ++j) {
        number_[boundary_[j]] = static_cast<int32_t>(j);
        onBoundary_[boundary_[j]] = 1;
    }
    for (int32_t v = 0; v < vertexCount; ++v) {
        if (onBoundary_[v])
            continue;
        number_[v] = static_cast<int32_t>(interior_.size());
        interior_.push_back(v);
    }
    size_ = 3 * boundaryCount() + 5 * static_cast<int32_t>(interior_.size());
    projections_.resize(frames_.size());
    lifts_.resize(frames_.size());
    QuonMath::parallelFor(frames_.size(), [&](int j) {
        projections_[j] = projectionOf(frames_[j]);
        lifts_[j] = liftOf(frames_[j]);
    });
}

// Inverse of the layout: with 2 boundary vertices, unknown 4 is place 1 of boundary[1] and unknown
// 7 is place 1 of interior[0].
int32_t TangentBoundaryUnknowns::vertexOf(int32_t unknown, int32_t& place) const
{
    const int32_t boundaryUnknowns = 3 * boundaryCount();
    if (unknown < boundaryUnknowns) {
        place = unknown % 3;
        return boundary_[unknown / 3];
    }
    place = (unknown - boundaryUnknowns) % 5;
    return interior_[(unknown - boundaryUnknowns) / 5];
}

void TangentBoundaryUnknowns::writeTensors(const VectorN& x, std::vector<Matrix33>& tensors) const
{
    QuonMath::parallelFor(tensors.size(), [&](int v) {
        const double* xv = x.values.data() + offset(v);
        if (!isBoundary(v)) {
            tensors[v] = QuonMath::tracelessFromFive(xv);
            return;
        }
        // The three unknowns are read as the in-plane block with −(a + c) along the normal, the
        // tensor liftOf describes, rotated back by Fᵀ·D·F.
        const Matrix33 F = frameMatrix(frame(v));
        const Matrix33 D(xv[0], xv[1], 0, xv[1], xv[2], 0, 0, 0, -xv[0] - xv[2]);
        tensors[v] = F.transpose() * D * F;
    });
}

// Constrained rows are identities whose right side and start are the vertex's value. A free
// boundary row equates its three unknowns with the weighted mean of its neighbours seen in its
// frame: interior ones through projection(v), boundary ones transported. A free interior row does
// the same in five components, boundary neighbours raised by their lift.
void assembleTangentBoundarySystem(const VertexNeighbourhoods& graph, const TangentBoundaryUnknowns& unknowns,
                                   const std::vector<int>& constrained, const std::vector<Matrix33>& tensors,
                                   SparseMatrixN& A, VectorN& b, VectorN& x)
{
    const auto isBoundary = [&](int32_t v) { return unknowns.isBoundary(v); };
    const auto isConstrained = [&](int32_t v) { return constrained[v] != 0; };
    std::vector<int32_t> counts(unknowns.size(), 0);
    QuonMath::parallelFor(counts.size(), [&](int row) {
        int32_t i = 0;
        const int32_t v = unknowns.vertexOf(row, i);
        if (isConstrained(v))
            return;
        int32_t c = 0;
        for (int32_t k = graph.start[v]; k < graph.start[v + 1]; ++k) {
            const int32_t u = graph.neighbours[k];
            // A boundary row takes 5 columns per interior neighbour, constrained or not, and 3 per
            // free boundary one; an interior row takes 1 per free interior neighbour and 3 per
            // free boundary one.
            if (isBoundary(v))
                c += isBoundary(u) ? (isConstrained(u) ? 0 : 3) : 5;
            else
                c += isConstrained(u) ? 0 : (isBoundary(u) ? 3 : 1);
        }
        counts[row] = c;
    });
    // Right-hand side and start, one vertex at a time.
    QuonMath::parallelFor(graph.vertexCount(), [&](int v) {
        const int32_t r = unknowns.offset(v);
        if (isBoundary(v)) {
            const TangentFrame& fv = unknowns.frame(v);
            Eigen::Vector3d sum = Eigen::Vector3d::Zero();
            if (isConstrained(v)) {
                // Only the in-plane part of a constrained boundary tensor is kept; its normal
                // parts come back as −(a + c) on write-back.
                sum = inPlane(fv, tensors[v]);
                for (int i = 0; i < 3; ++i)
                    x[r + i] = sum[i];
            } else {
                for (int32_t k = graph.start[v]; k < graph.start[v + 1]; ++k) {
                    const int32_t u = graph.neighbours[k];
                    // Only constrained boundary neighbours move to the right side; constrained
                    // interior neighbours stay as columns, pinned by their own identity rows.
                    if (!isBoundary(u) || !isConstrained(u))
                        continue;
                    const TangentFrame& fu = unknowns.frame(u);
                    const Vector3 e = graph.positions[u] - graph.positions[v];
                    sum += graph.weights[k] * (transport(fv, fu, e) * inPlane(fu, tensors[u]));
                }
            }
            for (int i = 0; i < 3; ++i)
                b[r + i] = sum[i];
            return;
        }
        std::array<double, 5> sum{};
        if (isConstrained(v)) {
            sum = QuonMath::fiveComponents(tensors[v]);
            for (int i = 0; i < 5; ++i)
                x[r + i] = sum[i];
        } else {
            sum = fixedNeighbourSum(graph, v, constrained, tensors, [&](int32_t k) { return graph.weights[k]; });
        }
        for (int i = 0; i < 5; ++i)
            b[r + i] = sum[i];
    });
    A.assembleRows(counts, [&](int32_t row, int32_t* columns, double* values) {
        int32_t i = 0;
        const int32_t v = unknowns.vertexOf(row, i);
        if (isConstrained(v))
            return 1.0;
        int32_t at = 0;
        const auto put = [&](int32_t column, double value) {
            columns[at] = column;
            values[at++] = value;
        };
        for (int32_t k = graph.start[v]; k < graph.start[v + 1]; ++k) {
            const int32_t u = graph.neighbours[k];
            const double w = graph.weights[k];
            const int32_t cu = unknowns.offset(u);
            if (isBoundary(v)) {
                if (!isBoundary(u)) {
                    for (int j = 0; j < 5; ++j)
                        put(cu + j, -w * unknowns.projection(v)(i, j));
                } else if (!isConstrained(u)) {
                    const Eigen::Matrix3d Q =
                        transport(unknowns.frame(v), unknowns.frame(u), graph.positions[u] - graph.positions[v]);
                    for (int j = 0; j < 3; ++j)
                        put(cu + j, -w * Q(i, j));
                }
            } else if (!isConstrained(u)) {
                if (isBoundary(u)) {
                    for (int j = 0; j < 3; ++j)
                        put(cu + j, -w * unknowns.lift(u)(i, j));
                } else {
                    put(cu + i, -w);
                }
            }
        }
        return 1.0;
    });
}
