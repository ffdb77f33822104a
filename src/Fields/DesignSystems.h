#pragma once
// The sparse systems of the field design solves, assembled from plain arrays: the mesh as the
// solves see it (positions and neighbour lists, the boundary vertices' frames), the vertex tensors
// and which vertices hold fixed values. TensorField3D builds these from its mesh; the benchmarks
// and tests build them directly.

#include "math/Matrix33.h"
#include "math/SparseMatrixN.h"
#include "math/TensorForms.h"
#include "math/VectorN.h"
#include "math/Vector3.h"

#include <Eigen/Core>

#include <array>
#include <cstdint>
#include <vector>

class TetMesh;

// Neighbours closer than this weigh in the design as if they were this far.
constexpr double nearestWeightDistance = 0.05;

// Each vertex's neighbours in mesh order, flat: vertex v's are neighbours[start[v]] to
// neighbours[start[v + 1] − 1], with their inverse-distance weights (1/max(0.05, distance),
// scaled to add up to 1) at the same places.
struct VertexNeighbourhoods {
    std::vector<QuonMath::Vector3> positions;
    std::vector<int32_t> start;
    std::vector<int32_t> neighbours;
    std::vector<double> weights;

    int32_t vertexCount() const { return static_cast<int32_t>(positions.size()); }
    int32_t neighbourCount(int32_t v) const { return start[v + 1] - start[v]; }
    // Fills weights from positions, start and neighbours.
    void computeWeights();
};

VertexNeighbourhoods vertexNeighbourhoodsOf(const TetMesh& mesh);

// The neighbours of v whose flag is not set.
template <class Flags>
int32_t freeNeighbourCount(const VertexNeighbourhoods& graph, int32_t v, const Flags& fixed)
{
    int32_t free = 0;
    for (int32_t k = graph.start[v]; k < graph.start[v + 1]; ++k)
        free += fixed[graph.neighbours[k]] ? 0 : 1;
    return free;
}

// Σ weight(k) times the five components of u's tensor, over the neighbours u of v whose flag is
// set, k being u's place in the flat lists.
template <class Flags, class Weight>
std::array<double, 5> fixedNeighbourSum(const VertexNeighbourhoods& graph, int32_t v, const Flags& fixed,
                                        const std::vector<QuonMath::Matrix33>& tensors, Weight weight)
{
    std::array<double, 5> sum{};
    for (int32_t k = graph.start[v]; k < graph.start[v + 1]; ++k) {
        const int32_t u = graph.neighbours[k];
        if (!fixed[u])
            continue;
        const std::array<double, 5> t = QuonMath::fiveComponents(tensors[u]);
        for (int i = 0; i < 5; ++i)
            sum[i] += weight(k) * t[i];
    }
    return sum;
}

// The system of the vertex-constraint solve (5 rows per vertex): a fixed vertex keeps its tensor
// (b and x), a free one is the weighted mean of its neighbours, fixed neighbours entering b.
void assembleVertexConstraintSystem(const VertexNeighbourhoods& graph, const std::vector<char>& fixed,
                                    const std::vector<QuonMath::Matrix33>& tensors, QuonMath::SparseMatrixN& A,
                                    QuonMath::VectorN& b, QuonMath::VectorN& x);

// The matrix of one smoothing step: (1 + λ) on the diagonal, −λ/k for each of a vertex's k
// neighbours that is not constrained.
void assembleSmoothingSystem(const VertexNeighbourhoods& graph, const std::vector<int>& constrained, double lambda,
                             QuonMath::SparseMatrixN& A);
// The right-hand side of one smoothing step: the current tensors plus λ/k times the tensor of
// every constrained neighbour, which holds it as a fixed value.
void smoothingRightSide(const VertexNeighbourhoods& graph, const std::vector<int>& constrained, double lambda,
                        const std::vector<QuonMath::Matrix33>& tensors, QuonMath::VectorN& b);

// Every tensor from its five unknowns in x.
void writeTensorsFromFive(const QuonMath::VectorN& x, std::vector<QuonMath::Matrix33>& tensors);

// A boundary vertex's frame: U, V tangent to the boundary, N its normal.
struct TangentFrame {
    QuonMath::Vector3 U, V, N;
};

// The unknowns of the tangent-boundary solve. The boundary vertices come first, in mesh order,
// with three each: the (a, b, c) of a·(UUᵀ − NNᵀ) + b·(UVᵀ + VUᵀ) + c·(VVᵀ − NNᵀ) in their own
// frame, a tensor tangent to the boundary. The interior vertices follow with their five
// components.
class TangentBoundaryUnknowns {
public:
    // boundary: the boundary vertices in ascending order, frames[j] the frame of boundary[j].
    TangentBoundaryUnknowns(int32_t vertexCount, std::vector<int32_t> boundary, std::vector<TangentFrame> frames);

    int32_t size() const { return size_; }
    bool isBoundary(int32_t v) const { return onBoundary_[v] != 0; }
    // Where v's unknowns start.
    int32_t offset(int32_t v) const { return isBoundary(v) ? 3 * number_[v] : 3 * boundaryCount() + 5 * number_[v]; }
    // The vertex of an unknown and the unknown's place among that vertex's.
    int32_t vertexOf(int32_t unknown, int32_t& place) const;

    const TangentFrame& frame(int32_t v) const { return frames_[number_[v]]; }
    // The projection of five components onto (UᵀTU, UᵀTV, VᵀTV) in v's frame.
    const Eigen::Matrix<double, 3, 5>& projection(int32_t v) const { return projections_[number_[v]]; }
    // The five components of the tangent tensor of (a, b, c) in v's frame.
    const Eigen::Matrix<double, 5, 3>& lift(int32_t v) const { return lifts_[number_[v]]; }

    // Every vertex tensor from its unknowns in x.
    void writeTensors(const QuonMath::VectorN& x, std::vector<QuonMath::Matrix33>& tensors) const;

private:
    int32_t boundaryCount() const { return static_cast<int32_t>(boundary_.size()); }

    std::vector<int32_t> boundary_, interior_;
    // Each vertex's place in its own list.
    std::vector<int32_t> number_;
    std::vector<char> onBoundary_;
    std::vector<TangentFrame> frames_;
    std::vector<Eigen::Matrix<double, 3, 5>> projections_;
    std::vector<Eigen::Matrix<double, 5, 3>> lifts_;
    int32_t size_ = 0;
};

// The system of the tangent-boundary solve, rows in the order of the unknowns. A constrained
// vertex keeps its value (b and x). A free boundary vertex is the weighted mean of its
// neighbours seen in its frame: boundary neighbours carried across the edge (fixed ones into b),
// interior ones projected, constrained or not. A free interior vertex is the weighted mean of its
// neighbours' five components, free boundary ones lifted, constrained ones in b.
void assembleTangentBoundarySystem(const VertexNeighbourhoods& graph, const TangentBoundaryUnknowns& unknowns,
                                   const std::vector<int>& constrained, const std::vector<QuonMath::Matrix33>& tensors,
                                   QuonMath::SparseMatrixN& A, QuonMath::VectorN& b, QuonMath::VectorN& x);
