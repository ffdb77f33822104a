/*
 * Exercises a surface tensor field on triangle meshes. Each vertex value is a 2D vector whose
 * angle is twice the angle of the line it stands for. The tests cover the per-corner angle frames,
 * how a value sets directions and carried corner values, normalizing and rotating, evaluation
 * inside triangles, applying elements and solving, smoothing, curvature, reset, and taking values
 * from a 3D tensor field. Each test writes through the field's setters or attributes and then
 * reads back per-vertex and per-corner attributes.
 */
#include "Fields/BoundSurfTensorField.h"
#include "Fields/FieldFixtures.h"
#include "Fields/SurfaceFieldFixtures.h"
#include "math/Constants.h"
#include "support/ConsoleCapture.h"

#include <gtest/gtest.h>
#include "support/ThreadCount.h"

#include <cmath>
#include <vector>

using QuonMath::Vector2;
using QuonMath::Vector3;
using surface_field_fixtures::flatLineValue;
using surface_field_fixtures::flatPatch;
using surface_field_fixtures::setFlatLines;
using surface_field_fixtures::SurfaceField;
using surface_field_fixtures::triangleNear;

namespace {

using QuonMath::pi;

// Complex product of a and b taken as x + iy, so multiplying by (cos s, sin s) turns a value by s;
// for example, (0, 2) times (cos s, sin s) is (−2 sin s, 2 cos s).
Vector2 times(const Vector2& a, const Vector2& b)
{
    return {a.x * b.x - a.y * b.y, a.x * b.y + a.y * b.x};
}

// Compares each component; with tolerance 0.0 the check demands exact equality.
void expectNear(const Vector2& actual, const Vector2& expected, double tolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
}

} // namespace

TEST(BoundSurfTensorField, InteriorWedgesFillTheFullTurnAndOffsetsAgreeAlongSharedEdges)
{
    SurfaceField s(trimesh_fixtures::makeIcosphere(2));
    const BoundSurfTensorField& f = *s.field;
    for (const Vertex* v : s.mesh->vertices) {
        double scaled = 0.0;
        for (const Corner* c : v->corners)
            scaled += f.cornerScaledAngle[c];
        // The scaled corner angles around every vertex of the closed sphere add up to exactly one
        // full turn.
        EXPECT_NEAR(scaled, 2.0 * pi, 1e-12);
        // The scale is the vertex's raw angle sum divided by 2π; for example, a sum of 1.9π gives
        // a scale of 0.95.
        EXPECT_NEAR(f.vertexAngleScale[v] * 2.0 * pi, f.vertexAngleSum[v], 1e-12);
    }
    // A direction along a wedge's last edge is the next wedge's first edge: the vertex value seen
    // from either triangle along it must be the same line, which is what the midpoint check tests.
    ConsoleCapture console;
    for (Vertex* v : s.mesh->vertices)
        s.field->setVertexValue(v, std::cos(v->index), std::sin(v->index));
    s.field->findSingularities();
    EXPECT_FALSE(console.contains("ERROR in midpoint calc"));
}

// The field is built inside a lambda so the scoped thread count holds only while the frames are
// computed.
TEST(BoundSurfTensorField, CornerFramesDoNotDependOnThreadCount)
{
    SurfaceField s(trimesh_fixtures::makeIcosphere(5));
    auto frames = [&s](int threads) {
        const BoundSurfTensorField f = [&] {
            const ThreadCount count(threads);
            return BoundSurfTensorField(s.mesh.get());
        }();
        std::vector<double> out;
        for (const Corner* c : s.mesh->corners)
            out.insert(out.end(), {f.cornerPolarStart[c], f.cornerPolarEnd[c], f.cornerStartOffset[c],
                                   f.cornerEndOffset[c], f.cornerNextEdgeAngle[c], f.vertexAngleScale[c->vertex]});
        return out;
    };
    // Guards that the mesh is large enough for the one-thread and four-thread builds to be a real
    // comparison.
    ASSERT_GE(s.mesh->vertices.size(), 10000u);
    // Exact equality of the doubles, not closeness: the frames must not depend on how the work is
    // split.
    EXPECT_EQ(frames(4), frames(1));
}

TEST(BoundSurfTensorField, TinyValueKeepsItsValueButHasNoDirectionOrCornerData)
{
    SurfaceField s = flatPatch(3, 1.0);
    BoundSurfTensorField& f = *s.field;
    Vertex* v = s.mesh->vertices[5];
    // A large value first fills the direction and corner data, so the tiny value that follows has
    // something to clear.
    f.setVertexValue(v, 2.0, 1.0);
    f.setVertexValue(v, 1e-14, 0.0);
    // The 1e-14 value is stored as given even though it is too small to carry a direction.
    expectNear(f.vertexValue[v], {1e-14, 0.0}, 0.0);
    expectNear(f.vertexDirection[v], {0, 0}, 0.0);
    expectNear(f.vertexPerpDirection[v], {0, 0}, 0.0);
    for (const Corner* c : v->corners) {
        expectNear(f.cornerStartValue[c], {0, 0}, 0.0);
        expectNear(f.cornerEndValue[c], {0, 0}, 0.0);
        EXPECT_EQ(f.cornerStartAngle[c], 0.0);
        EXPECT_EQ(f.cornerEndAngle[c], 0.0);
    }
}

TEST(BoundSurfTensorField, DirectionsWrittenDirectlyLeaveTheValueAlone)
{
    SurfaceField s = flatPatch(2, 1.0);
    BoundSurfTensorField& f = *s.field;
    Vertex* v = s.mesh->vertices[1];
    f.setVertexValue(v, 0.5, 0.5);
    // The direction is written as given; the near-zero perpendicular of 1e-14 is stored as zero.
    setBoundSurfVertexDirections(v, {0.0, 2.0}, &f, {1e-14, 0.0});
    expectNear(f.vertexDirection[v], {0.0, 2.0}, 0.0);
    expectNear(f.vertexPerpDirection[v], {0.0, 0.0}, 0.0);
    expectNear(f.vertexValue[v], {0.5, 0.5}, 0.0);
    // Writing the value recomputes the direction from it: (0, −1) has angle 3π/2 in [0, 2π), and
    // half of that is 3π/4.
    setBoundSurfVertexValue(&f, 0.0, -1.0, v);
    expectNear(f.vertexValue[v], {0.0, -1.0}, 0.0);
    expectNear(f.vertexDirection[v], {std::cos(0.75 * pi), std::sin(0.75 * pi)}, 1e-15);
}

TEST(BoundSurfTensorField, ValueGivesHalfAngleDirectionAndCarriedCornerValues)
{
    SurfaceField s = flatPatch(3, 1.0);
    BoundSurfTensorField& f = *s.field;
    Vertex* v = s.mesh->vertices[5];
    // The value (0, 2) has angle π/2 and length 2, so the line lies at π/4 and the direction is
    // scaled by 2; the perpendicular is a unit vector at 3π/4.
    f.setVertexValue(v, 0.0, 2.0);
    expectNear(f.vertexDirection[v], Vector2(std::cos(pi / 4), std::sin(pi / 4)) * 2.0, 1e-15);
    expectNear(f.vertexPerpDirection[v], {std::cos(3 * pi / 4), std::sin(3 * pi / 4)}, 1e-15);
    for (const Corner* c : v->corners) {
        // A line angle doubles in the value, so the corner start value is the vertex value turned
        // by twice the corner's start offset.
        const double start = 2.0 * f.cornerStartOffset[c];
        expectNear(f.cornerStartValue[c], times({0.0, 2.0}, {std::cos(start), std::sin(start)}), 1e-15);
        // The start angle is the value's own angle, π/2, plus that doubled offset, compared modulo
        // 2π.
        EXPECT_NEAR(std::remainder(f.cornerStartAngle[c] - start - pi / 2, 2 * pi), 0.0, 1e-14);
    }
}

TEST(BoundSurfTensorField, NormalizeMakesUnitValuesAndKeepsZeros)
{
    SurfaceField s = flatPatch(2, 1.0);
    BoundSurfTensorField& f = *s.field;
    Vertex* a = s.mesh->vertices[0];
    Vertex* zero = s.mesh->vertices[1];
    // The value (3, 4) has length 5, so it becomes (0.6, 0.8); the vertex left at zero stays zero
    // rather than being divided by its length.
    f.setVertexValue(a, 3.0, 4.0);
    ConsoleCapture console;
    f.normalize();
    expectNear(f.vertexValue[a], {0.6, 0.8}, 1e-15);
    expectNear(f.vertexValue[zero], {0.0, 0.0}, 0.0);
    EXPECT_TRUE(console.contains("2D Field normalized."));
}

TEST(BoundSurfTensorField, RotateQuarterTurnsTheValueAndAnEighthOfTheLine)
{
    SurfaceField s = flatPatch(2, 1.0);
    BoundSurfTensorField& f = *s.field;
    for (Vertex* v : s.mesh->vertices)
        f.setVertexValue(v, 1.0, 0.0);
    // A quarter turn moves the value (1, 0) to (0, 1); its line turns half as far, to π/4.
    f.rotateVertices(pi / 2, s.mesh->vertices);
    for (const Vertex* v : s.mesh->vertices) {
        expectNear(f.vertexValue[v], {0.0, 1.0}, 1e-15);
        expectNear(f.vertexDirection[v], {std::cos(pi / 4), std::sin(pi / 4)}, 1e-15);
    }
}

TEST(BoundSurfTensorField, EvaluateAtEdgeMidpointAveragesTheEndValuesCarriedAlongTheEdge)
{
    SurfaceField s(trimesh_fixtures::makeIcosphere(1));
    BoundSurfTensorField& f = *s.field;
    for (Vertex* v : s.mesh->vertices)
        f.setVertexValue(v, 1.0 + 0.1 * v->index, 0.3 * std::sin(v->index));
    const Triangle* t = s.mesh->triangles[7];
    for (int i = 0; i < 3; ++i) {
        // Corners i+1 and i+2 are the two ends of the edge opposite corner i.
        const Corner* a = t->corners[(i + 1) % 3];
        const Corner* b = t->corners[(i + 2) % 3];
        const Vector2 mid = (a->localPos + b->localPos) * 0.5;
        // Each end's value is read along the edge, pointing toward the other end.
        const Vector2 fromA = f.vertexValueAlong(a, (b->localPos - a->localPos).angle());
        const Vector2 fromB = f.vertexValueAlong(b, (a->localPos - b->localPos).angle());
        expectNear(f.evaluate(t, mid), (fromA + fromB) * 0.5, 1e-14);
    }
}

// The centre interpolates the three midpoint values; a corner's sub-triangle starts from the
// vertex value seen along the direction to the point.
TEST(BoundSurfTensorField, EvaluateInterpolatesInTheSubTriangleThatHoldsThePoint)
{
    SurfaceField s(trimesh_fixtures::makeIcosphere(1));
    BoundSurfTensorField& f = *s.field;
    for (Vertex* v : s.mesh->vertices)
        f.setVertexValue(v, std::cos(2.0 * v->index), std::sin(2.0 * v->index));
    const Triangle* t = s.mesh->triangles[3];
    Vector2 midValue[3];
    for (int i = 0; i < 3; ++i) {
        const Corner* a = t->corners[(i + 1) % 3];
        const Corner* b = t->corners[(i + 2) % 3];
        // The value at each edge midpoint, already checked above to be the average of the two end
        // values.
        midValue[i] = (f.evaluate(t, (a->localPos + b->localPos) * 0.5));
    }
    // At the centroid, evaluate gives the plain mean of the three midpoint values.
    expectNear(f.evaluate(t, t->localCentroid), (midValue[0] + midValue[1] + midValue[2]) * (1.0 / 3.0), 1e-14);
    for (const Corner* c : t->corners) {
        // Just inside the corner, along its bisector: close to the vertex value seen that way.
        const Vector2 toCentroid = t->localCentroid - c->localPos;
        // A point 1e-6 of the way toward the centroid lies in the corner's own sub-triangle.
        const Vector2 near = c->localPos + toCentroid * 1e-6;
        expectNear(f.evaluate(t, near), f.vertexValueAlong(c, toCentroid.angle()), 1e-5);
    }
}

TEST(BoundSurfTensorField, ApplyWithoutElementsZeroesValuesWithoutSolving)
{
    SurfaceField s = flatPatch(4, 1.0);
    BoundSurfTensorField& f = *s.field;
    // Non-zero lines and a marked mean show what applyElements clears and what it keeps.
    setFlatLines(f, 0.3);
    f.vertexMean[s.mesh->vertices[2]] = 5.0;
    ConsoleCapture console;
    // With no elements there is nothing to solve for: values and constraints are zeroed and the
    // means are left as they were.
    f.applyElements();
    for (const Vertex* v : s.mesh->vertices) {
        expectNear(f.vertexValue[v], {0, 0}, 0.0);
        EXPECT_EQ(f.vertexConstrained[v], 0);
    }
    EXPECT_EQ(f.vertexMean[s.mesh->vertices[2]], 5.0);
    EXPECT_FALSE(console.contains("Solve..."));
    EXPECT_TRUE(f.singularities.empty());
}

TEST(BoundSurfTensorField, RegularElementFixesUnitValuesThatTheSolveKeeps)
{
    SurfaceField s = flatPatch(6, 1.0);
    BoundSurfTensorField& f = *s.field;
    Triangle* t = triangleNear(*s.mesh, 3.0, 2.5);
    // A regular element at the triangle's centroid constrains the vertices of that triangle.
    f.elements.add(new TensorElem2D(t, TensorElem2D::regular, t->localCentroid.x, t->localCentroid.y, 0.1));
    ConsoleCapture console;
    f.applyElements();
    EXPECT_TRUE(console.contains("Solve..."));
    // The element's line, along the triangle's u axis, at every vertex of its triangle.
    const double worldAngle = std::atan2(t->axisU.y, t->axisU.x);
    for (const Corner* c : t->corners) {
        EXPECT_EQ(f.vertexConstrained[c->vertex], 1);
        EXPECT_NEAR(f.vertexValue[c->vertex].length(), 1.0, 1e-12);
        expectNear(f.vertexValue[c->vertex], flatLineValue(f, c->vertex, worldAngle), 1e-12);
    }
    // A single direction spreads unchanged over the flat patch.
    for (const Vertex* v : s.mesh->vertices)
        expectNear(f.vertexValue[v], flatLineValue(f, v, worldAngle), 1e-4);
    EXPECT_TRUE(f.singularities.empty());
}

TEST(BoundSurfTensorField, SolveWithZeroConstraintsGivesZeroFromAnyStart)
{
    SurfaceField s = flatPatch(4, 1.0);
    BoundSurfTensorField& f = *s.field;
    // Every vertex starts with lines and a mean of 2; the one constrained vertex is zero in both,
    // so the solve must bring every vertex to exact zero.
    setFlatLines(f, 1.0);
    for (Vertex* v : s.mesh->vertices)
        f.vertexMean[v] = 2.0;
    const Vertex* fixed = s.mesh->vertices[7];
    f.setVertexValue(s.mesh->vertices[7], 0.0, 0.0);
    f.vertexMean[fixed] = 0.0;
    f.vertexConstrained[fixed] = 1;
    ConsoleCapture console;
    f.solve();
    for (const Vertex* v : s.mesh->vertices) {
        expectNear(f.vertexValue[v], {0, 0}, 0.0);
        EXPECT_EQ(f.vertexMean[v], 0.0);
    }
}

TEST(BoundSurfTensorField, SmoothLeavesAConstantFieldInAlignedFramesUnchanged)
{
    SurfaceField s = flatPatch(5, 1.0);
    BoundSurfTensorField& f = *s.field;
    for (Vertex* v : s.mesh->vertices) {
        // Every tangent frame is aligned with world x, so the same value means the same line at
        // every vertex.
        v->tangentU = {1, 0, 0};
        v->tangentV = Vector3::cross(v->normal, v->tangentU);
        f.setVertexValue(v, 0.6, -0.8);
        f.vertexMean[v] = 1.5;
    }
    // The check is repeated for light, unit and heavy weights, each over 3 passes.
    for (const double weight : {0.1, 1.0, 20.0}) {
        f.smooth(weight, 3);
        for (const Vertex* v : s.mesh->vertices) {
            expectNear(f.vertexValue[v], {0.6, -0.8}, 1e-9);
            EXPECT_NEAR(f.vertexMean[v], 1.5, 1e-9);
        }
    }
}

TEST(BoundSurfTensorField, CurvatureOfASphereIsAllMeanAndNoDirection)
{
    SurfaceField s(trimesh_fixtures::makeIcosphere(2));
    BoundSurfTensorField& f = *s.field;
    f.setFromCurvature();
    for (const Vertex* v : s.mesh->vertices) {
        // The mean is the average of the principal curvatures; the value's length is half their
        // difference, which is near zero on a sphere.
        EXPECT_NEAR(f.vertexMean[v], (v->k1 + v->k2) / 2, 1e-15);
        EXPECT_NEAR(f.vertexValue[v].length(), (v->k1 - v->k2) / 2, 1e-15);
    }
}

TEST(BoundSurfTensorField, ClearElementsAndResetEmptyTheListsAndRestoreTheDefaults)
{
    SurfaceField s = flatPatch(6, 1.0);
    BoundSurfTensorField& f = *s.field;
    Triangle* t = triangleNear(*s.mesh, 3.0, 2.5);
    // A wedge element gives the solve a singularity, so reset has something to clear.
    f.elements.add(new TensorElem2D(t, TensorElem2D::wedge, t->localCentroid.x, t->localCentroid.y, 0.1));
    {
        ConsoleCapture quiet;
        f.applyElements();
    }
    ASSERT_FALSE(f.singularities.empty());
    // Non-default settings that reset must put back.
    f.symmetryOrder = 1;
    f.newElementType = TensorElem2D::trisector;
    f.activeHandle = 2;
    f.reset();
    EXPECT_TRUE(f.singularities.empty());
    EXPECT_TRUE(f.elements.empty());
    EXPECT_EQ(f.symmetryOrder, 2);
    EXPECT_EQ(f.newElementType, TensorElem2D::wedge);
    EXPECT_EQ(f.activeHandle, -1);
    // reset empties the lists but leaves the solved values in place.
    EXPECT_GT(f.vertexValue[t->vertices[0]].length(), 0.0);

    f.elements.add(new TensorElem2D(t, TensorElem2D::regular, t->localCentroid.x, t->localCentroid.y, 0.1));
    // A constraint flag set by hand must also be cleared by clearElements.
    f.vertexConstrained[t->vertices[0]] = 1;
    f.clearElements();
    EXPECT_TRUE(f.elements.empty());
    for (const Vertex* v : s.mesh->vertices) {
        expectNear(f.vertexValue[v], {0, 0}, 0.0);
        EXPECT_EQ(f.vertexMean[v], 0.0);
        EXPECT_EQ(f.vertexConstrained[v], 0);
    }
}

// The tensor diag(1, −1, 0) seen in each face of the cube: on z = ±1 a line along x of magnitude
// 1, on x = ±1 and y = ±1 half the gap of the in-plane eigenvalues (−1, 0 and 1, 0).
TEST_F(FieldOnCube, SurfaceFieldTakesTheInPlanePartOfTheVertexTensors)
{
    // Every tet vertex gets diag(1, −1, 0); the mean 3 set below marks whether a call wrote
    // anything.
    for (TetVert* v : mesh->vertices)
        field->vertexTensors[v] = QuonMath::Matrix33(1, 0, 0, 0, -1, 0, 0, 0, 0);
    TriMesh* surface = mesh->boundarySurface;
    BoundSurfTensorField f(surface);
    f.vertexMean[surface->vertices[0]] = 3.0;
    {
        // Tensors for another surface change nothing.
        ConsoleCapture console;
        // A tensor list one longer than the surface's vertex count prints one line and leaves the
        // field untouched.
        f.setFromTensorField3D(std::vector<QuonMath::Matrix33>(surface->vertices.size() + 1));
        EXPECT_EQ(console.lines().size(), 1u);
        EXPECT_EQ(f.vertexMean[surface->vertices[0]], 3.0);
    }
    f.setFromTensorField3D(field->boundaryVertexTensors());
    int checked = 0;
    for (const Vertex* v : surface->vertices) {
        EXPECT_EQ(f.vertexMean[v], 0.0);
        // Vertices inside a face, where the normal is the face's.
        const Vector3& n = v->normal;
        // Only vertices whose normal lies along an axis are checked, since their in-plane part is
        // that face's.
        const double along = std::max({std::fabs(n.x), std::fabs(n.y), std::fabs(n.z)});
        if (along < 1.0 - 1e-12)
            continue;
        ++checked;
        const bool onZ = std::fabs(n.z) > 0.5;
        // On z faces the in-plane part is diag(1, −1), half gap (1 − (−1))/2 = 1; on x faces the
        // eigenvalues are −1 and 0, and on y faces 1 and 0, each giving 0.5.
        EXPECT_NEAR(f.vertexValue[v].length(), onZ ? 1.0 : 0.5, 1e-12) << v->index;
        if (onZ) {
            const Vector2& d = f.vertexDirection[v];
            const Vector3 line = v->tangentToWorld(d.x, d.y);
            // On z faces the line, taken back to world coordinates, runs along x, the axis of the
            // eigenvalue 1.
            EXPECT_NEAR(std::fabs(line.x), 1.0, 1e-12) << v->index;
        }
    }
    EXPECT_GT(checked, 0);
}
