// The design solves of the tensor field: the point-element blend, the two constraint solves and
// the implicit smoothing.
#include "Fields/DesignSystems.h"
#include "Fields/SolverSettings.h"
#include "Fields/TensorField3D.h"
#include "ShapeObjects/Vertex.h"
#include "gui/console/ConsoleLog.h"
#include "math/Constants.h"
#include "math/ParallelPass.h"
#include "math/Stopwatch.h"

#include <cmath>
#include <utility>
#include <vector>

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

} // namespace

// Replaces every vertex tensor with the weighted sum of the point elements' tensors that reach it.
// A vertex that no element reaches keeps the zero tensor and an unset flag.
void TensorField3D::blendPointElements()
{
    writeTensors([&] {
        rotationAngles = Vector3();
        // All flags are reset first, so only vertices reached in this pass end up constrained.
        constrainedFlags.init(mesh->vertices, 0);
        QuonMath::parallelFor(mesh->vertices.size(), [&](int i) {
            const Vector3& p = mesh->vertices[i]->position;
            Matrix33 T;
            for (const TensorElem3D* e : pointElements) {
                const double d = (e->position - p).length();
                const double w = std::exp(-blendFactor * d * d);
                if (w >= blendCut) {
                    constrainedFlags.values[i] = 1;
                    // Weights are not normalised, so overlapping elements add up; two at distance
                    // 0 give twice a single tensor.
                    T = T + e->tensor * w;
                }
            }
            vertexTensors.values[i] = T;
        });
    });
}

// Design modes 2 and 3 use the tangent-boundary solve, every other mode the vertex-constraint
// solve. In mode 1, boundary vertices with a non-zero tensor also count as constraints.
void TensorField3D::solveDesign()
{
    rotationAngles = Vector3();
    // Without a single constraint the solve only wipes the field: a curve sketched in front of the
    // mesh (the start-up cut plane) reaches no vertex.
    bool constrained = false;
    // The scan stops at the first constraint found.
    for (size_t v = 0; v < mesh->vertices.size() && !constrained; ++v)
        constrained = constrainedFlags.values[v] ||
                      (designMode == 1 && mesh->vertices[v]->boundary && vertexInfo.values[v].norm > zeroNorm);
    if (!constrained) {
        consolePrintLine("No vertex is constrained by a design element: the field is left as it is.");
        return;
    }
    if (designMode == 2 || designMode == 3)
        solveTangentBoundary();
    else
        solveVertexConstraints();
}

// Builds and solves a system of five unknowns per vertex, 5·count in all, which
// writeTensorsFromFive turns back into tensors. Vertices are fixed by the same test solveDesign
// uses.
void TensorField3D::solveVertexConstraints()
{
    writeTensors([&] {
        const VertexNeighbourhoods graph = vertexNeighbourhoodsOf(*mesh);
        const int32_t count = graph.vertexCount();
        std::vector<char> fixed(count);
        // One char per vertex, written by index, so the parallel writes never share an element.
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
        // The iterative solve is bounded by designSolveIterations and designSolveTolerance and
        // updates x in place.
        A.solveInPlace(b, x, designSolveIterations, 1, designSolveTolerance);
        watch.printElapsed();
        writeTensorsFromFive(x, vertexTensors.values);
    });
}

// Boundary vertices are those linked to a boundary-surface vertex. Their indices and tangent
// frames (U, V, N), in the same order, go to TangentBoundaryUnknowns, which sizes the system and
// maps x back to tensors.
void TensorField3D::solveTangentBoundary()
{
    writeTensors([&] {
        // One stopwatch, restarted before each phase, times pre-setup, setup and solve separately.
        Stopwatch watch;
        consoleAppendLine("-- Pre-Setup --------");
        const VertexNeighbourhoods graph = vertexNeighbourhoodsOf(*mesh);
        std::vector<int32_t> boundary;
        std::vector<TangentFrame> frames;
        for (int32_t v = 0; v < graph.vertexCount(); ++v) {
            if (const Vertex* s = mesh->vertices[v]->surfaceVertex) {
                boundary.push_back(v);
                frames.push_back({s->tangentU, s->tangentV, s->normal});
            }
        }
        const TangentBoundaryUnknowns unknowns(graph.vertexCount(), std::move(boundary), std::move(frames));
        consolePrint("Time: ");
        watch.printElapsed();

        watch.start();
        consoleAppendLine("-- Setup --------");
        SparseMatrixN A(unknowns.size());
        VectorN b(A.n), x(A.n);
        assembleTangentBoundarySystem(graph, unknowns, constrainedFlags.values, vertexTensors.values, A, b, x);
        consolePrint("Time: ");
        watch.printElapsed();

        watch.start();
        consoleAppendLine("-- Solve --------");
        A.solveInPlace(b, x, designSolveIterations, 1, designSolveTolerance);
        consolePrint("Time: ");
        watch.printElapsed();

        unknowns.writeTensors(x, vertexTensors.values);
    });
}

// Runs n implicit smoothing steps. The matrix is assembled once and reused; only the right side is
// rebuilt from the current tensors each step. With n ≤ 0 the tensors stay as they are, but
// writeTensors still refreshes the derived data.
void TensorField3D::smoothField(double lambda, int n, QuonMath::WorkStatus* status)
{
    writeTensors([&] {
        const VertexNeighbourhoods graph = vertexNeighbourhoodsOf(*mesh);
        SparseMatrixN A(5 * graph.vertexCount());
        if (n > 0)
            assembleSmoothingSystem(graph, constrainedFlags.values, lambda, A);
        VectorN b(A.n);
        for (int step = 0; step < n; ++step) {
            // A status that returns false cancels; the steps already done stay written.
            if (status && !status->step(step))
                break;
            smoothingRightSide(graph, constrainedFlags.values, lambda, vertexTensors.values, b);
            const VectorN x = A.solve(b, designSolveTolerance, designSmoothIterations);
            writeTensorsFromFive(x, vertexTensors.values);
        }
    });
}
