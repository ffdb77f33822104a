/*
 * Checks the mesh element types one at a time: a triangle's plane and its 2D local frame, vertex
 * copies, edges, how sharedEdge reorders a triangle against a neighbour, and the barycentric test
 * of TriangleFrame. The frame case builds a one-triangle mesh, then calls computePlane before
 * computeGeometry.
 */
#include "ShapeObjects/TriMesh.h"
#include "ShapeObjects/TriangleFrame.h"
#include "TriMeshFixtures.h"
#include "support/ConsoleCapture.h"

#include <gtest/gtest.h>

#include <cmath>

using QuonMath::Vector2;
using QuonMath::Vector3;
using namespace trimesh_fixtures;

TEST(TriMeshElements, PlaneNormalFollowsTheDocumentedCrossProduct)
{
    Vertex a(0, 0, 0), b(1, 0, 0), c(0, 1, 0);
    Triangle t(&a, &b, &c);
    // Here (b−a)×(c−a) is (0,0,1); the return value is half its length, the area 0.5, while the
    // stored normal is its negation.
    EXPECT_DOUBLE_EQ(t.computePlane(), 0.5);
    EXPECT_EQ(t.normal, Vector3(0, 0, -1));
}

TEST(TriMeshElements, FrameRunsClockwiseWithOutwardEdgePerpendiculars)
{
    auto mesh = makeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}, false, false);
    mesh->build(false);
    Triangle* t = mesh->triangles[0];
    t->computePlane();
    t->computeGeometry();
    // Corner 0 sits at the local origin and corner 1 on the local x axis; corner 2 landing at (0,
    // −1) is what makes the frame run clockwise.
    EXPECT_EQ(t->corners[0]->localPos.x, 0.0);
    EXPECT_EQ(t->corners[0]->localPos.y, 0.0);
    EXPECT_NEAR(t->corners[1]->localPos.x, t->localV1x, 1e-15);
    EXPECT_NEAR(t->corners[1]->localPos.y, 0.0, 1e-15);
    EXPECT_NEAR(t->localV2x, 0.0, 1e-15);
    EXPECT_NEAR(t->localV2y, -1.0, 1e-15);
    const double r = 1.0 / std::sqrt(2.0);
    // edgePerps[0] is the unit perpendicular of the side from corner 1 (1, 0) to corner 2 (0, −1);
    // (r, −r) is the one facing away from corner 0.
    EXPECT_NEAR(t->edgePerps[0].x, r, 1e-15);
    EXPECT_NEAR(t->edgePerps[0].y, -r, 1e-15);
    EXPECT_NEAR(t->corners[0]->edgePerp.x, r, 1e-15);
    // Each perpendicular points away from the corner opposite its edge.
    for (int i = 0; i < 3; ++i) {
        // For i = 0, corner 0 minus corner 1 is (−1, 0), whose dot with (r, −r) is −r.
        const Vector2 toCorner = t->corners[i]->localPos - t->corners[(i + 1) % 3]->localPos;
        EXPECT_LT(toCorner.x * t->edgePerps[i].x + toCorner.y * t->edgePerps[i].y, 0.0);
    }
    // localToWorld inverts the frame, taking corner 2's local coordinates back to world (0, 1, 0).
    const Vector3 p = t->localToWorld(t->localV2x, t->localV2y);
    EXPECT_NEAR((p - Vector3(0, 1, 0)).length(), 0.0, 1e-15);
}

TEST(TriMeshElements, VertexCopyTakesOnlyThePosition)
{
    auto mesh = makeTetrahedron(true);
    mesh->build(false);
    // The source comes from a built tetrahedron, so it has triangles, neighbours and a normal that
    // the copy does not carry.
    const Vertex copy(*mesh->vertices[0]);
    EXPECT_EQ(copy.position, mesh->vertices[0]->position);
    EXPECT_TRUE(copy.triangles.empty());
    EXPECT_TRUE(copy.neighbors.empty());
    EXPECT_EQ(copy.normal, Vector3());
}

TEST(TriMeshElements, EdgeIsBlackWithItsCreationLength)
{
    Vertex a(0, 0, 0), b(3, 4, 0);
    const Edge e(&a, &b);
    EXPECT_DOUBLE_EQ(e.length, 5.0);
    EXPECT_EQ(e.color()[0], 0.0);
    EXPECT_EQ(e.color()[3], 1.0);
}

TEST(TriMeshElements, SharedEdgeFlipsOnlyWhenBothRunTheSameWay)
{
    Vertex a(0, 0, 0), b(1, 0, 0), c(0, 1, 0), d(1, 1, 0), far(5, 5, 5);
    const Triangle reference(&a, &b, &c);
    // Side b, c runs b→c in the reference, so a triangle running it c→b keeps its order.
    Triangle same(&b, &d, &c); // runs c→b, the opposite way: consistent
    same.sharedEdge(reference);
    EXPECT_EQ(same.vertices[0], &b);
    Triangle clash(&c, &d, &b); // runs b→c like the reference: flipped
    clash.sharedEdge(reference);
    EXPECT_EQ(clash.vertices[0], &b);
    EXPECT_EQ(clash.vertices[2], &c);

    // A triangle sharing one vertex (cornerOnly) or none (apart) prints one message per call and
    // keeps its order.
    ConsoleCapture console;
    Triangle cornerOnly(&a, &d, &far);
    cornerOnly.sharedEdge(reference);
    Triangle apart(&d, &far, &far);
    apart.sharedEdge(reference);
    EXPECT_EQ(console.lines(), std::vector<std::string>(2, "triangles are not sharing one edge"));
    EXPECT_EQ(cornerOnly.vertices[0], &a);
}

class TriangleFrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        frame.p0 = {0, 0, 0};
        frame.p1 = {2, 0, 0};
        frame.p2 = {0, 2, 0};
        // precompute fills the centroid and normal used below, so it runs after the corners are
        // set and before any barycentric call.
        frame.precompute();
    }
    TriangleFrame frame;
};

TEST_F(TriangleFrameTest, CentroidHasEqualWeights)
{
    double l0 = 0, l1 = 0, l2 = 0;
    EXPECT_TRUE(frame.barycentric(frame.centroid, l0, l1, l2));
    EXPECT_NEAR(l0, 1.0 / 3.0, 1e-14);
    EXPECT_NEAR(l1, 1.0 / 3.0, 1e-14);
    EXPECT_NEAR(l2, 1.0 / 3.0, 1e-14);
}

TEST_F(TriangleFrameTest, PointsOffThePlaneOnEitherSideAreOutside)
{
    // A point behind the plane used to pass the plane test, because it was signed.
    for (const double offset : {1.0, -1.0, 1e-9, -1e-9}) {
        // The sentinel −7 shows whether the call wrote any weight.
        double l0 = -7, l1 = -7, l2 = -7;
        EXPECT_FALSE(frame.barycentric(frame.centroid + frame.normal * offset, l0, l1, l2)) << offset;
        EXPECT_EQ(l0, -7.0) << "nothing is written for a point off the plane";
    }
}

TEST_F(TriangleFrameTest, VerticesAndEdgesCountAsInsideAndPointsBeyondDoNot)
{
    struct Case {
        Vector3 point;
        bool inside;
    };
    const Case cases[] = {{{0, 0, 0}, true}, {{2, 0, 0}, true}, {{0, 2, 0}, true},    {{1, 1, 0}, true},
                          {{1, 0, 0}, true}, {{1.5, 1, 0}, false}, {{-0.1, 1, 0}, false}};
    for (const Case& c : cases) {
        double l0, l1, l2;
        EXPECT_EQ(frame.barycentric(c.point, l0, l1, l2), c.inside) << c.point;
        // Weights are also written for outside points in the plane: (1.5, 1) gives l0 = −0.25, l1
        // = 0.75, l2 = 0.5, which still rebuild the point.
        const Vector3 back = frame.p0 * l0 + frame.p1 * l1 + frame.p2 * l2;
        EXPECT_NEAR((back - c.point).length(), 0.0, 1e-14) << c.point;
    }
}
