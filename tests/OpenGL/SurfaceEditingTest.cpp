// The main view's mouse editing of the boundary-surface field, called with viewport pixels under
// the start-up view: orthographic along −z.
#include "Fields/BoundSurfSingularity.h"
#include "Fields/BoundSurfTensorField.h"
#include "Fields/SelectedElement.h"
#include "Fields/TensorElem2D.h"
#include "Fields/TensorField3D.h"
#include "OpenGL/Scene.h"
#include "OpenGL/SceneTestCanvas.h"
#include "QuonOGL/OGLOutputHooks.h"
#include "ShapeObjects/TetFace.h"
#include "ShapeObjects/TriMesh.h"
#include "ShapeObjects/Triangle.h"
#include "math/Constants.h"
#include "support/ConsoleCapture.h"

#include <GL/glu.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <tuple>

using QuonMath::Vector3;

class SurfaceEditing : public GLTest {
protected:
    // Each test gets a fresh Scene on a 500 × 500 test canvas, reset to the start-up view, in
    // design dimension 2 and with no boundary-surface elements, so element counts and picks start
    // from a known state.
    void SetUp() override
    {
        GLTest::SetUp();
        // GLTest::SetUp can skip the test; returning here keeps the skipped test from building a
        // scene on a context that was never made.
        if (IsSkipped())
            return;
        canvas = std::make_unique<SceneTestCanvas>(context.get(), size, size);
        scene = std::make_unique<Scene>(canvas.get(), size, size, size, size);
        // Asserted rather than expected: pixel() reads the matrices and viewport of whatever
        // context is current, so every later pick depends on this.
        ASSERT_TRUE(scene->makeCurrent());
        scene->resetView();
        // The paint test later switches to 3 to check that a cut-away face is not painted.
        scene->designDimension = 2;
        surface = scene->surfaceField.get();
        // The scene's surface field may already hold elements, and the tests count from zero.
        surface->elements.deleteAll();
    }
    void TearDown() override
    {
        // gSelectedElement is global and outlives the fixture; the paint test leaves it pointing
        // at a region of this scene, which is about to be destroyed.
        gSelectedElement = nullptr;
        scene.reset();
        GLTest::TearDown();
    }

    // The viewport pixel of a model point.
    std::pair<int, int> pixel(const Vector3& p)
    {
        // EXPECT rather than ASSERT, since an ASSERT cannot return from a function that returns a
        // value.
        EXPECT_TRUE(scene->makeCurrent());
        GLdouble modelView[16], projection[16], w[3];
        GLint viewport[4];
        glGetDoublev(GL_MODELVIEW_MATRIX, modelView);
        glGetDoublev(GL_PROJECTION_MATRIX, projection);
        glGetIntegerv(GL_VIEWPORT, viewport);
        gluProject(p.x, p.y, p.z, modelView, projection, viewport, &w[0], &w[1], &w[2]);
        // gluProject gives window coordinates that include the viewport's origin; subtracting it
        // gives bottom-left-origin viewport pixels, rounded to the nearest integer.
        return {static_cast<int>(std::lround(w[0])) - viewport[0], static_cast<int>(std::lround(w[1])) - viewport[1]};
    }
    // The window pixel (top-left origin) of a model point, as the canvas hands it to the scene.
    std::pair<int, int> windowPixel(const Vector3& p)
    {
        const auto [vx, vy] = pixel(p);
        // Flips y to a top-left origin: viewport row 100 in a 500-high window becomes window row
        // 400.
        return {vx, scene->windowHeight - vy};
    }
    // The pointer's normalised device coordinates at window pixel (x, y).
    std::array<float, 2> ndc(int x, int y) const
    {
        const float w = static_cast<float>(scene->windowWidth), h = static_cast<float>(scene->windowHeight);
        // For a 500 × 500 window, pixel (250, 0) gives (0, 1): the centre column and the top edge,
        // y pointing up.
        return {(2.0f * static_cast<float>(x) - w) / w, (2.0f * (h - static_cast<float>(y)) - h) / h};
    }
    // The n-th boundary triangle facing the eye squarely, large enough to pick inside.
    Triangle* facing(int n)
    {
        // Counts down n over the qualifying triangles in mesh order; a normal with z above 0.95
        // faces the eye of the start-up view, and the area bound keeps the pick pixel inside the
        // triangle. Returns nullptr when fewer than n + 1 qualify.
        for (Triangle* t : surface->mesh->triangles)
            if (t->normal.z > 0.95 && t->area > 1e-3 && n-- == 0)
                return t;
        return nullptr;
    }

    static constexpr int size = 500;
    // Declared before canvas and scene, so it is destroyed after both.
    OGLOutputHooks hooks;
    std::unique_ptr<SceneTestCanvas> canvas;
    std::unique_ptr<Scene> scene;
    BoundSurfTensorField* surface = nullptr;
};

TEST_F(SurfaceEditing, ShiftPressPlacesAnElementAtTheCentroidAndTheFirstCornerRemovesIt)
{
    Triangle* t = facing(0);
    ASSERT_NE(t, nullptr);
    // Off the centroid, toward the first corner.
    const Vector3 hit = t->centroid * 0.6 + t->vertices[0]->position * 0.4;
    const auto [vx, vy] = pixel(hit);
    scene->shiftDown = true;
    surface->newElementType = TensorElem2D::trisector;
    // The press places an element yet still returns false.
    EXPECT_FALSE(scene->pressSurfaceElement(vx, vy, 1));
    ASSERT_EQ(surface->elements.size(), 1u);
    const TensorElem2D* placed = surface->elements[0];
    EXPECT_EQ(placed->triangle, t);
    EXPECT_NEAR((placed->position - t->centroid).length(), 0.0, 1e-12);
    EXPECT_EQ(placed->size, scene->elementSize);
    EXPECT_EQ(placed->type, TensorElem2D::trisector);
    // Outside the viewport nothing happens, even with Shift.
    EXPECT_FALSE(scene->pressSurfaceElement(-1, vy, 1));
    EXPECT_FALSE(scene->pressSurfaceElement(vx, size, 1));
    EXPECT_EQ(surface->elements.size(), 1u);
    scene->shiftDown = false;

    // Two more; a press on the first one's first corner removes it and the last takes index 0.
    for (int n : {1, 2})
        surface->elements.add(new TensorElem2D(facing(n), TensorElem2D::regular, facing(n)->localCentroid.x,
                                               facing(n)->localCentroid.y, scene->elementSize));
    TensorElem2D* last = surface->elements[2];
    // Lifted along the normal, nearly the view axis here, so the point sits in front of the
    // surface while its pixel barely moves.
    const auto [cx, cy] = pixel(placed->corners[0] + t->normal * 0.05);
    EXPECT_FALSE(scene->pressSurfaceElement(cx, cy, 1));
    ASSERT_EQ(surface->elements.size(), 2u);
    // Removal moves the last element into the freed slot and renumbers it, rather than shifting
    // the rest down.
    EXPECT_EQ(surface->elements[0], last);
    EXPECT_EQ(last->index, 0);
    // After a removal no element or handle is left active; −1 means no handle.
    EXPECT_EQ(surface->activeElement, nullptr);
    EXPECT_EQ(surface->activeHandle, -1);
}

TEST_F(SurfaceEditing, DraggingTheCentreKeepsTheScreenOrientationAndPerspectiveFreezesIt)
{
    Triangle* from = facing(0);
    auto* e = new TensorElem2D(from, TensorElem2D::wedge, from->localCentroid.x, from->localCentroid.y, 0.1);
    e->updateGeometry();
    surface->elements.add(e);
    // Pressing the element's centre grabs it with handle 0 and returns true.
    const auto [px, py] = pixel(e->position + from->normal * 0.05);
    ASSERT_TRUE(scene->pressSurfaceElement(px, py, 1));
    EXPECT_EQ(surface->activeElement, e);
    EXPECT_EQ(surface->activeHandle, 0);

    // Onto a triangle whose frame is turned on the screen.
    Triangle* to = nullptr;
    // Looks for a facing triangle whose axisU points in a direction on screen at least 0.3 rad
    // away from the source's; remainder wraps the difference into [−π, π], so a difference of 6.2
    // counts as about −0.08 and is rejected.
    for (int n = 1; !to && facing(n); ++n) {
        Triangle* t = facing(n);
        const double turn = std::atan2(t->axisU.y, t->axisU.x) - std::atan2(from->axisU.y, from->axisU.x);
        if (std::fabs(std::remainder(turn, QuonMath::twoPi)) > 0.3)
            to = t;
    }
    ASSERT_NE(to, nullptr);
    const auto [tx, ty] = pixel(to->centroid);
    const double angle = e->angle, handleAngle = e->handleAngle;
    // With perspective set the drag is ignored: the element stays on its triangle with its angle
    // unchanged.
    scene->perspective = 1;
    scene->dragSurfaceElement(tx, ty);
    EXPECT_EQ(e->triangle, from);
    EXPECT_EQ(e->angle, angle);
    scene->perspective = 0;
    scene->dragSurfaceElement(tx, ty);
    EXPECT_EQ(e->triangle, to);
    EXPECT_NEAR((e->position - to->centroid).length(), 0.0, 1e-12);
    // The element's angle moves by the turn of the frame, and handleAngle moves by the same
    // amount, so the element keeps its orientation on the screen.
    const double turned = e->angle - angle;
    EXPECT_GT(std::fabs(std::remainder(turned, QuonMath::twoPi)), 0.3);
    EXPECT_NEAR(e->handleAngle - handleAngle, turned, 1e-12);
    // The release lets go.
    EXPECT_FALSE(scene->pressSurfaceElement(tx, ty, 0));
    EXPECT_EQ(surface->activeElement, nullptr);
}

TEST_F(SurfaceEditing, TheGrabbedElementTakesThePointerAtItsGrabAndAtEveryDrag)
{
    scene->field->designWorkflow = 0;
    Triangle* from = facing(0);
    Triangle* to = facing(1);
    auto* grabbed = new TensorElem2D(from, TensorElem2D::wedge, from->localCentroid.x, from->localCentroid.y, 0.1);
    auto* other = new TensorElem2D(to, TensorElem2D::regular, to->localCentroid.x, to->localCentroid.y, 0.1);
    for (TensorElem2D* e : {grabbed, other}) {
        e->updateGeometry();
        surface->elements.add(e);
    }
    // A copy of the other element's pointer, to show that only the grabbed element is updated.
    const std::array<float, 2> untouched = other->pointerNdc;
    auto expectPointer = [&](const TensorElem2D& e, int x, int y, const char* when) {
        EXPECT_FLOAT_EQ(e.pointerNdc[0], ndc(x, y)[0]) << when;
        EXPECT_FLOAT_EQ(e.pointerNdc[1], ndc(x, y)[1]) << when;
    };
    // onMousePress and onMouseDrag take window pixels with a top-left origin, unlike the press and
    // drag helpers used above.
    const auto [px, py] = windowPixel(grabbed->position + from->normal * 0.05);
    ASSERT_TRUE(scene->onMousePress(px, py, 1));
    ASSERT_EQ(surface->activeElement, grabbed);
    expectPointer(*grabbed, px, py, "grab");
    const auto [tx, ty] = windowPixel(to->centroid + to->normal * 0.05);
    scene->onMouseDrag(tx, ty);
    EXPECT_EQ(grabbed->triangle, to);
    expectPointer(*grabbed, tx, ty, "drag");
    EXPECT_EQ(other->pointerNdc, untouched);
    // Let go, the element keeps where it was left.
    scene->onMousePress(tx, ty, 0);
    // Dragging after the release must not move the pointer that was stored at the last drag.
    scene->onMouseDrag(px, py);
    expectPointer(*grabbed, tx, ty, "after the release");
}

TEST_F(SurfaceEditing, PaintingStartsARegionAddsOneSamplePerDragAndAppliesItAtTheRelease)
{
    Triangle* a = facing(0);
    Triangle* b = facing(1);
    const auto [ax, ay] = pixel(a->centroid);
    const auto [bx, by] = pixel(b->centroid);
    // Without Shift a press over an unpainted surface selects nothing.
    EXPECT_FALSE(scene->pressSurfacePaint(ax, ay, 1));
    EXPECT_EQ(gSelectedElement, nullptr);
    scene->shiftDown = true;
    // With Shift the press starts a new region and selects it.
    ASSERT_TRUE(scene->pressSurfacePaint(ax, ay, 1));
    ASSERT_EQ(surface->regionElems.size(), 1u);
    BoundSurfTensorRegionElem* painted = surface->regionElems[0];
    EXPECT_EQ(gSelectedElement, painted);
    scene->dragSurfacePaint(bx, by);
    scene->dragSurfacePaint(ax, ay);
    // One sample from the press and one from each of the two drags.
    EXPECT_EQ(painted->strokePoints.size(), 3u);
    scene->shiftDown = false;
    // The release writes the field's tensors: it waits for a stream trace that reads them.
    ASSERT_TRUE(scene->field->streamTracer->startTracing());
    EXPECT_FALSE(scene->pressSurfacePaint(ax, ay, 0));
    EXPECT_FALSE(scene->field->streamTracer->busy);
    ASSERT_FALSE(painted->coveredVertices.empty());
    // vertexRegionElem maps each covered vertex to the region painted over it.
    EXPECT_EQ(surface->vertexRegionElem[a->vertices[0]], painted);
    // A plain press on the painted triangle selects its region.
    gSelectedElement = nullptr;
    // Returns false yet still selects the painted region.
    EXPECT_FALSE(scene->pressSurfacePaint(ax, ay, 1));
    EXPECT_EQ(gSelectedElement, painted);

    // Editing the volume, a face cut away is not painted.
    scene->designDimension = 3;
    // Hiding the tetrahedral face behind triangle b blocks a new region there even with Shift;
    // making it visible again lets a second region start.
    b->link->visible = 0;
    scene->shiftDown = true;
    EXPECT_FALSE(scene->pressSurfacePaint(bx, by, 1));
    EXPECT_EQ(surface->regionElems.size(), 1u);
    b->link->visible = 1;
    EXPECT_TRUE(scene->pressSurfacePaint(bx, by, 1));
    EXPECT_EQ(surface->regionElems.size(), 2u);
}

TEST_F(SurfaceEditing, AReleasedSingularityCancelsOverAnotherMovesOverTheSurfaceAndDropsOverNothing)
{
    surface->editMode = 1;
    std::vector<BoundSurfSingularity*> front;
    // Singularities with z above 0.3 lie on the side facing the eye, so their pixels can be
    // picked.
    for (BoundSurfSingularity* s : surface->singularities)
        if (s->position.z > 0.3)
            front.push_back(s);
    ASSERT_GE(front.size(), 2u);
    const size_t count = surface->singularities.size();
    auto [sx, sy] = pixel(front[0]->position);

    // Over nothing: only dropped.
    {
        ConsoleCapture console;
        EXPECT_FALSE(scene->pressSurfaceElement(sx, sy, 1));
        EXPECT_EQ(surface->pickedSingularity, front[0]);
        // The corner pixel (2, 2) is used as a point over nothing; the release there drops the
        // pick without printing and without changing the count.
        EXPECT_FALSE(scene->pressSurfaceElement(2, 2, 0));
        EXPECT_EQ(surface->pickedSingularity, nullptr);
        EXPECT_TRUE(console.lines().empty());
        EXPECT_EQ(surface->singularities.size(), count);
    }
    // Over another singularity: the pair goes to the cancellation.
    {
        ConsoleCapture console;
        const auto [ox, oy] = pixel(front[1]->position);
        scene->pressSurfaceElement(sx, sy, 1);
        scene->pressSurfaceElement(ox, oy, 0);
        // Releasing over the second singularity prints the cancellation's output.
        EXPECT_TRUE(console.contains("CANCEL"));
        EXPECT_EQ(surface->pickedSingularity, nullptr);
    }
    // Over the surface: moved to the triangle there, or a reason why not.
    {
        // Searched again rather than taking it from front, whose entries the cancellation may have
        // removed.
        const auto facingEye = std::find_if(surface->singularities.begin(), surface->singularities.end(),
                                            [](const BoundSurfSingularity* s) { return s->position.z > 0.3; });
        ASSERT_NE(facingEye, surface->singularities.end());
        std::tie(sx, sy) = pixel((*facingEye)->position);
        Triangle* target = facing(3);
        const auto [tx, ty] = pixel(target->centroid);
        ConsoleCapture console;
        scene->pressSurfaceElement(sx, sy, 1);
        scene->pressSurfaceElement(tx, ty, 0);
        EXPECT_FALSE(console.contains("CANCEL"));
        bool arrived = false;
        for (const BoundSurfSingularity* s : surface->singularities)
            arrived = arrived || s->triangle == target;
        // The move passes if any singularity now lies on the target triangle, or else if the
        // failure message was printed.
        EXPECT_TRUE(arrived || console.contains("Movement failed.")) << console.text();
        EXPECT_EQ(surface->pickedSingularity, nullptr);
    }
}
