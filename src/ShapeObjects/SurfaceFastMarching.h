#pragma once
// Approximate geodesic distances on a TriMesh by fast marching from source vertices. A march
// can stop at a radius or once given target vertices are reached; only what a march touched is
// reset afterwards, so many small marches on a large surface stay cheap. The mesh must have been
// built with geometry and must keep its vertex and triangle counts while this object lives.

#include "ShapeObjects/TriMesh.h"
#include "math/GPVector.h"
#include "math/SkipList.h"
#include "math/Vector2.h"

#include <memory>

class SurfaceFastMarching {
public:
    // Vertex states of a march.
    static constexpr int far = 0;
    static constexpr int alive = 1;
    static constexpr int trial = 2;
    // Key and distance of a vertex no march has reached.
    static constexpr double unreached = 1e20;

    explicit SurfaceFastMarching(TriMesh* mesh);
    SurfaceFastMarching(const SurfaceFastMarching&) = delete;
    SurfaceFastMarching& operator=(const SurfaceFastMarching&) = delete;

    // Sizes every array from the mesh and sets every vertex far.
    void init();
    // Makes v a source at distance d, or lowers its tentative distance to d.
    void addSource(Vertex* v, double d);
    // Runs until the queue is empty, all targets are reached, or only vertices beyond the
    // radius remain; then fills distance and the gradients of everything reached.
    void march(double radius);
    // Undoes only what the marches since the last reset touched; distances and gradients stay.
    void reset();

    // Updates of the vertex at corner i of t from the other two (i > 2 does nothing).
    void updateObtuse(Triangle* t, int i);
    void solveThirdVertexDistance(Triangle* t, int i);

    double radius = 0.0;
    std::unique_ptr<QuonMath::SkipList> queue;
    QuonMath::GPAttribute<Vertex, double> distance;
    // In the triangle frame (axisU, axisV).
    QuonMath::GPAttribute<Triangle, QuonMath::Vector2> triangleGradient;
    // Mean over the reached triangles, in the vertex tangent frame.
    QuonMath::GPAttribute<Vertex, QuonMath::Vector2> vertexGradient;
    QuonMath::GPAttribute<Vertex, int> vertexTag;
    QuonMath::GPAttribute<Vertex, int> state;
    // The source that reached each vertex; an owner may set it for the sources before marching.
    QuonMath::GPAttribute<Vertex, int> sourceIndex;
    QuonMath::GPAttribute<Vertex, int> targetMark;
    QuonMath::GPAttribute<Vertex, int> sourceMark;
    QuonMath::GPVector<Vertex> sources;
    // Filled by the owner: a march ends once all of them are taken out of the queue.
    QuonMath::GPVector<Vertex> targets;
    TriMesh* mesh;
    // Every vertex made trial since the last reset.
    QuonMath::GPVector<Vertex> touchedVertices;
    // Triangles all of whose vertices were reached.
    QuonMath::GPVector<Triangle> touchedTriangles;
    QuonMath::GPAttribute<Triangle, int> triangleDone;

private:
    void updateNeighbor(Vertex* p, Vertex* a, const Edge* e);
    void collectTouchedTriangles();
    void computeGradients();
};
