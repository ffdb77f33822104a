/*
 * Builds and queries one triangle: its plane and area from the vertex positions, a 2D frame with
 * origin at V0 that holds the corner positions and edge perpendiculars, and its edge neighbours
 * found through the vertices' triangle lists. computePlane must run before computeGeometry, which
 * reads the stored normal and writes into the corners. sharedEdgeRun and followSharedEdge let a
 * caller make two neighbours' vertex orders agree, flipping this triangle when the shared edge
 * runs the same way in both.
 */
#include "ShapeObjects/Triangle.h"

#include "ShapeObjects/Corner.h"
#include "ShapeObjects/Vertex.h"
#include "gui/console/ConsoleLog.h"
#include "math/Constants.h"

#include <algorithm>

using QuonMath::Vector2;
using QuonMath::Vector3;

namespace {

using QuonMath::oneThird;

// A quarter turn counter-clockwise.
Vector2 quarterTurn(const Vector2& v)
{
    return v.perp();
}

} // namespace

Triangle::Triangle(Vertex* a, Vertex* b, Vertex* c) : vertices{a, b, c}
{
}

double Triangle::computePlane()
{
    area = plane(vertices[0]->position, vertices[1]->position, vertices[2]->position, normal);
    return area;
}

double Triangle::plane(const Vector3& p0, const Vector3& p1, const Vector3& p2, Vector3& normal)
{
    // The operand order fixes the normal's side: for p0=(0,0,0), p1=(1,0,0), p2=(0,1,0) the cross
    // is (0,0,−1), so the normal is (0,0,−1) and the area is 0.5.
    const Vector3 cross = Vector3::cross(p2 - p0, p1 - p0);
    normal = cross.normalized();
    return 0.5 * cross.length();
}

void Triangle::computeGeometry()
{
    const Vector3& p0 = vertices[0]->position;
    const Vector3& p1 = vertices[1]->position;
    const Vector3& p2 = vertices[2]->position;
    centroid = (p0 + p1 + p2) * oneThird;
    origin = p0;
    axisU = (p1 - p0).normalized();
    // Built from the stored normal rather than from p2, so computePlane must have run first; in
    // the example above axisV = (0,−1,0) and V2 lands at (0,−1).
    axisV = Vector3::cross(normal, p1 - p0).normalized();
    localV1x = Vector3::dot(axisU, p1 - origin);
    localV2x = Vector3::dot(axisU, p2 - origin);
    localV2y = Vector3::dot(axisV, p2 - origin);
    Vector2 sum;
    for (int i = 0; i < 3; ++i) {
        const Vector3 d = vertices[i]->position - origin;
        corners[i]->localPos = {Vector3::dot(axisU, d), Vector3::dot(axisV, d)};
        sum = sum + corners[i]->localPos;
    }
    localCentroid = sum * oneThird;
    for (int i = 0; i < 3; ++i) {
        // Edge i runs from corner i+1 to corner i+2, the edge opposite corner i.
        Vector2 perp = quarterTurn(corners[(i + 2) % 3]->localPos - corners[(i + 1) % 3]->localPos);
        perp.normalize();
        edgePerps[i] = perp;
        corners[i]->edgePerp = perp;
    }
}

void Triangle::flip()
{
    std::swap(vertices[0], vertices[2]);
    // Keep the edges in the order V0V1, V1V2, V2V0 once they exist, or the corner table built
    // on them would pair corners with edges that are not opposite them.
    if (edges.size() == 3)
        std::swap(edges[0], edges[1]);
}

bool Triangle::hasVertex(const Vertex* v) const
{
    return std::find(vertices.begin(), vertices.end(), v) != vertices.end();
}

std::vector<Triangle*> Triangle::edgeNeighbors() const
{
    std::vector<Triangle*> result;
    edgeNeighbors(result);
    return result;
}

void Triangle::edgeNeighbors(std::vector<Triangle*>& result) const
{
    findEdgeNeighbors(result);
    reportEdgeNeighbors(result);
}

void Triangle::findEdgeNeighbors(std::vector<Triangle*>& result) const
{
    result.clear();
    for (int i = 0; i < 3; ++i) {
        // Edge i runs from vertices[i] to vertices[i+1]; any other triangle of vertices[i] that
        // also holds the next vertex shares it, and the find keeps a triangle that touches two
        // edges from being listed twice.
        const Vertex* next = vertices[(i + 1) % 3];
        for (Triangle* t : vertices[i]->triangles) {
            if (t != this && t->hasVertex(next) && std::find(result.begin(), result.end(), t) == result.end())
                result.push_back(t);
        }
    }
}

void Triangle::reportEdgeNeighbors(const std::vector<Triangle*>& result) const
{
    // A manifold triangle has at most three edge neighbours.
    if (result.size() >= 4)
        consolePrintLine("Triangle %d has %d edge adjacent tris", index, static_cast<int>(result.size()));
}

Triangle::SharedEdgeRun Triangle::sharedEdgeRun(const Triangle& other) const
{
    int first = -1;
    // Picks a, the first of other's vertices that this triangle also has; b is then other's next
    // vertex, or else its previous one, so a→b runs either forward or backward in other.
    for (int i = 0; i < 3 && first < 0; ++i) {
        if (hasVertex(other.vertices[i]))
            first = i;
    }
    const Vertex* a = first >= 0 ? other.vertices[first] : nullptr;
    const Vertex* b = nullptr;
    bool forwardInOther = true;
    if (a && hasVertex(other.vertices[(first + 1) % 3])) {
        b = other.vertices[(first + 1) % 3];
    } else if (a && hasVertex(other.vertices[(first + 2) % 3])) {
        b = other.vertices[(first + 2) % 3];
        forwardInOther = false;
    }
    if (!b)
        return SharedEdgeRun::none;
    const int j = static_cast<int>(std::find(vertices.begin(), vertices.end(), a) - vertices.begin());
    const bool forwardHere = vertices[(j + 1) % 3] == b;
    // Consistently oriented neighbours traverse a shared edge in opposite directions. Example:
    // this is (A,B,C) and other is (B,A,D), so a=B and b=A runs forward in other; here B is
    // followed by C, not A, so the run is opposite and no flip happens.
    return forwardHere == forwardInOther ? SharedEdgeRun::sameWay : SharedEdgeRun::opposite;
}

void Triangle::sharedEdge(const Triangle& other)
{
    followSharedEdge(sharedEdgeRun(other));
}

void Triangle::followSharedEdge(SharedEdgeRun run)
{
    if (run == SharedEdgeRun::none)
        consolePrintLine("triangles are not sharing one edge");
    else if (run == SharedEdgeRun::sameWay)
        flip();
}
