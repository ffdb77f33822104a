#include "FieldFixtures.h"
#include "Fields/BoundSurfTensorField.h"
#include "Fields/CurveCoordinates.h"
#include "Fields/DegenerateCurvesState.h"
#include "Fields/DesignOperations.h"
#include "Fields/TensorField3D.h"
#include "ShapeObjects/Vertex.h"
#include "math/GeometryHelpers.h"
#include "math/ValueAsserts.h"
#include "support/ConsoleCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <new>
#include <vector>

using QuonMath::Matrix33;
using QuonMath::Vector3;

namespace {

TensorCurveElem settings(int singType, double lpFactor, double rotation, double scale)
{
    TensorCurveElem e;
    e.singType = singType;
    e.lpFactor = lpFactor;
    e.constraintRotAboutCurve = rotation;
    e.tensorScale = scale;
    return e;
}

// A straight element from a to b with points every 0.1, frames and constraints at both ends.
TensorCurveElem* straightElement(const Vector3& a, const Vector3& b, int singType, double lpFactor, double influence)
{
    auto* e = new TensorCurveElem(a);
    const int segments = static_cast<int>(std::ceil((b - a).length() / 0.1));
    for (int i = 1; i <= segments; ++i)
        e->curve->addPoint(a + (b - a) * (static_cast<double>(i) / segments));
    e->curve->updateArcLength();
    e->curve->computeFrames();
    e->addOConst(e->curve->head);
    e->addOConst(e->curve->tail);
    e->interpolateOrientations();
    e->singType = singType;
    e->lpFactor = lpFactor;
    e->influenceDist = influence;
    return e;
}

class CurveElements : public FieldOnCube {
protected:
    void SetUp() override { makeField(8); }

    void update()
    {
        ConsoleCapture quiet;
        updateDesign(*field, *field, *field, field->boundSurfField);
    }

    // The field and constraints of the given elements alone (none current); they are deleted after.
    std::pair<std::vector<Matrix33>, std::vector<int>> designOf(const std::vector<TensorCurveElem*>& elements)
    {
        field->currentCurveElem = nullptr;
        field->curveElements.deleteAll();
        for (TensorCurveElem* e : elements)
            field->curveElements.add(e);
        update();
        field->curveElements.deleteAll();
        return {field->vertexTensors.values, field->constrainedFlags.values};
    }
};

} // namespace

TEST(CurveElementLocalTensor, PatternsOfTheThreeKinds)
{
    struct Case {
        const char* name;
        TensorCurveElem element;
        double x, y;
        Matrix33 expected;
    };
    const double l = (0.7 - 0.5) * 2.0;
    const Case cases[] = {
        // Linear along the curve, wherever the point is.
        {"regular lp 0", settings(0, 0.0, 0.0, 2.0), 0.3, -0.7, Matrix33::diagonal(-0.5, -0.5, 1.0) * 2.0},
        {"regular lp 0.5", settings(0, 0.5, 0.0, 1.0), 0.0, 0.0, Matrix33::diagonal(0.5, -0.5, 0.0)},
        {"regular lp 1", settings(0, 1.0, 0.0, 1.0), 0.1, 0.1, Matrix33::diagonal(0.5, 0.5, -1.0)},
        // Half a turn of the constraint is a quarter turn of the pattern: diag(a, b, c) → diag(b, a, c).
        {"regular lp 0.25 turned", settings(0, 0.25, 0.5, 1.0), 0.0, 0.0, Matrix33::diagonal(-0.5, 0.0, 0.5)},
        {"trisector", settings(2, 0.7, 0.0, 1.5), 0.3, -0.2,
         Matrix33(0.3 + l, -0.2, 0, -0.2, -0.3 + l, 0, 0, 0, -2.0 * l) * 1.5},
        {"wedge", settings(1, 0.7, 0.0, 1.0), 0.3, -0.2, Matrix33(-0.2 + l, 0.3, 0, 0.3, 0.2 + l, 0, 0, 0, -2.0 * l)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Matrix33 L;
        curveElementLocalTensor(c.element, L, c.x, c.y);
        EXPECT_TRUE(matricesNear(L, c.expected, 1e-15));
    }
}

// A "Regular" element with lpFactor 0 lays a linear tensor along the curve at every vertex it
// reaches, whatever the distance; the vertices beyond its reach keep nothing.
TEST_F(CurveElements, RegularElementIsLinearAlongTheCurveWithinItsReach)
{
    const double influence = 0.3;
    const Vector3 a(-0.95, 0.1, 0.05), b(0.95, 0.1, 0.05);
    auto* e = straightElement(a, b, 0, 0.0, influence);
    e->tensorScale = 2.0;
    field->curveElements.add(e);
    field->currentCurveElem = e;
    update();
    const Matrix33 linearAlongX = Matrix33::diagonal(1.0, -0.5, -0.5) * 2.0;
    int reached = 0;
    for (const TetVert* v : mesh->vertices) {
        Vector3 q;
        const double d = QuonMath::closestPointOnSegment(a, b, v->position, q);
        if (d < influence) {
            EXPECT_EQ(field->constrainedFlags[v], 1) << v->index;
        }
        // A vertex is reached from a settled neighbour within the influence distance.
        if (d > influence + 0.25 * std::sqrt(3.0)) {
            EXPECT_EQ(field->constrainedFlags[v], 0) << v->index;
        }
        if (field->constrainedFlags[v]) {
            ++reached;
            EXPECT_TRUE(matricesNear(field->vertexTensors[v], linearAlongX, 1e-12)) << v->index;
        } else {
            EXPECT_TRUE(matricesNear(field->vertexTensors[v], Matrix33(), 0.0));
        }
    }
    EXPECT_GT(reached, 50);
}

TEST_F(CurveElements, OverlappingElementsAddUp)
{
    const auto first = [] { return straightElement({-0.9, -0.1, 0.0}, {0.9, 0.1, 0.1}, 2, 0.3, 0.4); };
    const auto second = [] { return straightElement({0.0, -0.9, -0.2}, {0.1, 0.9, 0.2}, 1, 0.8, 0.35); };
    const auto [a, flagsA] = designOf({first()});
    const auto [b, flagsB] = designOf({second()});
    const auto [both, flags] = designOf({first(), second()});
    int shared = 0;
    for (size_t i = 0; i < both.size(); ++i) {
        EXPECT_TRUE(matricesNear(both[i], a[i] + b[i], 1e-15)) << i;
        EXPECT_EQ(flags[i], flagsA[i] | flagsB[i]);
        shared += flagsA[i] & flagsB[i];
    }
    EXPECT_GT(shared, 0);
}

// While one element is edited, every update starts from the field of the others, so nothing is
// added twice, and the others' constraints come back with their tensors.
TEST_F(CurveElements, RepeatedUpdatesApplyTheEditedElementOnce)
{
    auto* other = straightElement({-0.9, -0.5, 0.0}, {0.9, -0.5, 0.0}, 0, 0.2, 0.3);
    auto* edited = straightElement({-0.9, 0.3, 0.0}, {0.9, 0.5, 0.0}, 2, 0.6, 0.3);
    field->curveElements.add(other);
    field->curveElements.add(edited);
    field->currentCurveElem = edited;
    update();
    const std::vector<Matrix33> once = field->vertexTensors.values;
    const std::vector<int> flags = field->constrainedFlags.values;
    update();
    update();
    EXPECT_TRUE(sameBytes(field->vertexTensors.values, once));
    EXPECT_EQ(field->constrainedFlags.values, flags);
    // Both elements constrain some vertices the other does not reach.
    EXPECT_EQ(flags[vertexNear({0.0, -0.5, 0.0})->index], 1);
    EXPECT_EQ(flags[vertexNear({0.0, 0.4, 0.0})->index], 1);
}

TEST_F(CurveElements, ClearedDesignAndPointLikeCurvesGiveAZeroField)
{
    field->curveElements.add(straightElement({-0.9, 0.0, 0.0}, {0.9, 0.0, 0.0}, 0, 0.0, 0.3));
    auto* dot = new TensorCurveElem(Vector3(0.2, 0.2, 0.2));
    dot->influenceDist = 0.5;
    dot->addOConst(dot->curve->head);
    dot->interpolateOrientations();
    field->curveElements.add(dot);
    field->currentCurveElem = dot;
    update();
    int constrained = 0;
    for (const TetVert* v : mesh->vertices) {
        constrained += field->constrainedFlags[v];
        // A one-point curve has no segment to measure from: only the line contributes.
        if (std::fabs(v->position.y) > 0.7) {
            EXPECT_TRUE(matricesNear(field->vertexTensors[v], Matrix33(), 0.0));
        }
    }
    EXPECT_GT(constrained, 0);

    clearDesignElements(*field, *field, *field, field->degenerateCurves(), *field, *field);
    update();
    for (const TetVert* v : mesh->vertices) {
        EXPECT_TRUE(matricesNear(field->vertexTensors[v], Matrix33(), 0.0));
        EXPECT_EQ(field->constrainedFlags[v], 0);
    }
}

// After clearing, a new element that gets a removed element's address (as the allocator may hand
// it out) is laid on an empty field, not on what the removed elements left.
TEST_F(CurveElements, ANewElementAtARemovedElementsAddressStartsFromAnEmptyField)
{
    const Vector3 a(-0.9, 0.3, 0.0), b(0.9, 0.5, 0.0);
    const auto [alone, aloneFlags] = designOf({straightElement(a, b, 2, 0.6, 0.3)});

    field->curveElements.add(straightElement({-0.9, -0.5, 0.0}, {0.9, -0.5, 0.0}, 0, 0.2, 0.3));
    std::unique_ptr<TensorCurveElem> built(straightElement(a, b, 2, 0.6, 0.3));
    void* place = ::operator new(sizeof(TensorCurveElem));
    auto* removed = new (place) TensorCurveElem(*built);
    field->curveElements.add(removed);
    field->currentCurveElem = removed;
    update();
    // The removed element goes first, its memory kept, then the rest with clearDesignElements.
    field->curveElements.removeAt(removed->index);
    removed->~TensorCurveElem();
    clearDesignElements(*field, *field, *field, field->degenerateCurves(), *field, *field);
    auto* reused = new (place) TensorCurveElem(*built);
    field->curveElements.add(reused);
    field->currentCurveElem = reused;
    update();
    EXPECT_TRUE(sameBytes(field->vertexTensors.values, alone));
    EXPECT_EQ(field->constrainedFlags.values, aloneFlags);
}

// Frames along the curve that already agree (dot product above π/4) are left alone; a neighbour
// that disagrees pulls the frame toward its own.
TEST_F(CurveElements, FrameSmoothingOnlyMovesFramesThatDisagreeWithANeighbour)
{
    TensorCurveElem element(Vector3(5, 5, 5));
    element.curve->addPoint(Vector3(6, 5, 5));
    TetVert* v = vertexNear({0, 0, 0});
    resetCurveCoordinates(*field, *field);
    field->fastMarching->clearTouched();
    field->fastMarching->touched.add(v);
    for (TetVert* u : v->neighbors) {
        field->fastMarching->touched.add(u);
        field->curveFrameZ[u] = Vector3(0, 0.6, 0.8);
    }
    const Vector3 Z(0, 0, 1), Y(0, 1, 0);
    field->curveFrameZ[v] = Z;
    field->curveFrameY[v] = Y;
    field->curveFrameX[v] = Vector3::cross(Y, Z);
    smoothCurveFrames(*field, *field, *field, &element);
    EXPECT_EQ(field->curveFrameZ[v], Z);
    EXPECT_EQ(field->curveFrameY[v], Y);

    field->curveFrameZ[v->neighbors[0]] = Vector3(0, 1, 0);
    smoothCurveFrames(*field, *field, *field, &element);
    const Vector3& moved = field->curveFrameZ[v];
    EXPECT_GT(moved.y, 0.05);
    EXPECT_NEAR(moved.length(), 1.0, 1e-12);
    // The frame stays orthonormal.
    EXPECT_NEAR(Vector3::dot(field->curveFrameX[v], moved), 0.0, 1e-12);
    EXPECT_NEAR(Vector3::dot(field->curveFrameY[v], moved), 0.0, 1e-12);
    EXPECT_NEAR(Vector3::dot(field->curveFrameX[v], field->curveFrameY[v]), 0.0, 1e-12);
    field->fastMarching->touched.clear();
    field->releaseCurveCoordinates();
}

// In design mode 1 ("Fixed") every update writes the surface field onto the boundary after the
// curve elements; in the other modes the boundary keeps only what the elements laid there.
TEST_F(CurveElements, FixedModeUpdatesWriteTheSurfaceFieldOntoTheBoundary)
{
    makeField(3);
    BoundSurfTensorField surfaceField(mesh->boundarySurface);
    for (Vertex* s : mesh->boundarySurface->vertices)
        surfaceField.setVertexValue(s, 2.0, 0.0);
    field->boundSurfField = &surfaceField;
    for (const int mode : {0, 1, 2}) {
        SCOPED_TRACE(mode);
        field->designMode = mode;
        update();
        for (const TetVert* v : mesh->vertices) {
            const bool written = mode == 1 && v->surfaceVertex;
            EXPECT_EQ(field->constrainedFlags[v], written ? 1 : 0) << v->index;
            EXPECT_EQ(field->vertexTensors[v].frobeniusNorm() > 0.5, written) << v->index;
            EXPECT_NEAR(field->vertexInfo[v].norm, field->vertexTensors[v].frobeniusNorm(), 1e-12);
        }
    }
    field->boundSurfField = nullptr;
}
