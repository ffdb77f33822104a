#pragma once
// Approximate distances along a TetMesh from a set of sources by fast marching on
// tetrahedra: vertices are settled in order of distance (the seeds wait in a skip-list queue, a
// march takes them into a heap of the same order), and each settled vertex updates its
// neighbours from the tetrahedra around the edge between them.
// Sources are the mesh boundary (TetMesh::computeBoundaryDistance) or a polyline (the curve
// design elements), for which the nearest polyline point of each reached vertex is found too.

#include "ShapeObjects/TetPolyline.h"
#include "ShapeObjects/TetVert.h"
#include "math/GPVector.h"
#include "math/SkipList.h"
#include "math/Vector3.h"

#include <memory>

class TetMesh;

class TetFastMarching {
public:
    // Vertex states.
    static constexpr int far = 0;
    static constexpr int alive = 1;
    static constexpr int trial = 2;

    // The mesh is not owned, must outlive the solver and be built (march reads the corners of its
    // packed tetrahedra). The per-vertex attributes and the queue are made by the first call that
    // seeds, clears or marches (a field makes a solver that most sessions never run).
    explicit TetFastMarching(TetMesh* mesh);

    // Every vertex back to far, attributes re-sized to the mesh, a fresh queue.
    void reset();
    // Returns only the vertices of the last run to far; costs time in proportion to them.
    void clearTouched();
    // Offers v the distance speed·d from source src (src < 0: v's own index).
    void addTrial(TetVert* v, int src, double d);
    void seedBoundary();
    // Seeds the vertices of the tetrahedra the polyline passes through with their distance to
    // it; a vertex's source is the position of its point in the polyline.
    void seedFromCurve(const TetPolyline& curve);
    void march();
    // Candidate distance of X from the settled A, B, C (keys): the planar front through the
    // triangle when its foot lies inside, otherwise the best edge or vertex candidate.
    double updateFromTriangle(const TetVert* A, const TetVert* B, const TetVert* C, const TetVert* X) const;
    // Candidate distance of X from the settled A, B: the front along the edge when its foot
    // lies strictly inside, otherwise the better vertex candidate.
    double updateFromEdge(const TetVert* A, const TetVert* B, const TetVert* X) const;
    // For every touched vertex: its distance to, and nearest point on, the polyline segments
    // near its source point.
    void findNearestCurvePoints(const TetPolyline& curve);

    double speed = 1.0;
    // A settled vertex farther than this does not expand.
    double cutoff = 5.0;
    QuonMath::GPAttribute<TetVert, int> state;
    QuonMath::GPAttribute<TetVert, double> distance;
    QuonMath::GPAttribute<TetVert, int> source;
    std::unique_ptr<QuonMath::SkipList> queue;
    // Every vertex that became trial since the last clearTouched.
    QuonMath::GPVector<TetVert> touched;
    // The element of the polyline point that starts the nearest segment.
    QuonMath::GPAttribute<TetVert, GPElement*> nearestPoint;
    QuonMath::GPAttribute<TetVert, QuonMath::Vector3> nearestPosition;
    TetMesh* mesh;

private:
    // reset, unless the attributes are already sized to the mesh.
    void sizeToMesh();
    // The smallest candidate distance the tetrahedra around the vertex being settled offer each
    // vertex; infinity outside that step.
    QuonMath::GPAttribute<TetVert, double> offered;
    // Offers every vertex of t its distance to the segment [a, b].
    void offerTetVertices(const Tet* t, const QuonMath::Vector3& a, const QuonMath::Vector3& b, int src);
};
