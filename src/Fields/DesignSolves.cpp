// The design solves of the tensor field: the point-element blend, the two constraint solves and
// the implicit smoothing.
#include "Fields/DesignOperations.h"
#include "Fields/DesignState.h"
#include "Fields/DesignSystems.h"
#include "Fields/DiscreteField.h"
#include "Fields/FieldAnalysers.h"
#include "Fields/SolverSettings.h"
#include "ShapeObjects/TetMesh.h"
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
// Example: d = 1 gives exp(−2) ≈ 0.135, enough to constrain; the weight falls to 0.1 at d = √(ln
// 10 / 2) ≈ 1.07.
constexpr double blendCut = 0.1;

} // namespace

// Each vertex sums w·tensor over the point elements whose w reaches the cut and is constrained if
// any does; a vertex beyond all of them gets the zero tensor. Each parallel task writes only its
// own vertex's entries.
void blendPointElements(DesignState& design, DiscreteField& field, FieldAnalysers& analysers)
{
    writeTensors(field, analysers, [&] {
        // rotationAngles restart at zero together with the rebuilt field.
        design.rotationAngles = Vector3();
        field.constrainedFlags.init(field.mesh->vertices, 0);
        QuonMath::parallelFor(field.mesh->vertices.size(), [&](int i) {
            const Vector3& p = field.mesh->vertices[i]->position;
            Matrix33 T;
            for (const TensorElem3D* e : design.pointElements) {
                const double d = (e->position - p).length();
                const double w = std::exp(-blendFactor * d * d);
                if (w >= blendCut) {
                    field.constrainedFlags.values[i] = 1;
                    T = T + e->tensor * w;
                }
            }
            field.vertexTensors.values[i] = T;
        });
    });
}

// The scan stops at the first constrained vertex; in mode 1 a boundary vertex with a nonzero
// tensor counts, the same test solveVertexConstraints uses for fixed. rotationAngles are zeroed
// even when false is returned, and each solve opens its own writeTensors.
bool solveDesign(DesignState& design, DiscreteField& field, FieldAnalysers& analysers)
{
    design.rotationAngles = Vector3();
    const TetMesh* mesh = field.mesh;
    // Without a single constraint the solve only wipes the field: a curve sketched in front of the
    // mesh (the start-up cut plane) reaches no vertex.
    bool constrained = false;
    for (size_t v = 0; v < mesh->vertices.size() && !constrained; ++v)
        constrained = field.constrainedFlags.values[v] || (design.designMode == 1 && mesh->vertices[v]->boundary &&
                                                           field.vertexInfo.values[v].norm > zeroNorm);
    if (!constrained) {
        consoleStatus("No vertex is constrained by a design element: the field is left as it is. Move the cut plane "
                      "into the mesh (TetMesh Options, Cut Plane) and sketch a curve on it first.");
        return false;
    }
    // Modes 2 and 3 take the tangent solve, which reads only constrainedFlags; every other mode
    // value takes the vertex constraint solve.
    if (design.designMode == 2 || design.designMode == 3)
        solveTangentBoundary(field, analysers);
    else
        solveVertexConstraints(design, field, analysers);
    return true;
}

// Five unknowns per vertex: fixed vertices keep their five components, and each free one is set
// equal to the weighted mean of its neighbours.
void solveVertexConstraints(const DesignState& design, DiscreteField& field, FieldAnalysers& analysers)
{
    writeTensors(field, analysers, [&] {
        const TetMesh* mesh = field.mesh;
        const VertexNeighbourhoods graph = vertexNeighbourhoodsOf(*mesh);
        const int32_t count = graph.vertexCount();
        std::vector<char> fixed(count);
        QuonMath::parallelFor(count, [&](int v) {
            const bool fixedBoundary =
                design.designMode == 1 && mesh->vertices[v]->boundary && field.vertexInfo.values[v].norm > zeroNorm;
            fixed[v] = field.constrainedFlags.values[v] || fixedBoundary;
        });
        SparseMatrixN A(5 * count);
        VectorN b(A.n), x(A.n);
        assembleVertexConstraintSystem(graph, fixed, field.vertexTensors.values, A, b, x);

        const Stopwatch watch;
        consolePrint("Solve: ");
        // x starts at the assembled guess: fixed values, zero for free vertices.
        A.solveInPlace(b, x, designSolveIterations, 1, designSolveTolerance);
        watch.printElapsed();
        // Every vertex is rewritten from its five components, fixed ones included.
        writeTensorsFromFive(x, field.vertexTensors.values);
    });
}

// A vertex with a surfaceVertex is boundary, with three unknowns in the frame (tangentU, tangentV,
// normal) of that surface vertex; every other vertex has five.
void solveTangentBoundary(DiscreteField& field, FieldAnalysers& analysers)
{
    writeTensors(field, analysers, [&] {
        const TetMesh* mesh = field.mesh;
        Stopwatch watch;
        consoleAppendLine("-- Pre-Setup --------");
        const VertexNeighbourhoods graph = vertexNeighbourhoodsOf(*mesh);
        std::vector<int32_t> boundary;
        std::vector<TangentFrame> frames;
        for (int32_t v = 0; v < graph.vertexCount(); ++v) {
            if (const Vertex* s = mesh->vertices[v]->surfaceVertex) {
                boundary.push_back(v);
                // Pushed beside boundary, so frames[j] is the frame of boundary[j].
                frames.push_back({s->tangentU, s->tangentV, s->normal});
            }
        }
        const TangentBoundaryUnknowns unknowns(graph.vertexCount(), std::move(boundary), std::move(frames));
        consolePrint("Time: ");
        watch.printElapsed();

        // Restarted per stage, so each printed time covers only that stage.
        watch.start();
        consoleAppendLine("-- Setup --------");
        SparseMatrixN A(unknowns.size());
        VectorN b(A.n), x(A.n);
        assembleTangentBoundarySystem(graph, unknowns, field.constrainedFlags.values, field.vertexTensors.values, A, b,
                                      x);
        consolePrint("Time: ");
        watch.printElapsed();

        watch.start();
        consoleAppendLine("-- Solve --------");
        A.solveInPlace(b, x, designSolveIterations, 1, designSolveTolerance);
        consolePrint("Time: ");
        watch.printElapsed();

        unknowns.writeTensors(x, field.vertexTensors.values);
    });
}

// The matrix depends only on the constraints and lambda, so it is built once and only the right
// side follows the tensors from step to step. With n at or below 0 nothing is assembled or solved,
// yet the write is still counted and the infos refreshed.
void smoothField(DiscreteField& field, FieldAnalysers& analysers, double lambda, int n, QuonMath::WorkStatus* status)
{
    writeTensors(field, analysers, [&] {
        const VertexNeighbourhoods graph = vertexNeighbourhoodsOf(*field.mesh);
        SparseMatrixN A(5 * graph.vertexCount());
        if (n > 0)
            assembleSmoothingSystem(graph, field.constrainedFlags.values, lambda, A);
        VectorN b(A.n);
        for (int step = 0; step < n; ++step) {
            // A false answer before a step leaves the tensors as the previous steps made them.
            if (status && !status->step(step))
                break;
            smoothingRightSide(graph, field.constrainedFlags.values, lambda, field.vertexTensors.values, b);
            const VectorN x = A.solve(b, designSolveTolerance, designSmoothIterations);
            writeTensorsFromFive(x, field.vertexTensors.values);
        }
    });
}
