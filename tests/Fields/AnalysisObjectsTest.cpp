/*
 * Checks the analysis objects that the FieldOnCube fixture builds, read right after construction
 * and never run: the degenerate-curve tracer, the subdivision tree finder and the hyperstreamline
 * tracer. The first three tests reach these objects through the fixture's field and mesh, and
 * compare addresses, counts and settings. The last two build DegeneratePoint and DegenerateCurve
 * values by hand to pin which links a copy or a new curve keeps and which it clears.
 */
#include "FieldFixtures.h"
#include "Fields/DegenerateCurvesState.h"
#include "math/ValueAsserts.h"

#include <gtest/gtest.h>

#include <algorithm>

using QuonMath::Matrix33;
using QuonMath::Vector3;

using AnalysisObjectsTest = FieldOnCube;

TEST_F(AnalysisObjectsTest, DegenerateCurveTracerIsBoundToTheField)
{
    const DegenCurveTracer& tracer = *field->degenerateCurves().degenCurveTracer;
    // The per-face and per-tetrahedron lists are a run's: a new tracer holds none.
    EXPECT_EQ(tracer.faceLists.size(), 0u);
    EXPECT_EQ(tracer.tetLists.size(), 0u);
    // Points and streamlines keep their list index and curves do not; these three lines pin that
    // mix.
    EXPECT_TRUE(tracer.points.trackIndex);
    EXPECT_FALSE(tracer.curves.trackIndex);
    EXPECT_TRUE(tracer.streamlines.trackIndex);
    EXPECT_EQ(tracer.mesh, mesh.get());
    // Comparing addresses shows the tracer refers to the field's own arrays rather than holding
    // copies of them.
    EXPECT_EQ(&tracer.field.vertexTensors, &field->vertexTensors);
    EXPECT_EQ(&tracer.field.tetMaxNorm, &field->tetMaxNorm);
    ASSERT_NE(tracer.streamlineTracer, nullptr);
    EXPECT_FALSE(tracer.streamlineTracer->busy);
    // Every local tensor slot starts as the exact identity, since the tolerance is zero.
    for (const Matrix33& B : tracer.work.localField)
        EXPECT_TRUE(matricesNear(B, Matrix33::identity(), 0.0));
    EXPECT_EQ(tracer.work.currentTet, nullptr);
    ASSERT_NE(tracer.stepper, nullptr);
    // These are cubic Bernstein counts: 4 control points on an edge and 10 on a triangle.
    EXPECT_EQ(tracer.work.triangleEvaluator.count, 10);
    EXPECT_EQ(tracer.edgeBasis->count, 4);
    EXPECT_EQ(tracer.triangleBasis->count, 10);
    EXPECT_EQ(tracer.subdivision().finestLevel, degenSubdivisionLevels);

    // The face search starts from the root face spanned by (0,0,0), (0,1,0) and (1,0,0).
    ASSERT_NE(tracer.rootTriangle(), nullptr);
    EXPECT_EQ(tracer.rootTriangle()->level, 0);
    for (const SubVertex* v : tracer.rootTriangle()->vertices)
        EXPECT_EQ(v->position.z, 0.0);
}

TEST_F(AnalysisObjectsTest, SubdivisionFinderHasOneTreeSlotPerTetAndTablesPerLevel)
{
    const DegenCurveTreeFinder& finder = *field->degenCurveTreeFinder;
    // The slots are made by the first search.
    EXPECT_TRUE(finder.tetTrees.empty());
    EXPECT_EQ(finder.maxLevel, 5);
    // 20 is the number of control points of a cubic Bernstein basis on a tetrahedron.
    EXPECT_EQ(finder.basis->count, 20);
    // Both finders read one subdivision.
    EXPECT_EQ(&finder.subdivision(), &field->degenerateCurves().degenCurveTracer->subdivision());
    const TetOctSubdivision& s = finder.subdivision();
    // Scratch built from the subdivision must size its node and record tables level by level to
    // match its tetrahedra, octahedra and faces.
    const DegenTreeScratch scratch(s);
    ASSERT_EQ(scratch.subTetNodes.size(), s.tetrahedra.size());
    for (size_t level = 0; level < s.tetrahedra.size(); ++level) {
        EXPECT_EQ(scratch.subTetNodes[level].size(), s.tetrahedra[level].size());
        EXPECT_EQ(scratch.subOctNodes[level].size(), s.octahedra[level].size());
        EXPECT_EQ(scratch.subFaceRecords[level].size(), s.faces[level].size());
    }
}

TEST_F(AnalysisObjectsTest, StreamTracerStartsIdleWithItsSettings)
{
    const HyperstreamlineTracer& tracer = *field->streamTracer;
    // Idle means both that the busy flag is off and that no worker thread is joinable.
    EXPECT_FALSE(tracer.busy);
    EXPECT_FALSE(tracer.worker.joinable());
    EXPECT_DOUBLE_EQ(tracer.separation, 0.05);
    EXPECT_DOUBLE_EQ(tracer.stopFactor, 0.5);
    EXPECT_DOUBLE_EQ(tracer.stepSize, 0.02);
    EXPECT_DOUBLE_EQ(tracer.maxHalfLength, 0.3);
    EXPECT_TRUE(tracer.streamlines.trackIndex);
    EXPECT_TRUE(tracer.streamlines.empty());
    EXPECT_EQ(tracer.mesh, mesh.get());
}

TEST(DegeneratePoint, CopyTakesPlacementButNotLinksOrClassification)
{
    DegeneratePoint q;
    q.position = {1, 2, 3};
    q.sideTangents[1] = {0, 1, 0};
    q.boundaryCode = 2;
    q.wedgeSign = -1;
    q.type = 1;
    q.tensorInfo = new QuonMath::Tensor3DInfo();
    DegeneratePoint next;
    q.next = &next;
    // The copy keeps position, side tangents, boundary code and wedge sign, but resets type to
    // unclassifiedType and drops tensorInfo and next.
    const DegeneratePoint copy(q);
    EXPECT_EQ(copy.position, q.position);
    EXPECT_EQ(copy.sideTangents[1], q.sideTangents[1]);
    EXPECT_EQ(copy.boundaryCode, 2);
    EXPECT_EQ(copy.wedgeSign, -1);
    EXPECT_EQ(copy.type, unclassifiedType);
    EXPECT_EQ(copy.tensorInfo, nullptr);
    EXPECT_EQ(copy.next, nullptr);
    // Clears q's pointer to the stack-held neighbour before both go out of scope.
    q.next = nullptr;
}

TEST(DegenerateCurve, OnePointCurveOwnsItsPoint)
{
    auto* p = new DegeneratePoint();
    // The lone point starts linked to itself both ways, so the checks below show the constructor
    // clears these links once the point is both head and tail.
    p->next = p->prev = p;
    DegenerateCurve curve(p, nullptr);
    EXPECT_EQ(curve.head, p);
    EXPECT_EQ(curve.tail, p);
    EXPECT_EQ(curve.count, 1);
    EXPECT_EQ(curve.length, 0.0);
    EXPECT_EQ(curve.closed, 0);
    EXPECT_EQ(p->curve, &curve);
    EXPECT_EQ(p->next, nullptr);
    EXPECT_EQ(p->prev, nullptr);
}
