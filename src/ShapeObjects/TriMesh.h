#pragma once
// The triangle surface mesh: built from vertices and triangles into a connected, consistently
// oriented mesh with edges, a corner table, normals and (optionally) curvature and frames.
// The mesh owns every vertex, triangle, edge and corner in its four lists; all four track
// indices, so an element's index is its position and GPAttribute arrays can be indexed by it.

#include "ShapeObjects/Corner.h"
#include "ShapeObjects/Edge.h"
#include "ShapeObjects/Triangle.h"
#include "ShapeObjects/Vertex.h"
#include "math/ElementArena.h"
#include "math/GPVector.h"
#include "math/Vector2.h"
#include "math/Vector3.h"

#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <type_traits>
#include <vector>

namespace QuonMath {
class ComplexSparseMatrix;
class VectorN;
} // namespace QuonMath

class TriMesh {
public:
    // An empty mesh: fill vertices and triangles through the tracking lists, then build.
    TriMesh(bool normalizeOnBuild, bool normalsOnBuild);
    // Takes over both lists (the mesh owns their elements from now on) and runs build(true).
    TriMesh(const QuonMath::GPVector<Vertex>& vertices, const QuonMath::GPVector<Triangle>& triangles,
            bool normalizeOnBuild, bool normalsOnBuild);
    ~TriMesh();
    TriMesh(const TriMesh&) = delete;
    TriMesh& operator=(const TriMesh&) = delete;

    // Rebuilds edges, corners and everything derived; with geometry also frames, curvature and
    // the smoothed principal-direction line field (left to finishLineField while deferLineField).
    void build(bool withGeometry);
    // While set, a geometry build leaves the line field's smoothing to finishLineField: the
    // boundary surface of a tetrahedral mesh, whose smoothed directions only "from curvature"
    // reads, and whose solves were most of a large mesh's build.
    uint8_t deferLineField = 0;
    // The smoothing a geometry build left pending, if any; whoever reads the smoothed principal
    // directions of a surface that defers calls this first.
    void finishLineField();

    void linkVertexTriangles();
    // Makes the orientation of the first manifold triangle's component consistent.
    void orientTriangles();
    void buildEdges();
    // Also the corner angles, while each triangle is at hand.
    void buildCorners();

    // Bounding box centre and radius, then normalizeVertices.
    void computeBounds();
    // The centre and radius computeBounds takes for positions within lo … hi, which it then
    // maps to (p − center) / radius.
    static void normalisation(const QuonMath::Vector3& lo, const QuonMath::Vector3& hi, QuonMath::Vector3& center,
                              double& radius);
    void normalizeVertices();
    // Recomputes the box centre from the current positions into center and returns it.
    QuonMath::Vector3 updateCenter();
    // Triangle planes, outward orientation and accumulated vertex normals.
    void computeNormals();
    // The turn computeNormals makes from each triangle's area and area · normal · (center − V0)
    // (its plane as Triangle::computePlane finds it), summed in triangle order: false when the
    // plane normals point outward, and every triangle is then flipped. Also the total area.
    static bool planeNormalsPointInward(const std::vector<double>& areas, const std::vector<double>& signedTerms,
                                        double& totalArea);
    // Also drops a pending line-field smoothing: the fresh directions replace the build's.
    void computeCurvatures();

    // Smooths the principal-direction line field (a complex BiCGSTAB solve).
    void smoothLineField(double weight);
    // Every geometry build smooths the line field this strongly, this many times.
    static constexpr double buildLineFieldWeight = 50.0;
    static constexpr int buildLineFieldPasses = 3;
    // Smooths the 2D curvature tensor (the math library's sparse solver).
    void smoothTensorField(double weight);

    uint8_t geometryReady = 0;
    QuonMath::Vector3 center;
    double meanEdgeLength = 0.0;
    int eulerCharacteristic = 0;
    std::string path;
    std::string name;
    std::string folder;
    QuonMath::GPVector<Triangle> triangles;
    QuonMath::GPVector<Vertex> vertices;
    QuonMath::GPVector<Edge> edges;
    QuonMath::GPVector<Corner> corners;
    double totalArea = 0.0;
    double radius = 1.0;
    uint8_t normalizeOnBuild;
    uint8_t normalsOnBuild;
    // One 2D vector per triangle and one integer per corner, reset by build; the JVX files use them.
    QuonMath::GPAttribute<Triangle, QuonMath::Vector2> sparseField;
    QuonMath::GPAttribute<Corner, int> matchings;

private:
    // Set by a geometry build until its line-field smoothing has run.
    uint8_t lineFieldPending = 0;
    void clearConnectivity();
    void releaseCorners();
    // True when v is the vertex listed at its own index.
    bool isListedVertex(const Vertex* v) const;
    void removeDanglingVertices();
    // Adds each triangle's area-weighted normal to its vertices' normals.
    void addTriangleNormalsToVertices();
    void reportNonManifoldEdges() const;
    void buildGeometry();
    // The line-field smoothing in two parts: its system (which depends only on the geometry) and
    // one solve of it from the current principal directions.
    QuonMath::ComplexSparseMatrix lineFieldSystem(double weight) const;
    void solveLineField(const QuonMath::ComplexSparseMatrix& system);
    void computeMeanNeighborDistances();

    // The edges of the last build, made in one batch on all threads; `edges` points into it.
    QuonMath::ElementArena<Edge> edgeArena;
    // Vertices dropped as dangling: no longer part of the mesh, but still owned by it, since
    // whoever made them may hold pointers to them.
    QuonMath::GPVector<Vertex> droppedVertices;
    // Destroys the corners made in the block, then releases it.
    struct CornerBlockRelease {
        size_t count;
        void operator()(Corner* block) const;
    };
    // The corners of the last build, one block; `corners` points into it.
    std::unique_ptr<Corner, CornerBlockRelease> cornerStore;
};

// Colours every vertex of mesh grey, then each vertex of vertexList by its entry of values (indexed
// by vertex index): min blue through the hues to max red, values outside [min, max] clamped.
void colorVerticesByValue(const QuonMath::VectorN& values, const QuonMath::GPVector<Vertex>& vertexList, double max,
                          TriMesh* mesh, double min);
