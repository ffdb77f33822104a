#pragma once
// A triangle of a TriMesh with its planar frame. The mesh owns it; the triangle owns only its
// lists and never touches its vertices' lists (TriMesh::build links them).

#include "ShapeObjects/GPElement.h"
#include "math/InlineGPVector.h"
#include "math/Vector2.h"
#include "math/Vector3.h"

#include <vector>

class Vertex;
class Edge;
class Corner;
class TetFace;

class Triangle : public GPElement {
public:
    explicit Triangle(Vertex* const v[3]) : Triangle(v[0], v[1], v[2]) {}
    Triangle(Vertex* a, Vertex* b, Vertex* c);
    Triangle(const Triangle&) = delete;
    Triangle& operator=(const Triangle&) = delete;

    QuonMath::Vector3 normal;
    double area = 0.0;
    QuonMath::Vector3 centroid;
    QuonMath::Vector2 localCentroid;
    // The frame: origin at V0, axisU along V0→V1, axisV = normal × axisU.
    QuonMath::Vector3 origin;
    QuonMath::Vector3 axisU;
    QuonMath::Vector3 axisV;
    // V1 lies at (localV1x, 0), V2 at (localV2x, localV2y).
    double localV1x = 0.0;
    double localV2x = 0.0;
    double localV2y = 0.0;
    // Outward unit perpendiculars of the edges opposite V0, V1, V2, in frame coordinates.
    QuonMath::Vector2 edgePerps[3];
    // Owner values copied into Corner::value when the corners are built.
    QuonMath::Vector2 cornerValues[3];
    // The lists hold three items in place. V0V1, V1V2, V2V0.
    QuonMath::InlineGPVector<Edge, 3> edges;
    // At V0, V1, V2.
    QuonMath::InlineGPVector<Corner, 3> corners;
    QuonMath::InlineGPVector<Vertex, 3> vertices;
    // On the boundary surface of a TetMesh, the tetrahedral face this triangle was made from.
    TetFace* link = nullptr;

    // normal = normalise((V2 − V0) × (V1 − V0)); stores and returns the area.
    double computePlane();
    // The same for corners at p0, p1, p2: the normal into `normal`, the area returned.
    static double plane(const QuonMath::Vector3& p0, const QuonMath::Vector3& p1, const QuonMath::Vector3& p2,
                        QuonMath::Vector3& normal);
    // The frame, corner positions and edge perpendiculars from the stored normal; needs the corners.
    void computeGeometry();
    QuonMath::Vector3 localToWorld(double a, double b) const { return origin + axisU * a + axisV * b; }
    // Reverses the vertex order, keeping the edges in vertex order; normal and corners stay.
    void flip();
    // Triangles sharing an edge with this one; needs the vertices' triangle lists.
    std::vector<Triangle*> edgeNeighbors() const;
    // The same into a list the caller keeps for the next call.
    void edgeNeighbors(std::vector<Triangle*>& result) const;
    // The same without the console line for more than three, so threads may call it side by side.
    void findEdgeNeighbors(std::vector<Triangle*>& result) const;
    // The console line edgeNeighbors prints for a list of more than three.
    void reportEdgeNeighbors(const std::vector<Triangle*>& result) const;
    // Flips this triangle when the edge it shares with other runs the same way in both.
    void sharedEdge(const Triangle& other);
    // How that edge runs here against other: the first half of sharedEdge, which reads only the
    // two triangles' vertex orders.
    enum class SharedEdgeRun { opposite, sameWay, none };
    SharedEdgeRun sharedEdgeRun(const Triangle& other) const;
    // The second half: flips on sameWay, prints the console line on none.
    void followSharedEdge(SharedEdgeRun run);
    bool hasVertex(const Vertex* v) const;
};
