/*
 * Tests the surface design elements: the corner and handle geometry of a TensorElem2D, the stroke
 * samples and vertex coverage of a BoundSurfTensorRegionElem, deleting and resetting region
 * elements, and how applyRegionElements writes the painted tensors into the volume field. World
 * points are first located in a mesh triangle to get local coordinates, which become stroke
 * samples. The field's updateRegionElem then works out which surface vertices a stroke covers.
 * applyRegionElements turns that coverage into tensors on the linked volume vertices. RegionOnCube
 * runs the same flow on the boundary surface of a cube field.
 */
#include "Fields/BoundSurfTensorField.h"
#include "Fields/DesignOperations.h"
#include "Fields/FieldFixtures.h"
#include "Fields/SelectedElement.h"
#include "Fields/SurfaceFieldFixtures.h"
#include "Fields/TensorField3D.h"
#include "math/Constants.h"
#include "support/ConsoleCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

using QuonMath::Vector2;
using QuonMath::Vector3;
using surface_field_fixtures::flatPatch;
using surface_field_fixtures::SurfaceField;

namespace {

// The triangle of the surface that holds world point p, and p in its frame.
struct SurfacePoint {
    Triangle* triangle = nullptr;
    Vector2 local;
};

SurfacePoint locate(const TriMesh& mesh, const Vector3& p)
{
    // Returns the first triangle that holds p, so a point on a shared edge goes to whichever
    // triangle comes earlier in the list; if none holds it, the result has a null triangle.
    for (Triangle* t : mesh.triangles) {
        const Vector3 d = p - t->origin;
        if (std::fabs(Vector3::dot(d, t->normal)) > 1e-9)
            continue;
        const Vector2 local(Vector3::dot(d, t->axisU), Vector3::dot(d, t->axisV));
        // Solves local = b·V1 + c·V2 with V1 lying on axisU, so V1's local y is never read.
        // Example: V1 = (0.2, 0), V2 = (0, 0.2), local (0.05, 0.1) gives b = 0.01 / 0.04 = 0.25
        // and c = 0.5, which is inside the triangle.
        const double b = (local.x * t->localV2y - t->localV2x * local.y) / (t->localV1x * t->localV2y);
        const double c = local.y / t->localV2y;
        // The small negative slack keeps points lying exactly on an edge or corner from falling
        // outside every triangle through rounding.
        if (b >= -1e-12 && c >= -1e-12 && b + c <= 1.0 + 1e-12)
            return {t, local};
    }
    return {};
}

// A stroke through the given world points.
BoundSurfTensorRegionElem* paint(const TriMesh& mesh, const std::vector<Vector3>& points, double width, double decay)
{
    const SurfacePoint first = locate(mesh, points[0]);
    // Returned as a raw pointer; every caller hands it to a field's regionElems list.
    auto* e = new BoundSurfTensorRegionElem(first.triangle, first.local, width, 0.0, decay);
    for (size_t i = 1; i < points.size(); ++i) {
        const SurfacePoint next = locate(mesh, points[i]);
        e->addSample(next.triangle, next.local);
    }
    return e;
}

std::vector<Vector3> straightStroke(const Vector3& from, const Vector3& to, int samples)
{
    std::vector<Vector3> points;
    for (int i = 0; i < samples; ++i)
        points.push_back(from + (to - from) * (static_cast<double>(i) / (samples - 1)));
    return points;
}

// Distance in the plane z = 0 from p to the polyline through the points.
double distanceToStroke(const Vector3& p, const std::vector<Vector3>& points)
{
    double best = 1e300;
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        const Vector3 ab = points[i + 1] - points[i];
        // Projects p onto each segment, clamped to its ends, so the distance is to the polyline
        // and not to the infinite lines.
        const double t = std::clamp(Vector3::dot(p - points[i], ab) / ab.lengthSquared(), 0.0, 1.0);
        best = std::min(best, (p - (points[i] + ab * t)).length());
    }
    return best;
}

void expectNear(const Vector3& actual, const Vector3& expected, double tolerance)
{
    // A tolerance of 0 demands exact equality.
    EXPECT_NEAR((actual - expected).length(), 0.0, tolerance)
        << "(" << actual.x << ", " << actual.y << ", " << actual.z << ")";
}

} // namespace

TEST(TensorElem2D, UpdateGeometryPlacesCornersAxisAndHandles)
{
    SurfaceField s = flatPatch(4, 1.0);
    Triangle* t = s.mesh->triangles[5];
    const double u = t->localCentroid.x;
    const double v = t->localCentroid.y;
    // The float 0.9 widened to double; the assert pins that value, so the rotation handle can be
    // checked to 1e-15.
    const double reach = static_cast<double>(0.9f);
    ASSERT_EQ(reach, 0.8999999761581421);
    // Corners form a square of half-side size around (u, v). The axis tip lies at size along the
    // turned v axis, the axis handle at twice that, and the rotation handle at reach·size. Turning
    // (0, 1) by halfPi gives (−1, 0), which becomes (−2, 0) at size 2.
    const struct {
        double angle, handleAngle, size;
        // Offsets from (u, v) in the triangle frame.
        Vector2 corners[4], axisTip, axisHandle, rotationHandle;
    } cases[] = {
        {0.0, 0.0, 1.0, {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}}, {0, 1}, {0, 2}, {0, reach}},
        // A quarter turn and size 2: the rectangle's long axis along v, the axis along −u.
        {QuonMath::halfPi,
         QuonMath::halfPi,
         2.0,
         {{2, -2}, {-2, -2}, {-2, 2}, {2, 2}},
         {-2, 0},
         {-4, 0},
         {-2 * reach, 0}},
    };
    for (const auto& c : cases) {
        TensorElem2D e(t, TensorElem2D::regular, u, v, c.size);
        e.angle = c.angle;
        e.handleAngle = c.handleAngle;
        e.updateGeometry();
        auto at = [&](const Vector2& d) { return t->localToWorld(u + d.x, v + d.y); };
        for (int k = 0; k < 4; ++k)
            expectNear(e.corners[k], at(c.corners[k]), 1e-12);
        expectNear(e.axisTip, at(c.axisTip), 1e-12);
        expectNear(e.axisHandle, at(c.axisHandle), 1e-12);
        expectNear(e.rotationHandle, at(c.rotationHandle), 1e-15);
        // The handle size scales with the element: 0.2 at size 1 and 0.4 at size 2.
        EXPECT_DOUBLE_EQ(e.handleSize, 0.2 * c.size);
        expectNear(e.position, at({0, 0}), 0.0);
    }
}

TEST(BoundSurfTensorRegionElem, SamplesFollowTheStrokeAndTurnThePreviousDirectionHalfway)
{
    SurfaceField s = flatPatch(10, 0.2);
    // The stroke runs along +x, then along +y. The middle sample's direction should be halfway
    // between the two, (h, h, 0) with h = √0.5.
    const Vector3 points[3] = {{0.9, 0.7, 0}, {1.0, 0.7, 0}, {1.0, 0.8, 0}};
    const SurfacePoint first = locate(*s.mesh, points[0]);
    BoundSurfTensorRegionElem e(first.triangle, first.local, 0.5, 0.0, 1.0);
    // A lone first sample has no direction.
    expectNear(lastStrokePoint, points[0], 1e-15);
    ASSERT_EQ(e.strokeDirections.size(), 1u);
    EXPECT_EQ(e.strokeDirections[0].length(), 0.0);
    EXPECT_EQ(e.strokeDirections3D[0].length(), 0.0);
    EXPECT_EQ(e.strokePerps3D[0].length(), 0.0);

    for (int i = 1; i < 3; ++i) {
        const SurfacePoint p = locate(*s.mesh, points[i]);
        e.addSample(p.triangle, p.local);
    }
    ASSERT_EQ(e.strokeTriangles.size(), 3u);
    const double h = std::sqrt(0.5);
    const Vector3 directions[3] = {{1, 0, 0}, {h, h, 0}, {0, 1, 0}};
    for (int i = 0; i < 3; ++i) {
        expectNear(e.strokePoints[i], points[i], 1e-15);
        expectNear(e.strokeDirections3D[i], directions[i], 1e-15);
        // On the flat patch the perpendicular is the normal (0, 0, 1) crossed with the direction.
        expectNear(e.strokePerps3D[i], Vector3::cross(Vector3(0, 0, 1), directions[i]), 1e-15);
        EXPECT_NEAR(e.strokeDirections[i].length(), 1.0, 1e-15);
    }
    expectNear(lastStrokePoint, points[2], 1e-15);
}

TEST(SurfaceRegion, OneSampleStrokeGivesItsSourcesNoDirection)
{
    SurfaceField s = flatPatch(20, 0.1);
    BoundSurfTensorField& f = *s.field;
    auto* e = paint(*s.mesh, {{1.0, 0.8, 0}}, 0.4, 1.0);
    f.regionElems.add(e);
    f.updateRegionElem(e);
    int sources = 0;
    for (unsigned i = 0; i < e->coveredVertices.size(); ++i) {
        // Only the corners of the one stroke triangle count as sources; coverage spread from them
        // may reach other vertices.
        if (!e->strokeTriangles[0]->hasVertex(e->coveredVertices[i]))
            continue;
        ++sources;
        EXPECT_EQ(e->coveredDirections[i].length(), 0.0);
        EXPECT_EQ(e->coveredDirections3D[i].length(), 0.0);
    }
    // Exactly three sources: the corners of the single stroke triangle.
    EXPECT_EQ(sources, 3);
}

// Straight strokes along the lattice, across it and slanted; the first one's traces pass through
// vertices, where a step of length zero must not turn the direction.
TEST(SurfaceRegion, CoverageLiesWithinTheWidthAndFollowsTheStroke)
{
    const double width = 0.4;
    const Vector3 from(0.7, 0.85, 0);
    for (const Vector3& to : {Vector3(1.3, 0.85, 0), Vector3(1.3, 1.1, 0), Vector3(1.25, 1.3, 0)}) {
        // A fresh patch for each stroke, so coverage and vertexRegionElem never carry over between
        // strokes.
        SurfaceField s = flatPatch(40, 0.05);
        BoundSurfTensorField& f = *s.field;
        surface_field_fixtures::setFlatLines(f, 0.3);
        // updateRegionElem must only compute coverage; the snapshot shows it leaves the field's
        // tensors as they were.
        const surface_field_fixtures::FieldSnapshot before(f);
        const std::vector<Vector3> points = straightStroke(from, to, 13);
        auto* e = paint(*s.mesh, points, width, 1.0);
        f.regionElems.add(e);
        EXPECT_EQ(f.updateRegionElem(e), 0);
        // A null element is accepted and also returns 0.
        EXPECT_EQ(f.updateRegionElem(nullptr), 0);
        EXPECT_TRUE(surface_field_fixtures::FieldSnapshot(f) == before);
        EXPECT_EQ(f.symmetryOrder, 2);

        const size_t n = e->coveredVertices.size();
        ASSERT_GT(n, 0u);
        for (const auto size : {e->coveredDirections.size(), e->coveredPerps.size(), e->coveredDirections3D.size(),
                                e->coveredPerps3D.size(), e->coveredDistances.size()})
            EXPECT_EQ(size, n);
        const Vector3 stroke = (to - from).normalized();
        std::vector<char> covered(s.mesh->vertices.size(), 0);
        for (unsigned i = 0; i < n; ++i) {
            const Vertex* v = e->coveredVertices[i];
            covered[v->index] = 1;
            EXPECT_LT(e->coveredDistances[i], width);
            EXPECT_LT(distanceToStroke(v->position, points), width);
            EXPECT_EQ(f.vertexRegionElem[v], e);
            const Vector3& d = e->coveredDirections3D[i];
            EXPECT_NEAR(d.length(), 1.0, 1e-12);
            // Directions are checked up to sign (fabs) and must lie within 45° of the stroke.
            EXPECT_GT(std::fabs(Vector3::dot(d, stroke)), std::cos(QuonMath::pi / 4)) << v->index;
            // The direction and perpendicular form a right-handed pair about the surface normal
            // +z.
            expectNear(Vector3::cross(d, e->coveredPerps3D[i]), Vector3(0, 0, 1), 1e-12);
        }
        // Everything the march reached (a quarter of the width) is covered.
        for (const Vertex* v : s.mesh->vertices) {
            // 0.8 · 0.25 · 0.4 = 0.08: vertices this close to the stroke must be covered.
            if (distanceToStroke(v->position, points) < 0.8 * 0.25 * width) {
                EXPECT_TRUE(covered[v->index]) << v->index;
            }
            // A vertex outside the coverage is claimed by no element.
            if (!covered[v->index]) {
                EXPECT_EQ(f.vertexRegionElem[v], nullptr);
            }
        }
    }
}

TEST(SurfaceRegion, DeleteRemovesOnlyTheSelectedElementOfTheFieldAndResetClearsTheSelection)
{
    SurfaceField s = flatPatch(40, 0.05);
    BoundSurfTensorField& f = *s.field;
    const double ys[3] = {0.4, 0.85, 1.3};
    for (const double y : ys) {
        auto* e = paint(*s.mesh, straightStroke({0.8, y, 0}, {1.2, y, 0}, 5), 0.3, 1.0);
        f.regionElems.add(e);
        f.updateRegionElem(e);
    }
    BoundSurfTensorRegionElem* first = f.regionElems[0];
    BoundSurfTensorRegionElem* last = f.regionElems[2];
    const auto firstCoverage = first->coveredVertices.items;

    // With nothing selected, deleting removes nothing.
    gSelectedElement = nullptr;
    f.deleteCurrentRegionElem();
    EXPECT_EQ(f.regionElems.size(), 3u);
    // An element of no field's list is not this field's to delete.
    BoundSurfTensorRegionElem stranger;
    gSelectedElement = &stranger;
    f.deleteCurrentRegionElem();
    EXPECT_EQ(f.regionElems.size(), 3u);
    EXPECT_EQ(gSelectedElement, &stranger);

    gSelectedElement = first;
    // Deleting the first element fills its slot with the last one and renumbers it, so list order
    // is not kept.
    f.deleteCurrentRegionElem();
    EXPECT_EQ(gSelectedElement, nullptr);
    ASSERT_EQ(f.regionElems.size(), 2u);
    EXPECT_EQ(f.regionElems[0], last);
    EXPECT_EQ(last->index, 0);
    // The deleted element's vertices are no longer claimed by any element.
    for (const Vertex* v : firstCoverage)
        EXPECT_EQ(f.vertexRegionElem[v], nullptr);

    gSelectedElement = last;
    // reset clears the selection but keeps the elements.
    f.reset();
    EXPECT_EQ(gSelectedElement, nullptr);
    EXPECT_EQ(f.regionElems.size(), 2u);

    // A field that goes takes its elements with it, and the selection of one of them.
    gSelectedElement = last;
    // Destroying the field clears a selection that pointed at one of its elements.
    s.field.reset();
    EXPECT_EQ(gSelectedElement, nullptr);
}

// A stroke across the top face of the cube, off the lattice points, with decay, so the
// distances differ.
class RegionOnCube : public FieldOnCube {
protected:
    void SetUp() override
    {
        // An 8-division cube; the region elements are painted on its boundary surface, whose
        // vertices link to volume vertices.
        makeField(8);
        surface = mesh->boundarySurface;
        // Keeps the surface field's construction output off the console.
        ConsoleCapture quiet;
        surfaceField = std::make_unique<BoundSurfTensorField>(surface);
    }

    BoundSurfTensorRegionElem* addStroke(double turn)
    {
        // The samples sit off the lattice points, and the decay of 2.0 makes the covered distances
        // differ.
        auto* e = paint(*surface, straightStroke({-0.31, -0.07, 1}, {0.29, 0.13, 1}, 7), 0.8, 2.0);
        // turn is set before updateRegionElem, so the coverage is computed with it.
        e->turn = turn;
        surfaceField->regionElems.add(e);
        surfaceField->updateRegionElem(e);
        return e;
    }

    TriMesh* surface = nullptr;
    std::unique_ptr<BoundSurfTensorField> surfaceField;
};

// The paint tool writes the region elements while a stream trace runs (the scene of the
// ThreadSanitizer run): the write waits for the worker, which reads the tensors without a lock,
// and leaves the analysis of the painted tensors current.
TEST_F(RegionOnCube, PaintingDuringAStreamTraceWaitsForIt)
{
    const BoundSurfTensorRegionElem* e = addStroke(0.0);
    field->vertexTensors = QuonMath::Matrix33::diagonal(1, 0, -1);
    field->updateTensorInfos();
    HyperstreamlineTracer& tracer = *field->streamTracer;
    ConsoleCapture quiet;
    // Three rounds, each starting a trace and then applying the elements. After each apply the
    // tracer must have finished.
    for (int k = 0; k < 3; ++k) {
        ASSERT_TRUE(tracer.startTracing());
        applyRegionElements(*field, *field, *surfaceField);
        EXPECT_FALSE(tracer.busy);
    }
    ASSERT_FALSE(e->coveredVertices.empty());
    for (const Vertex* v : e->coveredVertices) {
        // Covered tensors come out with unit Frobenius norm, and vertexInfo holds exactly that
        // norm.
        EXPECT_NEAR(field->vertexTensors[v->link].frobeniusNorm(), 1.0, 1e-12);
        EXPECT_EQ(field->vertexInfo[v->link].norm, field->vertexTensors[v->link].frobeniusNorm());
    }
    for (const Tet* t : mesh->tets) {
        double largest = 0.0;
        for (const TetVert* v : t->vertices)
            largest = std::max(largest, field->vertexInfo[v].norm);
        // The per-tetrahedron maximum norm is recomputed from the painted tensors.
        EXPECT_EQ(field->tetMaxNorm[t], largest);
    }
}

TEST_F(RegionOnCube, ElementWritesTheStrokeFrameTensorWhateverTheDistance)
{
    for (TetVert* v : mesh->vertices)
        field->vertexTensors[v] = QuonMath::Matrix33::identity();
    const BoundSurfTensorRegionElem* e = addStroke(0.0);
    applyRegionElements(*field, *field, *surfaceField);
    std::vector<char> covered(surface->vertices.size(), 0);
    // The tensor expected at each covered vertex is r(ddᵀ − ppᵀ). Its Frobenius norm is √(r² + r²)
    // = 1 for r = 1/√2, and it sends the normal to zero.
    const double r = 1.0 / std::sqrt(2.0);
    float nearest = 1e30f, farthest = 0.0f;
    for (unsigned j = 0; j < e->coveredVertices.size(); ++j) {
        const Vertex* v = e->coveredVertices[j];
        covered[v->index] = 1;
        const QuonMath::Matrix33& T = field->vertexTensors[v->link];
        const Vector3& d = e->coveredDirections3D[j];
        const Vector3& p = e->coveredPerps3D[j];
        EXPECT_NEAR(d.length(), 1.0, 1e-12);
        expectNear(T * d, d * r, 1e-12);
        expectNear(T * p, p * -r, 1e-12);
        expectNear(T * v->normal, Vector3(), 1e-12);
        EXPECT_EQ(field->constrainedFlags[v->link], 1);
        nearest = std::min(nearest, e->coveredDistances[j]);
        farthest = std::max(farthest, e->coveredDistances[j]);
    }
    // The distances differ, yet every covered tensor is the same, so the distance does not scale
    // the written tensor.
    EXPECT_GT(farthest, nearest);
    for (const Vertex* v : surface->vertices) {
        if (covered[v->index])
            continue;
        // Applying also clears the identity at uncovered surface vertices and leaves them
        // unconstrained.
        EXPECT_EQ(field->vertexTensors[v->link].frobeniusNorm(), 0.0);
        EXPECT_EQ(field->constrainedFlags[v->link], 0);
    }
}

// The same stroke twice: with the same turn the normalised sum is one element's tensor; with
// opposite tensors (half a turn) the sum vanishes and stays zero.
TEST_F(RegionOnCube, TwoElementsOnTheSameVerticesGiveTheNormalisedSumAndTheLaterOneNamesThem)
{
    const BoundSurfTensorRegionElem* single = addStroke(0.0);
    applyRegionElements(*field, *field, *surfaceField);
    std::vector<QuonMath::Matrix33> alone;
    for (const Vertex* v : single->coveredVertices)
        alone.push_back(field->vertexTensors[v->link]);
    for (const double turn : {0.0, 0.5}) {
        if (surfaceField->regionElems.size() > 1)
            delete surfaceField->regionElems.removeAt(1);
        const BoundSurfTensorRegionElem* later = addStroke(turn);
        applyRegionElements(*field, *field, *surfaceField);
        // The same stroke covers the same vertices in the same order, so index j lines up with the
        // tensors in alone.
        ASSERT_EQ(later->coveredVertices.size(), alone.size());
        for (unsigned j = 0; j < later->coveredVertices.size(); ++j) {
            const Vertex* v = later->coveredVertices[j];
            // The later element is the one named on the shared vertices.
            EXPECT_EQ(surfaceField->vertexRegionElem[v], later);
            const QuonMath::Matrix33& T = field->vertexTensors[v->link];
            if (turn == 0.0) {
                EXPECT_NEAR((T - alone[j]).frobeniusNorm(), 0.0, 1e-12);
            } else {
                // Half a turn gives the opposite tensor, so the sum is zero, and normalising it
                // leaves it zero.
                EXPECT_LT(T.frobeniusNorm(), 1e-13);
            }
        }
    }
}
