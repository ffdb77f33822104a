/*
 * Tests the tensor-field pipeline on the cube fixture: the per-vertex analysis and per-tet maximum
 * norms written by updateTensorInfos, normalisation, clearing design elements, copying and
 * removing curve elements, and repeated updateDesign calls. Most tests first write vertexTensors
 * directly, then run updateTensorInfos or updateDesign, and check vertexInfo, tetMaxNorm,
 * baseTensors and the constraint flags. The free functions take the same field several times, once
 * for each role they need. The clearing tests also check that nothing points at deleted objects
 * afterwards, including the globals gActiveOConst and gGrabbedHandle.
 */
#include "FieldFixtures.h"
#include "Fields/DegenerateCurvesState.h"
#include "Fields/DesignOperations.h"
#include "Fields/SelectedElement.h"
#include "Fields/TensorField3D.h"
#include "math/ParallelPass.h"
#include "math/ValueAsserts.h"
#include "support/ConsoleCapture.h"
#include "support/ThreadCount.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using QuonMath::Matrix33;
using QuonMath::Vector3;

namespace {

// Adds a position-dependent sample field to the cube fixture, which supplies mesh and field.
class PipelineTest : public FieldOnCube {
protected:
    // A traceless tensor that varies from vertex to vertex, with repeated eigenvalues at some.
    static Matrix33 sampleTensor(const Vector3& p)
    {
        // The diagonal is a, d and −(a+d), so the trace is zero for any p, and each off-diagonal
        // value is used twice (b, c and p.z), so the matrix is symmetric; at p = (0,0,0) this
        // gives a = b = d = 0 and c = −0.5, so only the xz and zx entries are nonzero.
        const double a = p.x * p.y, b = p.z - p.x, c = p.y * p.y - 0.5, d = p.x + p.y * p.z;
        return {a, b, c, b, d, p.z, c, p.z, -(a + d)};
    }

    // Writes every vertex tensor but leaves vertexInfo and tetMaxNorm stale until
    // updateTensorInfos runs.
    void fillSampleField()
    {
        for (const TetVert* v : mesh->vertices)
            field->vertexTensors[v] = sampleTensor(v->position);
    }
};

} // namespace

TEST_F(PipelineTest, UpdateTensorInfosDescribesEveryVertexAndTet)
{
    // Clearing must zero the per-tet maxima and the vertex analysis as well as the tensors.
    clearTensors(*field, *field);
    for (const Tet* t : mesh->tets)
        EXPECT_EQ(field->tetMaxNorm[t], 0.0);
    for (const auto& info : field->vertexInfo.values) {
        EXPECT_EQ(info.norm, 0.0);
        EXPECT_EQ(info.eigenvalues[0], 0.0);
    }

    fillSampleField();
    field->updateTensorInfos();
    for (const TetVert* v : mesh->vertices) {
        const Matrix33& T = field->vertexTensors[v];
        // The stored norm is the Frobenius norm, and the three eigenvalues must sum to zero
        // because every sample tensor is traceless.
        EXPECT_NEAR(field->vertexInfo[v].norm, T.frobeniusNorm(), 1e-15);
        EXPECT_NEAR(field->vertexInfo[v].eigenvalues[0] + field->vertexInfo[v].eigenvalues[1] +
                        field->vertexInfo[v].eigenvalues[2],
                    0.0, 1e-12);
    }
    for (const Tet* t : mesh->tets) {
        // Starting from 0 matches an all-zero tet; the expected value is the largest vertex
        // Frobenius norm, compared exactly, so the same computation must be used.
        double largest = 0.0;
        for (const TetVert* v : t->vertices)
            largest = std::max(largest, field->vertexTensors[v].frobeniusNorm());
        EXPECT_EQ(field->tetMaxNorm[t], largest);
    }
}

// The passes run on all threads only on meshes of thousands of vertices.
TEST_F(PipelineTest, UpdateTensorInfosGivesTheSameResultOnOneThreadAsOnAll)
{
    // A 16-division mesh is needed to exceed the parallel threshold that the next line asserts.
    makeField(16);
    ASSERT_GT(mesh->vertices.size(), static_cast<size_t>(QuonMath::parallelPassMinimum));
    fillSampleField();
    std::vector<QuonMath::Tensor3DInfo> single;
    std::vector<double> singleNorms;
    {
        // ThreadCount fixes the thread count only for this scope, so the results are copied out
        // before it ends.
        const ThreadCount one(1);
        field->updateTensorInfos();
        single = field->vertexInfo.values;
        singleNorms = field->tetMaxNorm.values;
    }
    // Clearing and refilling gives the second run the same starting state as the first.
    clearTensors(*field, *field);
    fillSampleField();
    {
        // At least four threads, so that the work is split even on small machines.
        const ThreadCount many(std::max(availableThreads(), 4));
        field->updateTensorInfos();
    }
    ASSERT_EQ(single.size(), field->vertexInfo.size());
    for (size_t i = 0; i < single.size(); ++i)
        EXPECT_EQ(std::memcmp(&single[i], &field->vertexInfo.values[i], sizeof single[i]), 0) << "vertex " << i;
    EXPECT_EQ(singleNorms, field->tetMaxNorm.values);
}

TEST_F(PipelineTest, NormalizeTensorsScalesToUnitNormOrClearsTinyTensors)
{
    // diag(√2, −√2, 0) has Frobenius norm √(2 + 2) = 2, so normalising must halve it.
    const Matrix33 two = Matrix33::diagonal(2.0 / std::sqrt(2.0), -2.0 / std::sqrt(2.0), 0.0);
    // Norm √(2·1e-28)/√2 = 1e-14, small enough that it is expected to be cleared rather than
    // scaled up.
    const Matrix33 tiny = Matrix33::diagonal(1e-14, -1e-14, 0.0) * (1.0 / std::sqrt(2.0));
    field->vertexTensors.values[0] = two;
    field->vertexTensors.values[1] = tiny;
    field->vertexTensors.values[2] = Matrix33();
    // Brings vertexInfo in line with the tensors just written before normalising.
    field->updateTensorInfos();
    normalizeTensors(*field, *field);
    EXPECT_TRUE(matricesNear(field->vertexTensors.values[0], two * 0.5, 1e-15));
    EXPECT_TRUE(matricesNear(field->vertexTensors.values[1], Matrix33(), 0.0));
    EXPECT_TRUE(matricesNear(field->vertexTensors.values[2], Matrix33(), 0.0));
    // The analysis follows at once: the scales the traces read are the new norms.
    EXPECT_NEAR(field->vertexInfo.values[0].norm, 1.0, 1e-15);
    EXPECT_EQ(field->vertexInfo.values[1].norm, 0.0);
    // Each vertex now has norm 1 or 0, so no tet maximum may exceed 1.
    for (const Tet* tet : mesh->tets)
        EXPECT_LE(field->tetMaxNorm[tet], 1.0 + 1e-15);
}

TEST_F(PipelineTest, ClearDesignElementsRemovesElementsConstraintsAndCurves)
{
    fillSampleField();
    // Sets up one of each thing clearDesignElements must remove: a point element, a current curve
    // element, a degenerate curve and point, an orientation constraint held by a global, and a
    // picked degenerate point.
    field->pointElements.add(new TensorElem3D(mesh->tets[0], {0, 0, 0}));
    auto* curve = new TensorCurveElem(Vector3());
    field->curveElements.add(curve);
    field->currentCurveElem = curve;
    field->degenerateCurves().degenCurveTracer->curves.add(
        new DegenerateCurve(new DegeneratePoint(), field->degenerateCurves().degenCurveTracer.get()));
    field->degenerateCurves().degenCurveTracer->points.add(new DegeneratePoint());
    // The constraint is added at the curve's head, and gActiveOConst then points at it.
    curve->addOConst(curve->curve->head);
    gActiveOConst = curve->oConstHead;
    gGrabbedHandle = 2;
    auto picked = std::make_unique<DegeneratePoint>();
    DegeneratePoint* made = picked.get();
    // The unique_ptr passes ownership of the picked point to the field; the raw pointer made is
    // only passed along as the made point.
    field->setPickedDegeneratePoint(field->linCoeffs, made, std::move(picked));

    // The field fills every role the function takes, with its degenerate-curve state passed
    // separately.
    clearDesignElements(*field, *field, *field, field->degenerateCurves(), *field, *field);
    // Nothing keeps pointing at what went.
    EXPECT_EQ(gActiveOConst, nullptr);
    EXPECT_EQ(gGrabbedHandle, -1);
    EXPECT_EQ(field->pickedDegeneratePoint, nullptr);
    EXPECT_EQ(field->madeDegeneratePoint, nullptr);
    EXPECT_EQ(field->currentCurveElem, nullptr);
    EXPECT_TRUE(field->pointElements.empty());
    EXPECT_TRUE(field->curveElements.empty());
    EXPECT_TRUE(field->degenerateCurves().degenCurveTracer->curves.empty());
    EXPECT_TRUE(field->degenerateCurves().degenCurveTracer->points.empty());
    for (const TetVert* v : mesh->vertices) {
        EXPECT_EQ(field->constrainedFlags[v], 0);
        EXPECT_TRUE(matricesNear(field->vertexTensors[v], Matrix33(), 0.0));
        EXPECT_EQ(field->vertexInfo[v].norm, 0.0);
    }
    // With everything cleared, a design update must leave the field all zero.
    updateDesign(*field, *field, *field, field->boundSurfField);
    for (const Matrix33& T : field->vertexTensors.values)
        EXPECT_TRUE(matricesNear(T, Matrix33(), 0.0));
}

TEST_F(PipelineTest, CopyCurrentCurveElementAppendsACopyThatIsNotCurrent)
{
    // With no current element, copying adds nothing.
    field->copyCurrentCurveElem();
    EXPECT_TRUE(field->curveElements.empty());

    auto* original = new TensorCurveElem(Vector3(0, 0, 0));
    original->curve->addPoint({0.5, 0, 0});
    original->singType = 2;
    original->influenceDist = 0.3;
    field->curveElements.add(original);
    field->currentCurveElem = original;
    field->copyCurrentCurveElem();
    ASSERT_EQ(field->curveElements.size(), 2u);
    const TensorCurveElem* copy = field->curveElements[1];
    EXPECT_NE(copy, original);
    // The list tracks indices, so the copy appended second gets index 1.
    EXPECT_EQ(copy->index, 1);
    EXPECT_EQ(field->currentCurveElem, original);
    EXPECT_EQ(copy->singType, 2);
    EXPECT_EQ(copy->influenceDist, 0.3);
    // The polyline is a separate object, and its tail still holds the added point.
    EXPECT_NE(copy->curve.get(), original->curve.get());
    EXPECT_EQ(copy->curve->tail->position, Vector3(0.5, 0, 0));
}

// Removing the current element deletes it and leaves no current element; removing the others
// keeps the current one.
TEST_F(PipelineTest, RemoveCurveElementDeletesItAndForgetsItAsCurrent)
{
    auto* first = new TensorCurveElem(Vector3(0, 0, 0));
    auto* second = new TensorCurveElem(Vector3(1, 0, 0));
    field->curveElements.add(first);
    field->curveElements.add(second);
    field->currentCurveElem = second;
    // Removing an element that is not current leaves the current pointer unchanged.
    field->removeCurveElement(first);
    ASSERT_EQ(field->curveElements.size(), 1u);
    EXPECT_EQ(field->curveElements[0], second);
    EXPECT_EQ(field->currentCurveElem, second);
    field->removeCurveElement(second);
    EXPECT_TRUE(field->curveElements.empty());
    EXPECT_EQ(field->currentCurveElem, nullptr);
}

TEST_F(PipelineTest, UpdateDesignWithoutCurveElementsClearsTheFieldAndConstraints)
{
    fillSampleField();
    // Assigning a scalar sets the flag on every vertex, so the test can see updateDesign reset
    // them.
    field->constrainedFlags = 1;
    updateDesign(*field, *field, *field, field->boundSurfField);
    for (const TetVert* v : mesh->vertices) {
        EXPECT_TRUE(matricesNear(field->vertexTensors[v], Matrix33(), 0.0));
        EXPECT_EQ(field->constrainedFlags[v], 0);
        EXPECT_EQ(field->vertexInfo[v].norm, 0.0);
    }
    // The curve coordinates live only during the update.
    EXPECT_EQ(field->curveDistance.size(), 0u);
    EXPECT_EQ(field->curveFrameZ.size(), 0u);
}

// While one element is edited, each update starts again from the field without it, so what
// the element added last time is never added twice.
TEST_F(PipelineTest, RepeatedUpdateDesignRestoresTheFieldWithoutTheEditedElement)
{
    auto* edited = new TensorCurveElem(Vector3());
    field->curveElements.add(edited);
    field->currentCurveElem = edited;
    // The first update records the edited element and sizes baseTensors to match vertexTensors.
    updateDesign(*field, *field, *field, field->boundSurfField);
    EXPECT_EQ(field->lastAppliedCurveElem, edited);
    ASSERT_EQ(field->baseTensors.size(), field->vertexTensors.size());

    // What the others contribute, and on top what the edited element added.
    const Matrix33 others = Matrix33::diagonal(1, -1, 0), added = Matrix33::diagonal(0, 2, -2);
    // Writing both arrays by hand stands for a field to which the edited element has already added
    // its part; scalar assignment sets every vertex.
    field->baseTensors = others;
    field->vertexTensors = others + added;
    // Both calls must give exactly others, so the earlier addition is removed and nothing builds
    // up between calls.
    updateDesign(*field, *field, *field, field->boundSurfField);
    updateDesign(*field, *field, *field, field->boundSurfField);
    for (const TetVert* v : mesh->vertices)
        EXPECT_TRUE(matricesNear(field->vertexTensors[v], others, 0.0));

    // Another current element makes the next update rebuild the base field.
    field->currentCurveElem = nullptr;
    updateDesign(*field, *field, *field, field->boundSurfField);
    // The base is rebuilt from a design without elements, so it is zero.
    EXPECT_TRUE(matricesNear(field->baseTensors.values[0], Matrix33(), 0.0));
    EXPECT_EQ(field->lastAppliedCurveElem, nullptr);
}

TEST(ProjectTensorToTangentPlane, KeepsTheInPlanePartOnly)
{
    const Vector3 X(1, 0, 0), Y(0, 1, 0), Z(0, 0, 1);
    Matrix33 out;
    // The last three arguments are two tangents and then the normal; here the normal is z, and a
    // diagonal tensor, including its zz entry, comes back unchanged.
    projectTensorToTangentPlane(out, Matrix33::diagonal(1, 2, -3), X, Y, Z);
    EXPECT_TRUE(matricesNear(out, Matrix33::diagonal(1, 2, -3), 0.0));

    // A tensor made only of the xz and yz cross terms between tangents and the normal projects to
    // zero.
    projectTensorToTangentPlane(out, Matrix33(0, 0, 1, 0, 0, 1, 1, 1, 0), X, Y, Z);
    EXPECT_TRUE(matricesNear(out, Matrix33(), 0.0));

    // In the plane x = 0 (tangents y and z, normal x) only the y–z block survives.
    projectTensorToTangentPlane(out, Matrix33(5, 1, 2, 1, 3, 4, 2, 4, -8), Y, Z, X);
    // The expected matrix keeps 5 on the normal's diagonal as well as the y–z block, and zeroes
    // only the entries that mix x with y or z.
    EXPECT_TRUE(matricesNear(out, Matrix33(5, 0, 0, 0, 3, 4, 0, 4, -8), 1e-15));
}
