/*
 * Tests the design operations on the cube fixture: solveDesign in its four design modes,
 * blendPointElements for point elements, and smoothField and clearTensors. Each test calls
 * makeField first and then fillUnconstrained, which gives every vertex a nonzero traceless tensor,
 * clears every constrained flag and refreshes vertexInfo. Only then does it set constraints and
 * designMode. Checks compare tensors exactly with sameBytes, or within a tolerance with
 * matricesNear, and read the solver's console lines through ConsoleCapture. The last test repeats
 * the solves and the smoothing with a ThreadCount of 1 and of 4.
 */
#include "FieldFixtures.h"
#include "Fields/DesignOperations.h"
#include "Fields/TensorField3D.h"
#include "ShapeObjects/Vertex.h"
#include "math/ValueAsserts.h"
#include "support/ConsoleCapture.h"
#include "support/ThreadCount.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using QuonMath::Matrix33;
using QuonMath::Vector3;

namespace {

// A traceless tensor that differs from vertex to vertex.
Matrix33 sampleTensor(const Vector3& p)
{
    // The tensor is symmetric and its trace is a + d − (a + d) = 0, so it is traceless at every
    // point.
    const double a = p.x * p.y + 0.3, b = p.z - p.x, c = p.y * p.y - 0.5, d = p.x + p.y * p.z;
    return {a, b, c, b, d, p.z, c, p.z, -(a + d)};
}

// The trace is 0.8 − 0.1 − 0.7 = 0, so the constraint is traceless like the sample tensors.
const Matrix33 constraintTensor(0.8, -0.3, 0.2, -0.3, -0.1, 0.6, 0.2, 0.6, -(0.8 + -0.1));

// The sum of elementwise products, used to measure how far a tensor points along the constraint.
double frobeniusDot(const Matrix33& a, const Matrix33& b)
{
    double sum = 0.0;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            sum += a.at(r, c) * b.at(r, c);
    return sum;
}

class FieldDesign : public FieldOnCube {
protected:
    // Every vertex at some nonzero tensor and unconstrained, so that solves must replace them.
    void fillUnconstrained()
    {
        for (const TetVert* v : mesh->vertices)
            field->vertexTensors[v] = sampleTensor(v->position);
        field->constrainedFlags = 0;
        // Without this refresh, vertexInfo would still describe the tensors from before the fill.
        field->updateTensorInfos();
    }

    void solveQuietly()
    {
        ConsoleCapture quiet;
        // The one field object is passed for all three arguments.
        solveDesign(*field, *field, *field);
    }

    void smoothQuietly(double lambda, int n)
    {
        ConsoleCapture quiet;
        smoothField(*field, *field, lambda, n);
    }
};

} // namespace

TEST_F(FieldDesign, OneConstraintSpreadsOverTheWholeConnectedMesh)
{
    makeField(4);
    fillUnconstrained();
    TetVert* c = vertexNear({0.5, -0.5, 0.0});
    field->vertexTensors[c] = constraintTensor;
    field->constrainedFlags[c] = 1;
    field->rotationAngles = Vector3(0.1, 0.2, 0.3);
    field->designMode = 0;
    ConsoleCapture console;
    solveDesign(*field, *field, *field);
    EXPECT_TRUE(console.contains("Solve: ")) << console.text();
    // The solve also resets the rotation angles to zero.
    EXPECT_EQ(field->rotationAngles, Vector3());
    for (const TetVert* v : mesh->vertices) {
        // A single constraint on a connected mesh spreads into a field that is constant to within
        // 1e-5.
        EXPECT_TRUE(matricesNear(field->vertexTensors[v], constraintTensor, 1e-5)) << v->index;
        EXPECT_NEAR(field->vertexInfo[v].norm, constraintTensor.frobeniusNorm(), 1e-5);
    }
    EXPECT_TRUE(matricesNear(field->vertexTensors[c], constraintTensor, 0.0));
}

// A design that constrains no vertex (a curve sketched outside the mesh) leaves the field as it was
// in every mode, and says so; in the fixed mode a nonzero boundary is a constraint of its own.
TEST_F(FieldDesign, WithoutConstraintsTheFieldIsKept)
{
    makeField(4);
    // Every boundary vertex is zeroed, so the fixed mode (1) has no nonzero boundary to treat as a
    // constraint.
    for (int mode : {0, 1, 2, 3}) {
        fillUnconstrained();
        for (const TetVert* v : mesh->vertices)
            if (v->boundary)
                field->vertexTensors[v] = Matrix33();
        field->updateTensorInfos();
        const std::vector<Matrix33> before = field->vertexTensors.values;
        field->designMode = mode;
        ConsoleCapture console;
        solveDesign(*field, *field, *field);
        EXPECT_TRUE(console.contains("No vertex is constrained by a design element")) << mode;
        // sameBytes compares bit for bit, so even rounding changes would fail the test.
        EXPECT_TRUE(sameBytes(field->vertexTensors.values, before)) << mode;
    }
    // This refill leaves the boundary nonzero, so in mode 1 the boundary alone is enough for the
    // solve to run.
    fillUnconstrained();
    field->designMode = 1;
    ConsoleCapture console;
    solveDesign(*field, *field, *field);
    EXPECT_TRUE(console.contains("Solve: "));
    EXPECT_FALSE(console.contains("No vertex is constrained"));
}

TEST_F(FieldDesign, FixedModeKeepsTheNonzeroBoundary)
{
    makeField(4);
    fillUnconstrained();
    TetVert* inner = vertexNear({0.0, 0.0, 0.0});
    field->vertexTensors[inner] = constraintTensor;
    field->constrainedFlags[inner] = 1;
    // One boundary vertex at zero is not kept: it is solved like an interior one.
    TetVert* zeroBoundary = vertexNear({1, 1, 1});
    field->vertexTensors[zeroBoundary] = Matrix33();
    field->updateTensorInfos();
    const std::vector<Matrix33> before = field->vertexTensors.values;
    field->designMode = 1;
    solveQuietly();
    for (const TetVert* v : mesh->vertices) {
        if (v->boundary && v != zeroBoundary) {
            EXPECT_TRUE(matricesNear(field->vertexTensors[v], before[v->index], 0.0)) << v->index;
        }
    }
    // The zeroed boundary vertex was solved as an interior one, so its norm is now above zero.
    EXPECT_GT(field->vertexTensors[zeroBoundary].frobeniusNorm(), 1e-3);
    // Free mode lets the boundary go.
    fillUnconstrained();
    field->constrainedFlags[inner] = 1;
    field->designMode = 0;
    solveQuietly();
    // In free mode the corner's neighbour moves away from its sampled starting value.
    EXPECT_FALSE(matricesNear(field->vertexTensors[zeroBoundary->neighbors[0]],
                              sampleTensor(zeroBoundary->neighbors[0]->position), 1e-3));
}

TEST_F(FieldDesign, TangentModesAgreeAndLeaveBoundaryTensorsTangent)
{
    makeField(4);
    std::vector<Matrix33> results[2];
    for (int mode : {2, 3}) {
        fillUnconstrained();
        for (const Vector3& p : {Vector3(0, 0, 0), Vector3(0.5, 0.5, -0.5), Vector3(-1, 0, 0.5)}) {
            TetVert* v = vertexNear(p);
            field->vertexTensors[v] = sampleTensor(p) + constraintTensor;
            field->constrainedFlags[v] = 1;
        }
        field->designMode = mode;
        ConsoleCapture console;
        solveDesign(*field, *field, *field);
        for (const char* line : {"-- Pre-Setup --------", "-- Setup --------", "-- Solve --------"})
            EXPECT_TRUE(console.contains(line)) << line;
        results[mode - 2] = field->vertexTensors.values;
    }
    // Modes 2 and 3 must produce bit-identical fields.
    EXPECT_TRUE(sameBytes(results[0], results[1]));
    int boundaryVertices = 0;
    for (const TetVert* v : mesh->vertices) {
        const Matrix33& T = field->vertexTensors[v];
        EXPECT_NEAR(T.m00 + T.m11 + T.m22, 0.0, 1e-12);
        if (!v->surfaceVertex)
            continue;
        ++boundaryVertices;
        const Vertex* s = v->surfaceVertex;
        const Vector3& U = s->tangentU;
        const Vector3& V = s->tangentV;
        const Vector3& N = s->normal;
        ASSERT_NEAR(N.length(), 1.0, 1e-12);
        // A zero tangent–normal coupling makes N an eigenvector of T; the next check is the zero
        // trace written in the frame U, V, N.
        EXPECT_NEAR(Vector3::dot(N, T * U), 0.0, 1e-12) << v->index;
        EXPECT_NEAR(Vector3::dot(N, T * V), 0.0, 1e-12) << v->index;
        EXPECT_NEAR(Vector3::dot(N, T * N), -(Vector3::dot(U, T * U) + Vector3::dot(V, T * V)), 1e-12);
    }
    EXPECT_GT(boundaryVertices, 0);
    // The constraints spread: the field is not zero away from them.
    EXPECT_GT(field->vertexTensors[vertexNear({-0.5, -0.5, -0.5})].frobeniusNorm(), 1e-3);
}

TEST_F(FieldDesign, PointElementsConstrainWhereTheirWeightReachesATenth)
{
    struct Case {
        double distance;
        bool constrained;
    };
    // The weight at the corner falls below 0.1 between 1.07 and 1.08 away, so only the nearer
    // element constrains it.
    for (const Case c : {Case{1.08, false}, Case{1.07, true}}) {
        SCOPED_TRACE(c.distance);
        field->pointElements.deleteAll();
        fillUnconstrained();
        field->rotationAngles = Vector3(1, 1, 1);
        // The corner (1, 1, 1) is the nearest vertex; the next ones are more than 1.073 away.
        auto* element = new TensorElem3D(mesh->tets[0], Vector3(1.0 + c.distance, 1.0, 1.0));
        field->pointElements.add(element);
        blendPointElements(*field, *field, *field);
        EXPECT_EQ(field->rotationAngles, Vector3());
        const TetVert* corner = vertexNear({1, 1, 1});
        for (const TetVert* v : mesh->vertices) {
            const bool expected = c.constrained && v == corner;
            EXPECT_EQ(field->constrainedFlags[v], expected ? 1 : 0) << v->index;
            if (!expected) {
                // Every vertex the element does not constrain is left at exactly zero.
                EXPECT_TRUE(matricesNear(field->vertexTensors[v], Matrix33(), 0.0)) << v->index;
            }
        }
        if (c.constrained) {
            // The weight is recovered from the m00 ratio; at a distance of 1.07 it comes out near
            // 0.1013.
            const double w = field->vertexTensors[corner].m00 / element->tensor.m00;
            EXPECT_NEAR(w, 0.1013, 5e-5);
            EXPECT_TRUE(matricesNear(field->vertexTensors[corner], element->tensor * w, 1e-15));
            EXPECT_NEAR(field->vertexInfo[corner].norm, element->tensor.frobeniusNorm() * w, 1e-14);
        }
    }
}

TEST_F(FieldDesign, SmoothingWithoutWeightOrStepsKeepsTheField)
{
    makeField(3);
    fillUnconstrained();
    field->constrainedFlags[mesh->vertices[5]] = 1;
    const std::vector<Matrix33> before = field->vertexTensors.values;
    // A weight of zero keeps every tensor bit for bit, even with steps.
    smoothQuietly(0.0, 3);
    EXPECT_TRUE(sameBytes(field->vertexTensors.values, before));

    // No steps: only the analysis is brought up to date.
    field->vertexTensors[mesh->vertices[0]] = constraintTensor;
    // With zero steps the tensor is kept exactly and only its vertexInfo norm is updated.
    smoothQuietly(2.0, 0);
    EXPECT_TRUE(matricesNear(field->vertexTensors[mesh->vertices[0]], constraintTensor, 0.0));
    EXPECT_NEAR(field->vertexInfo[mesh->vertices[0]].norm, constraintTensor.frobeniusNorm(), 1e-15);
}

// Constrained neighbours hold their values in every step: next to a constraint the field moves
// toward it, and a constant field stays constant.
TEST_F(FieldDesign, SmoothingNextToAConstraintMovesTowardIt)
{
    makeField(4);
    clearTensors(*field, *field);
    field->constrainedFlags = 0;
    TetVert* c = vertexNear({0, 0, 0});
    field->vertexTensors[c] = constraintTensor;
    field->constrainedFlags[c] = 1;
    smoothQuietly(1.0, 2);
    for (const TetVert* u : c->neighbors) {
        const Matrix33& T = field->vertexTensors[u];
        // Each neighbour's projection onto the constraint must exceed 1% of the constraint's
        // squared norm.
        EXPECT_GT(frobeniusDot(T, constraintTensor), 0.01 * frobeniusDot(constraintTensor, constraintTensor))
            << u->index;
        // Only the constraint feeds it, so it is a multiple of the constraint.
        EXPECT_TRUE(matricesNear(T, constraintTensor * (T.m00 / constraintTensor.m00), 1e-9));
    }

    for (const TetVert* v : mesh->vertices)
        field->vertexTensors[v] = constraintTensor;
    // Every seventh vertex is constrained; the field is constant, so three steps must keep it
    // within 1e-6.
    for (int i = 0; i < static_cast<int>(mesh->vertices.size()); i += 7)
        field->constrainedFlags.values[i] = 1;
    smoothQuietly(0.8, 3);
    for (const TetVert* v : mesh->vertices)
        EXPECT_TRUE(matricesNear(field->vertexTensors[v], constraintTensor, 1e-6)) << v->index;
}

// The solves and the smoothing assemble and write back on all threads; the result must not
// depend on how many.
TEST_F(FieldDesign, SolvesAndSmoothingGiveTheSameFieldOnOneThreadAsOnAll)
{
    // A 16-cell cube gives each pass enough vertices to split across the threads.
    makeField(16);
    const auto run = [&](int threads, int mode, bool smooth) {
        // The count applies only for this run, while count is in scope.
        const ThreadCount count(threads);
        fillUnconstrained();
        // Every 53rd vertex is constrained, the same ones in each run.
        for (int i = 0; i < static_cast<int>(mesh->vertices.size()); i += 53)
            field->constrainedFlags.values[i] = 1;
        field->designMode = mode;
        if (smooth)
            smoothQuietly(0.7, 2);
        else
            solveQuietly();
        return field->vertexTensors.values;
    };
    // Enough threads to split every pass; more would only spin on a machine shared with builds.
    const int many = 4;
    for (const int mode : {0, 2}) {
        SCOPED_TRACE(mode);
        EXPECT_TRUE(sameBytes(run(1, mode, false), run(many, mode, false)));
    }
    EXPECT_TRUE(sameBytes(run(1, 0, true), run(many, 0, true)));
}
