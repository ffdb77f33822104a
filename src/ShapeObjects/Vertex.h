#pragma once
// A vertex of a TriMesh. The mesh owns it and fills its incidence lists in TriMesh::build;
// the vertex owns only its lists, which never track indices.

#include "ShapeObjects/GPElement.h"
#include "math/GPVector.h"
#include "math/Vector2.h"
#include "math/Vector3.h"

class Triangle;
class Edge;
class Corner;
class TetVert;

class Vertex : public GPElement {
public:
    Vertex(double x, double y, double z) : position(x, y, z) {}
    // A new vertex at other's position; lists and derived data start empty.
    Vertex(const Vertex& other) : GPElement(), position(other.position) {}
    Vertex& operator=(const Vertex&) = delete;

    QuonMath::Vector3 position;
    QuonMath::Vector3 normal;
    // In fan order after buildTangentFrame.
    QuonMath::GPVector<Triangle> triangles;
    // Entry i joins this vertex to neighbors entry i.
    QuonMath::GPVector<Edge> edges;
    QuonMath::GPVector<Vertex> neighbors;
    // In fan order after buildTangentFrame.
    QuonMath::GPVector<Corner> corners;
    double gaussianCurvature = 0.0;
    double meanCurvature = 0.0;
    double k1 = 0.0;
    double k2 = 0.0;
    double weightSum = 0.0;
    double cotWeightSum = 0.0;
    double inverseLengthSum = 0.0;
    QuonMath::Vector3 tangentU;
    QuonMath::Vector3 tangentV;
    QuonMath::Vector3 framePosition;
    // On the boundary surface of a TetMesh, the tetrahedral vertex this vertex was made from.
    TetVert* link = nullptr;
    // Fitted quadratic form [[a, b], [b, c]] in tangent coordinates.
    double shapeForm[3] = {0.0, 0.0, 0.0};
    // Eigenvectors of shapeForm for its smaller and larger eigenvalue.
    QuonMath::Vector3 principalDir1;
    QuonMath::Vector3 principalDir2;
    QuonMath::Vector2 principalDir1Tangent;
    QuonMath::Vector2 principalDir2Tangent;
    double mixedArea = 0.0;
    double meanNeighborDistance = 0.0;
    // (cos 2a, sin 2a) of the line-field angle before the last smoothing.
    QuonMath::Vector2 lineField;
    QuonMath::Vector2 texCoord;

    // A vertex is on the boundary exactly when its triangle and edge counts differ.
    bool isBoundary() const { return triangles.size() != edges.size(); }

    QuonMath::Vector3 projectToTangentPlane(const QuonMath::Vector3& v) const
    {
        return v - normal * QuonMath::Vector3::dot(normal, v);
    }
    QuonMath::Vector2 worldToTangent(const QuonMath::Vector3& v) const
    {
        return {QuonMath::Vector3::dot(tangentU, v), QuonMath::Vector3::dot(tangentV, v)};
    }
    QuonMath::Vector3 tangentToWorld(double a, double b) const { return tangentU * a + tangentV * b; }

    // Differential geometry over the one-ring; all need the corner table.
    void computeCurvature();
    // The principal directions from shapeForm and the tangent frame.
    void computePrincipalDirections();
    void computeWeightSum();
    // computeWeightSum without its console line: false when an interior corner has no opposite
    // (the sums then stay partial). For passes that report in vertex order afterwards.
    bool accumulateWeightSums();
    double meanValueWeight(const Vertex* q) const;
    void buildTangentFrame();
};
