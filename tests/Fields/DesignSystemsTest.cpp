#include "Fields/DesignSystems.h"
#include "math/ValueAsserts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using QuonMath::Matrix33;
using QuonMath::SparseMatrixN;
using QuonMath::Vector3;
using QuonMath::VectorN;

namespace {

// A flat patch of boundary in the plane z = 0 (vertices 0–3) over two interior vertices (4, 5),
// every boundary frame turned by its own angle about the common normal +z.
struct FlatPatch {
    VertexNeighbourhoods graph;
    std::vector<int32_t> boundary{0, 1, 2, 3};
    std::vector<TangentFrame> frames;

    FlatPatch()
    {
        graph.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1.1, 1.2, 0}, {0.5, 0.5, -0.7}, {0.4, 0.6, -1.3}};
        const std::vector<std::vector<int32_t>> neighbours = {{1, 2, 3, 4}, {0, 3, 4}, {0, 3, 4, 5},
                                                              {0, 1, 2, 4}, {0, 1, 2, 3, 5}, {2, 4}};
        graph.start = {0};
        for (const auto& list : neighbours) {
            graph.neighbours.insert(graph.neighbours.end(), list.begin(), list.end());
            graph.start.push_back(static_cast<int32_t>(graph.neighbours.size()));
        }
        graph.computeWeights();
        for (const double turn : {0.0, 0.7, 2.1, -1.2})
            frames.push_back({{std::cos(turn), std::sin(turn), 0}, {-std::sin(turn), std::cos(turn), 0}, {0, 0, 1}});
    }
};

// A tensor tangent to the plane z = 0.
const Matrix33 tangentTensor(0.7, -0.4, 0, -0.4, -0.2, 0, 0, 0, -0.5);

// The unknowns every vertex has when the whole patch holds one tensor T: a boundary vertex's
// (UᵀTU, UᵀTV, VᵀTV) in its frame, an interior vertex's five components.
VectorN unknownsOfConstant(const TangentBoundaryUnknowns& unknowns, const std::vector<TangentFrame>& frames,
                           const Matrix33& T, int32_t vertexCount)
{
    VectorN x(unknowns.size());
    for (int32_t v = 0; v < vertexCount; ++v) {
        double* at = x.values.data() + unknowns.offset(v);
        if (unknowns.isBoundary(v)) {
            const TangentFrame& f = frames[v];
            at[0] = Vector3::dot(f.U, T * f.U);
            at[1] = Vector3::dot(f.U, T * f.V);
            at[2] = Vector3::dot(f.V, T * f.V);
        } else {
            at[0] = T.m00, at[1] = T.m01, at[2] = T.m02, at[3] = T.m11, at[4] = T.m12;
        }
    }
    return x;
}

} // namespace

// The mean of a constant tangent tensor is itself, whichever way the neighbours' frames are
// turned: the constant must satisfy every row exactly (boundary neighbours carried across their
// edges, interior ones projected, free boundary ones lifted), and solving from one or two
// constrained vertices must give it back everywhere.
TEST(TangentBoundarySystem, AConstantTangentTensorOnAFlatBoundaryIsItsOwnMean)
{
    struct Case {
        const char* name;
        std::vector<int> constrained;
    };
    const std::vector<Case> cases = {
        {"one boundary vertex", {0, 1, 0, 0, 0, 0}},
        {"one interior vertex", {0, 0, 0, 0, 0, 1}},
        {"boundary and interior", {1, 0, 0, 0, 1, 0}},
    };
    const FlatPatch patch;
    const int32_t count = patch.graph.vertexCount();
    const TangentBoundaryUnknowns unknowns(count, patch.boundary, patch.frames);
    ASSERT_EQ(unknowns.size(), 3 * 4 + 5 * 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Matrix33> tensors(count);
        for (int32_t v = 0; v < count; ++v)
            tensors[v] = c.constrained[v] ? tangentTensor : Matrix33();
        SparseMatrixN A(unknowns.size());
        VectorN b(A.n), x(A.n);
        assembleTangentBoundarySystem(patch.graph, unknowns, c.constrained, tensors, A, b, x);

        const VectorN constant = unknownsOfConstant(unknowns, patch.frames, tangentTensor, count);
        VectorN product(A.n);
        A.multiply(constant, product);
        for (int32_t row = 0; row < A.n; ++row)
            EXPECT_NEAR(product[row], b[row], 1e-14) << "row " << row;
        // Constrained vertices start at their values, free ones at zero.
        for (int32_t v = 0; v < count; ++v) {
            const int32_t rows = unknowns.isBoundary(v) ? 3 : 5;
            for (int32_t i = 0; i < rows; ++i) {
                const int32_t row = unknowns.offset(v) + i;
                EXPECT_NEAR(x[row], c.constrained[v] ? constant[row] : 0.0, 1e-15) << "row " << row;
            }
        }

        A.solveInPlace(b, x, 100, 0, 1e-13);
        unknowns.writeTensors(x, tensors);
        for (int32_t v = 0; v < count; ++v)
            EXPECT_TRUE(matricesNear(tensors[v], tangentTensor, 1e-11)) << v;
    }
}
