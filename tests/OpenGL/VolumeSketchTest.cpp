// The main view's mouse editing of the volume field, called with viewport pixels under the
// start-up view: orthographic along −z, cut offset 2.0.
#include "Fields/DegenerateCurvesState.h"
#include "Fields/DegeneratePoint.h"
#include "Fields/SelectedElement.h"
#include "Fields/TensorCurveElem.h"
#include "Fields/TensorField3D.h"
#include "OpenGL/Scene.h"
#include "OpenGL/SceneTestCanvas.h"
#include "QuonOGL/OGLOutputHooks.h"
#include "ShapeObjects/TetMesh.h"
#include "ShapeObjects/TriMesh.h"
#include "math/Constants.h"
#include "support/ConsoleCapture.h"

#include <GL/glu.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <set>
#include <tuple>

using QuonMath::Matrix33;
using QuonMath::Vector3;

namespace {

bool same(const Matrix33& a, const Matrix33& b)
{
    return a.m00 == b.m00 && a.m01 == b.m01 && a.m02 == b.m02 && a.m10 == b.m10 && a.m11 == b.m11 && a.m12 == b.m12 &&
           a.m20 == b.m20 && a.m21 == b.m21 && a.m22 == b.m22;
}

} // namespace

class VolumeSketch : public GLTest {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        if (IsSkipped())
            return;
        canvas = std::make_unique<SceneTestCanvas>(context.get(), size, size);
        scene = std::make_unique<Scene>(canvas.get(), size, size, size, size);
        ASSERT_TRUE(scene->makeCurrent());
        scene->resetView();
        field = scene->field.get();
        field->designWorkflow = 0;
    }
    void TearDown() override
    {
        gActiveOConst = nullptr;
        gGrabbedHandle = -1;
        scene.reset();
        GLTest::TearDown();
    }

    // The viewport pixel of a model point.
    std::pair<int, int> pixel(const Vector3& p)
    {
        EXPECT_TRUE(scene->makeCurrent());
        GLdouble modelView[16], projection[16], w[3];
        GLint viewport[4];
        glGetDoublev(GL_MODELVIEW_MATRIX, modelView);
        glGetDoublev(GL_PROJECTION_MATRIX, projection);
        glGetIntegerv(GL_VIEWPORT, viewport);
        gluProject(p.x, p.y, p.z, modelView, projection, viewport, &w[0], &w[1], &w[2]);
        return {static_cast<int>(std::lround(w[0])) - viewport[0], static_cast<int>(std::lround(w[1])) - viewport[1]};
    }
    // Model units per viewport pixel (the view is orthographic and square).
    double unitsPerPixel() { return scene->viewUnprojectMatrix()(0, 0) * 2.0 / size; }
    // Sketches a curve from pixel (x, y) to the right by three drags of step pixels and releases it.
    TensorCurveElem* sketch(int x, int y, int step)
    {
        scene->shiftDown = true;
        EXPECT_TRUE(scene->pressVolumeSketch(x, y, 1));
        scene->shiftDown = false;
        for (int i = 1; i <= 3; ++i)
            scene->dragVolumeSketch(x + i * step, y);
        EXPECT_FALSE(scene->pressVolumeSketch(x + 3 * step, y, 0));
        return field->currentCurveElem;
    }
    static int pointCount(const TensorCurveElem& e)
    {
        int n = 0;
        for (const StreamPoint* p = e.curve->head; p; p = p->next)
            ++n;
        return n;
    }

    static constexpr int size = 500;
    OGLOutputHooks hooks;
    std::unique_ptr<SceneTestCanvas> canvas;
    std::unique_ptr<Scene> scene;
    TensorField3D* field = nullptr;
};

TEST_F(VolumeSketch, ShiftPressStartsACurveOnTheViewPlaneAndTheReleaseFinishesIt)
{
    field->newElemSingType = 2;
    field->newElemSetting1 = 0.7;
    field->newElemSetting2 = 0.3;
    // Off the mesh: the corner of the view.
    scene->shiftDown = true;
    ASSERT_TRUE(scene->pressVolumeSketch(3, 3, 1));
    scene->shiftDown = false;
    TensorCurveElem* e = field->currentCurveElem;
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(field->curveElements.size(), 1u);
    EXPECT_EQ(e->editState, 1);
    EXPECT_NEAR(e->curve->head->position.z, 2.0, 1e-9);
    EXPECT_EQ(e->singType, 2);
    EXPECT_EQ(e->falloff, 0.7);
    EXPECT_EQ(e->auxParameter, 0.3);
    // One point per drag, on the same plane.
    scene->dragVolumeSketch(60, 3);
    EXPECT_EQ(pointCount(*e), 2);
    scene->dragVolumeSketch(120, 3);
    EXPECT_EQ(pointCount(*e), 3);
    EXPECT_NEAR(e->curve->tail->position.z, 2.0, 1e-9);
    const double length = (e->curve->tail->position - e->curve->head->position).length();

    EXPECT_FALSE(scene->pressVolumeSketch(120, 3, 0));
    EXPECT_EQ(e->editState, 3);
    EXPECT_EQ(gGrabbedHandle, -1);
    EXPECT_NEAR(pointCount(*e), length / 0.02 + 1, 1.0);
    for (const StreamPoint* p = e->curve->head->next; p; p = p->next)
        EXPECT_LE(p->segmentLength, 0.02 + 1e-9);
    const std::vector<OConst*> constraints = e->oConstList();
    ASSERT_EQ(constraints.size(), 2u);
    EXPECT_EQ(constraints[0]->boundPoint, e->curve->head);
    EXPECT_EQ(constraints[1]->boundPoint, e->curve->tail);
    // The frames lie across the view: the first normal is the view axis crossed with the tangent.
    EXPECT_NEAR(std::fabs(e->curve->head->LX.y), 1.0, 1e-6);

    // A press on nothing drops the element.
    EXPECT_FALSE(scene->pressVolumeSketch(size - 3, size - 3, 1));
    EXPECT_EQ(field->currentCurveElem, nullptr);
    EXPECT_EQ(e->editState, 4);
}

TEST_F(VolumeSketch, WithTheCutPlaneThroughTheCentreACurveIsDrawnOnThePlaneThroughTheOrigin)
{
    scene->tetMesh->cutOffset = 0.0;
    scene->tetMesh->updateVisibility();
    const auto [x, y] = pixel(Vector3(-0.5, 0.3, 0.0));
    TensorCurveElem* e = sketch(x, y, 60);
    ASSERT_NE(e, nullptr);
    ASSERT_GT(pointCount(*e), 2);
    for (const StreamPoint* p = e->curve->head; p; p = p->next) {
        ASSERT_TRUE(std::isfinite(p->position.x) && std::isfinite(p->position.y) && std::isfinite(p->position.z));
        EXPECT_NEAR(p->position.z, 0.0, 1e-9);
    }
    EXPECT_NEAR(e->curve->head->position.x, -0.5, 2 * unitsPerPixel());
    EXPECT_NEAR(e->curve->head->position.y, 0.3, 2 * unitsPerPixel());
    // The curve crosses the mesh, so the design it drives is a finite field.
    for (const TetVert* v : field->mesh->vertices) {
        const Matrix33& t = field->vertexTensors[v];
        for (double c : {t.m00, t.m01, t.m02, t.m11, t.m12, t.m22})
            ASSERT_TRUE(std::isfinite(c));
    }
}

TEST_F(VolumeSketch, ReshapingFollowsTheMouseAndControlMovesTheWholeCurve)
{
    const auto [x, y] = pixel(Vector3(-0.5, 0.3, 2.0));
    TensorCurveElem* e = sketch(x, y, 60);
    ASSERT_NE(e, nullptr);
    const int points = pointCount(*e);

    // A press on the curve's middle: strength 1.5 bends a span of 0.4·1.5².
    field->editSize = 1.5;
    StreamPoint* middle = e->curve->head;
    for (int i = 0; i < points / 2; ++i)
        middle = middle->next;
    const auto [mx, my] = pixel(middle->position);
    ASSERT_TRUE(scene->pressVolumeSketch(mx, my, 1));
    EXPECT_EQ(e->editState, 0);
    EXPECT_DOUBLE_EQ(e->editRadius, 0.9);
    StreamPoint* clicked = e->cursorPoint;
    ASSERT_NE(clicked, nullptr);
    const Vector3 start = clicked->position;
    // The clicked point moves by the mouse's displacement; the span is rebuilt around it.
    scene->dragVolumeSketch(mx, my + 20);
    const double step = unitsPerPixel();
    EXPECT_NEAR(clicked->position.x - start.x, 0.0, 1e-9);
    EXPECT_NEAR(clicked->position.y - start.y, 20 * step, 1e-9);
    EXPECT_NEAR(clicked->position.z, start.z, 1e-9);
    EXPECT_NE(pointCount(*e), points);
    scene->pressVolumeSketch(mx, my + 20, 0);
    EXPECT_EQ(e->editState, 3);

    // Control: every point moves by the drag, the shape is kept.
    std::vector<Vector3> before;
    for (const StreamPoint* p = e->curve->head; p; p = p->next)
        before.push_back(p->position);
    const auto [hx, hy] = pixel(e->curve->head->next->position);
    ASSERT_TRUE(scene->pressVolumeSketch(hx, hy, 1));
    scene->controlDown = true;
    scene->dragVolumeSketch(hx - 10, hy);
    scene->controlDown = false;
    size_t i = 0;
    for (const StreamPoint* p = e->curve->head; p; p = p->next, ++i) {
        ASSERT_LT(i, before.size());
        EXPECT_NEAR((p->position - before[i] - Vector3(-10 * step, 0, 0)).length(), 0.0, 1e-9);
    }
    EXPECT_EQ(i, before.size());
}

TEST_F(VolumeSketch, TheReshapedCurveTakesThePointerAtThePressAndAtEveryDrag)
{
    // Through the scene's handlers, which take window pixels (top-left origin).
    auto window = [&](std::pair<int, int> viewportPixel) {
        return std::pair<int, int>(viewportPixel.first, scene->windowHeight - viewportPixel.second);
    };
    auto expectPointer = [&](const TensorCurveElem& e, int x, int y, const char* when) {
        const float w = static_cast<float>(scene->windowWidth), h = static_cast<float>(scene->windowHeight);
        EXPECT_FLOAT_EQ(e.pointerNdc[0], (2.0f * static_cast<float>(x) - w) / w) << when;
        EXPECT_FLOAT_EQ(e.pointerNdc[1], (2.0f * (h - static_cast<float>(y)) - h) / h) << when;
    };
    // A curve being sketched is not dragged: it takes no pointer.
    const auto [x, y] = window(pixel(Vector3(-0.5, 0.3, 2.0)));
    scene->shiftDown = true;
    ASSERT_TRUE(scene->onMousePress(x, y, 1));
    scene->shiftDown = false;
    for (int i = 1; i <= 3; ++i)
        scene->onMouseDrag(x + 60 * i, y);
    TensorCurveElem* e = field->currentCurveElem;
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->editState, 1);
    EXPECT_EQ(e->pointerNdc, (std::array<float, 2>{0.0f, 0.0f}));
    scene->onMousePress(x + 180, y, 0);
    ASSERT_EQ(e->editState, 3);

    // A press on the curve's middle reshapes it: the press and each drag hand it the pointer.
    StreamPoint* middle = e->curve->head;
    for (int i = 0; i < pointCount(*e) / 2; ++i)
        middle = middle->next;
    const auto [mx, my] = window(pixel(middle->position));
    ASSERT_TRUE(scene->onMousePress(mx, my, 1));
    ASSERT_EQ(e->editState, 0);
    expectPointer(*e, mx, my, "press");
    scene->onMouseDrag(mx, my - 20);
    expectPointer(*e, mx, my - 20, "drag");
    scene->onMousePress(mx, my - 20, 0);
    EXPECT_EQ(e->editState, 3);
    scene->onMouseDrag(mx, my);
    expectPointer(*e, mx, my - 20, "after the release");
}

TEST_F(VolumeSketch, AltAddsOneConstraintPerPointAndRingHandlesTurnIt)
{
    const auto [x, y] = pixel(Vector3(-0.5, 0.3, 2.0));
    TensorCurveElem* e = sketch(x, y, 60);
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(e->oConstList().size(), 2u);
    // Alt on the constrained head adds nothing; on an inner point it adds one.
    scene->altDown = true;
    const auto [hx, hy] = pixel(e->curve->head->position);
    EXPECT_FALSE(scene->pressVolumeSketch(hx, hy, 1));
    EXPECT_EQ(e->oConstList().size(), 2u);
    StreamPoint* inner = e->curve->head;
    for (int i = 0; i < 10; ++i)
        inner = inner->next;
    const auto [ix, iy] = pixel(inner->position);
    EXPECT_FALSE(scene->pressVolumeSketch(ix, iy, 1));
    scene->altDown = false;
    std::vector<OConst*> constraints = e->oConstList();
    ASSERT_EQ(constraints.size(), 3u);
    OConst* c = constraints[1];
    ASSERT_EQ(c->boundPoint, inner);

    // Ring 1 sits beside the curve on the first axis; a press a little along the tangent takes it.
    field->showOrientConstraints = true;
    const double c3 = 0.3 * scene->zoom;
    const Vector3 piece = inner->position + c->frame[0] * c3 + inner->LZ * 0.05;
    const auto [px, py] = pixel(piece);
    ConsoleCapture console;
    ASSERT_TRUE(scene->pressVolumeSketch(px, py, 1));
    ASSERT_EQ(gActiveOConst, c);
    ASSERT_EQ(gGrabbedHandle, 1);
    EXPECT_EQ(e->editState, 2);
    // A drag that has not moved keeps the frame.
    scene->dragVolumeSketch(px, py);
    EXPECT_NEAR(c->rot.w, 1.0, 1e-9);
    // Across the curve point: a half turn about the ring's axis, still a finite unit rotation.
    const auto [ox, oy] = pixel(inner->position - c->frame[0] * c3 + inner->LZ * 0.05);
    scene->dragVolumeSketch(ox, oy);
    scene->dragVolumeSketch(ox, oy);
    const QuonMath::Quaternion& q = c->rot;
    for (double v : {q.w, q.x, q.y, q.z})
        EXPECT_TRUE(std::isfinite(v));
    EXPECT_NEAR(q.norm(), 1.0, 1e-9);
    EXPECT_NEAR(std::fabs(q.y), 1.0, 1e-3);
    EXPECT_EQ(console.lines(), std::vector<std::string>{"RY"});
    EXPECT_FALSE(scene->pressVolumeSketch(ox, oy, 0));
    EXPECT_EQ(e->editState, 3);
    EXPECT_EQ(gGrabbedHandle, -1);

    // Ring 0 keeps the first axis: set the grab as its press leaves it and drag. The constraint is
    // turned an eighth about the tangent so that the ring's plane is not edge-on to the view.
    c->rot = {std::cos(QuonMath::pi / 8), 0, 0, std::sin(QuonMath::pi / 8)};
    c->updateFrame();
    e->editState = 2;
    gGrabbedHandle = 0;
    scene->pressX = px;
    scene->pressY = py;
    c->rot.getAxes(scene->pressAxes[0], scene->pressAxes[1], scene->pressAxes[2]);
    scene->dragVolumeSketch(px + 15, py + 25);
    Vector3 a0, a1, a2;
    c->rot.getAxes(a0, a1, a2);
    EXPECT_NEAR((a0 - scene->pressAxes[0]).length(), 0.0, 1e-12);
    EXPECT_GT((a1 - scene->pressAxes[1]).length(), 1e-3);
}

TEST_F(VolumeSketch, TheEraserWipesInsideItsBrush)
{
    const std::vector<Matrix33> original = field->vertexTensors.values;
    const auto changed = [&] {
        int n = 0;
        for (const TetVert* v : scene->tetMesh->vertices)
            n += !same(field->vertexTensors[v], original[v->index]);
        return n;
    };
    // The sphere off the mesh erases nothing, but the press still wants the drags.
    field->brushShape = 1;
    EXPECT_TRUE(scene->pressEraser(2, 2, 1));
    scene->dragEraser(3, 3);
    EXPECT_EQ(changed(), 0);
    EXPECT_FALSE(scene->pressEraser(2, 2, 0));

    // The cylinder beside the mesh wipes the visible free vertices within its radius of the ray.
    field->brushShape = 0;
    field->brushRadius = 0.3;
    const auto [x, y] = pixel(Vector3(1.1, 0.0, 0.0));
    EXPECT_TRUE(scene->pressEraser(x, y, 1));
    EXPECT_GT(changed(), 0);
    const double step = unitsPerPixel();
    const auto [cx, cy] = pixel(Vector3(0, 0, 0));
    const double rx = (x - cx) * step, ry = (y - cy) * step;
    for (const TetVert* v : scene->tetMesh->vertices) {
        const double d = std::hypot(v->position.x - rx, v->position.y - ry);
        if (d > 0.3 + 1e-6) {
            EXPECT_TRUE(same(field->vertexTensors[v], original[v->index])) << v->index;
        } else if (d < 0.3 - 1e-6 && !field->constrainedFlags[v]) {
            EXPECT_TRUE(same(field->vertexTensors[v], Matrix33())) << v->index;
        }
    }
}

TEST_F(VolumeSketch, TheSphereEraserIgnoresFacesBehindTheRayOrigin)
{
    // The near plane through the mesh's middle (the eye sits at z = 3): the front faces lie
    // behind the ray's origin, so the sphere lands on the back face.
    scene->orthoNear = 3.0;
    scene->setProjection();
    field->brushShape = 1;
    field->brushRadius = 0.3;
    const std::vector<Matrix33> original = field->vertexTensors.values;
    ASSERT_TRUE(scene->pressEraser(size / 2, size / 2, 1));
    int front = 0, back = 0;
    for (const TetVert* v : scene->tetMesh->vertices)
        if (!same(field->vertexTensors[v], original[v->index]))
            (v->position.z > 0 ? front : back) += 1;
    EXPECT_EQ(front, 0);
    EXPECT_GT(back, 0);
}

TEST_F(VolumeSketch, ACurveInFrontOfAConstraintHandleWinsThePress)
{
    const auto [x, y] = pixel(Vector3(-0.5, 0.3, 2.0));
    TensorCurveElem* behind = sketch(x, y, 60);
    ASSERT_NE(behind, nullptr);
    OConst* c = behind->oConstList().front();
    const Vector3 piece = c->boundPoint->position + c->frame[0] * (0.3 * scene->zoom) + c->boundPoint->LZ * 0.05;
    const auto [px, py] = pixel(piece);
    double t;
    ASSERT_EQ(scene->rayPicker->pickOConstHandle(px, py, *behind, t, scene->zoom), c);
    // A second curve nearer the viewer, across the handle on the screen.
    scene->tetMesh->cutOffset = 2.5;
    scene->shiftDown = true;
    ASSERT_TRUE(scene->pressVolumeSketch(px, py - 40, 1));
    scene->shiftDown = false;
    for (int i = 1; i <= 4; ++i)
        scene->dragVolumeSketch(px, py - 40 + 20 * i);
    scene->pressVolumeSketch(px, py + 40, 0);
    TensorCurveElem* front = field->currentCurveElem;
    ASSERT_NE(front, behind);
    // The first curve current again, with its constraints shown.
    const auto [bx, by] = pixel(behind->curve->tail->prev->position);
    ASSERT_TRUE(scene->pressVolumeSketch(bx, by, 1));
    scene->pressVolumeSketch(bx, by, 0);
    ASSERT_EQ(field->currentCurveElem, behind);
    field->showOrientConstraints = true;

    ASSERT_TRUE(scene->pressVolumeSketch(px, py, 1));
    EXPECT_EQ(gActiveOConst, nullptr);
    EXPECT_EQ(field->currentCurveElem, front);
    EXPECT_EQ(front->editState, 0);
    EXPECT_EQ(behind->editState, 4);
}

TEST_F(VolumeSketch, ADegeneratePointPressLaysThePickedCurvePlaneThroughThePoint)
{
    field->designWorkflow = 2;
    scene->tetMesh->showIntersectionTet = false;
    // The plane's axes and origin as the plane operation builds them: normal R·n, origin A + offset·n.
    field->planeOffset = 0.25;
    const double c = std::cos(0.5), s = std::sin(0.5);
    field->curvePlaneRotation = Matrix33(c, -s, 0, s, c, 0, 0, 0, 1);
    auto expectPlaneThrough = [&](const DegeneratePoint& p, const char* what) {
        const Vector3 n = p.uniqueEigenvector;
        ASSERT_NEAR(n.length(), 1.0, 1e-9) << what;
        const auto& m = field->curvePlaneMatrix;
        const Vector3 normal(m[8], m[9], m[10]), origin(m[12], m[13], m[14]);
        EXPECT_NEAR((normal - field->curvePlaneRotation * n).length(), 0.0, 1e-6) << what;
        EXPECT_NEAR((origin - (p.position + n * 0.25)).length(), 0.0, 1e-6) << what;
        EXPECT_EQ(field->curvePlaneDirections.size(), field->slicePlaneMesh->vertices.size()) << what;
    };

    // A traced curve point under the pointer.
    field->degenerateCurves().degenCurveTracer->curves.deleteAll();
    auto* first = new DegeneratePoint();
    first->position = Vector3(0.1, 0.1, 0.0);
    auto* curve = new DegenerateCurve(first, field->degenerateCurves().degenCurveTracer.get());
    auto* second = new DegeneratePoint();
    second->position = Vector3(0.3, -0.2, 0.1);
    second->uniqueEigenvector = Vector3(0, 0.6, 0.8);
    second->type = 1;
    curve->append(second);
    field->degenerateCurves().degenCurveTracer->curves.add(curve);
    auto [x, y] = pixel(second->position);
    EXPECT_FALSE(scene->pressLinearFieldDesign(x, y, 1));
    ASSERT_EQ(field->pickedDegeneratePoint, second);
    expectPlaneThrough(*second, "traced");

    // No traced curves: the press makes a point on the linear field's sampled degenerate line,
    // classified by the field there. The line is a polyline (kind 1: the start-up field, whose
    // constant term lies outside the span of the three gradient tensors) or rays from −c along
    // listed directions (kind 2: the same field without its constant term); both are picked.
    field->degenerateCurves().degenCurveTracer->curves.deleteAll();
    const QuonMath::LinearCoefficients startUp = field->linCoeffs;
    QuonMath::LinearCoefficients withoutConstant = startUp;
    withoutConstant.setTensor(QuonMath::LinearCoefficients::Constant, Matrix33());
    std::set<int> kinds;
    for (const QuonMath::LinearCoefficients& coefficients : {startUp, withoutConstant}) {
        field->linCoeffs = coefficients;
        field->setPickedDegeneratePoint(field->linCoeffs, nullptr, nullptr);
        scene->updateLinearField();
        const int kind = field->spatialGradientCase;
        kinds.insert(kind);
        ASSERT_FALSE(field->degenPoints.empty()) << kind;
        // A point of the sampled line inside the view, away from the mode sliders in the corners:
        // on the polyline (kind 1), or near −c on a ray from −c along a listed direction (kind 2).
        std::vector<Vector3> candidates;
        for (const Vector3& p : field->degenPoints)
            candidates.push_back(kind == 1 ? p : field->constantFit * -1.0 + p.normalized() * 0.2);
        const Vector3* inside = nullptr;
        for (const Vector3& q : candidates)
            if (!inside && q.length() < 0.5)
                inside = &q;
        ASSERT_NE(inside, nullptr) << kind;
        std::tie(x, y) = pixel(*inside);
        EXPECT_FALSE(scene->pressLinearFieldDesign(x, y, 1));
        DegeneratePoint* made = field->pickedDegeneratePoint;
        ASSERT_NE(made, nullptr) << kind;
        EXPECT_EQ(made, field->madeDegeneratePoint.get());
        EXPECT_LT((made->position - *inside).length(), 0.1) << kind;
        // Its normal is an eigenvector of the field there.
        const Matrix33 T = field->linCoeffs.at(made->position);
        const Vector3 Tn = T * made->uniqueEigenvector;
        EXPECT_NEAR(Vector3::cross(Tn, made->uniqueEigenvector).length(), 0.0, 1e-6 * (1.0 + Tn.length())) << kind;
        expectPlaneThrough(*made, kind == 1 ? "on the sampled polyline" : "on a sampled ray");
    }
    EXPECT_EQ(kinds, (std::set<int>{1, 2}));
}
