// TriMesh construction, the build sequence, bounds and normalisation, normals, the dangling-vertex
// and non-manifold reports, and the per-vertex geometry of a full build.

#include "ShapeObjects/TriMesh.h"

#include "ShapeObjects/PositionBounds.h"
#include "gui/console/ConsoleLog.h"
#include "math/ComplexSparseMatrix.h"
#include "math/LargeBlock.h"
#include "math/ParallelPass.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <vector>

using QuonMath::GPVector;
using QuonMath::Vector2;
using QuonMath::Vector3;
using QuonMath::forEachElement;
using QuonMath::parallelFor;

namespace {

// Normalisation leaves this margin around the mesh inside the unit box.
constexpr double boundsMargin = 1.2;

} // namespace

TriMesh::TriMesh(bool normalizeOnBuild_, bool normalsOnBuild_)
    : normalizeOnBuild(normalizeOnBuild_), normalsOnBuild(normalsOnBuild_)
{
    triangles.trackIndex = true;
    vertices.trackIndex = true;
    edges.trackIndex = true;
    corners.trackIndex = true;
}

TriMesh::TriMesh(const GPVector<Vertex>& vertexList, const GPVector<Triangle>& triangleList, bool normalizeOnBuild_,
                 bool normalsOnBuild_)
    : TriMesh(normalizeOnBuild_, normalsOnBuild_)
{
    for (Vertex* v : vertexList)
        vertices.add(v);
    for (Triangle* t : triangleList)
        triangles.add(t);
    build(true);
}

TriMesh::~TriMesh()
{
    vertices.deleteAll();
    triangles.deleteAll();
    QuonMath::deleteElements(edges, &edgeArena);
    releaseCorners();
    droppedVertices.deleteAll();
}

void TriMesh::CornerBlockRelease::operator()(Corner* block) const
{
    parallelFor(count, [block](int i) { block[i].~Corner(); });
    QuonMath::releaseLargeBlock(block, count * sizeof(Corner), alignof(Corner));
}

void TriMesh::releaseCorners()
{
    corners.clear();
    cornerStore.reset();
}

bool TriMesh::isListedVertex(const Vertex* v) const
{
    return v->index >= 0 && static_cast<unsigned>(v->index) < vertices.size() && vertices[v->index] == v;
}

void TriMesh::clearConnectivity()
{
    QuonMath::deleteElements(edges, &edgeArena);
    releaseCorners();
    forEachElement(triangles, [](Triangle* t) {
        t->edges.clear();
        t->corners.clear();
    });
    forEachElement(vertices, [](Vertex* v) {
        v->triangles.clear();
        v->edges.clear();
        v->neighbors.clear();
        v->corners.clear();
    });
}

void TriMesh::build(bool withGeometry)
{
    clearConnectivity();
    linkVertexTriangles();
    orientTriangles();
    buildEdges();
    if (normalizeOnBuild)
        computeBounds();
    if (normalsOnBuild)
        computeNormals();
    removeDanglingVertices();
    reportNonManifoldEdges();
    buildCorners();
    if (withGeometry)
        buildGeometry();
    sparseField.init(triangles, Vector2());
    matchings.init(corners, 0);
    eulerCharacteristic =
        static_cast<int>(vertices.size()) - static_cast<int>(edges.size()) + static_cast<int>(triangles.size());
    consolePrintLine("Euler Characteristic: %d", eulerCharacteristic);
    consolePrintLine("P: %d, E: %d, V: %d", static_cast<int>(triangles.size()), static_cast<int>(edges.size()),
                     static_cast<int>(vertices.size()));
    computeMeanNeighborDistances();
}
void TriMesh::removeDanglingVertices()
{
    // The list changes, in order, only when the marks on all threads find dangling vertices.
    std::atomic<bool> anyDangling{false};
    forEachElement(vertices, [&anyDangling](Vertex* v) {
        v->mark = v->triangles.empty() ? 1 : 0;
        if (v->mark)
            anyDangling.store(true, std::memory_order_relaxed);
    });
    if (!anyDangling)
        return;
    // One line for them all: a point cloud has nothing but dangling vertices.
    int dangling = 0;
    for (unsigned k = 0; k < vertices.size();) {
        Vertex* v = vertices[k];
        v->mark = 0;
        if (!v->triangles.empty()) {
            ++k;
            continue;
        }
        v->mark = 1;
        ++dangling;
        droppedVertices.add(vertices.removeAt(k));
    }
    if (dangling > 0)
        consolePrintLine("Dangling verts: %d removed", dangling);
}

void TriMesh::reportNonManifoldEdges() const
{
    std::vector<char> nonManifold(edges.size());
    parallelFor(edges.size(), [this, &nonManifold](int i) { nonManifold[i] = edges[i]->triangles.size() >= 3; });
    for (size_t i = 0; i < nonManifold.size(); ++i) {
        if (nonManifold[i])
            consolePrintLine("Non-manifold edge %d", edges[static_cast<int>(i)]->index);
    }
}
void TriMesh::computeBounds()
{
    if (vertices.empty())
        return;
    Vector3 lo, hi;
    positionBounds(vertices, std::numeric_limits<double>::max(), lo, hi);
    normalisation(lo, hi, center, radius);
    normalizeVertices();
}

void TriMesh::normalisation(const Vector3& lo, const Vector3& hi, Vector3& center, double& radius)
{
    center = (lo + hi) * 0.5;
    const Vector3 half = (hi - lo) * 0.5;
    radius = boundsMargin * std::max({half.x, half.y, half.z});
    // All vertices at one point: only move them to the origin, so positions stay finite.
    if (radius == 0.0)
        radius = 1.0;
}

void TriMesh::normalizeVertices()
{
    for (Vertex* v : vertices)
        v->position = (v->position - center) / radius;
}

Vector3 TriMesh::updateCenter()
{
    if (vertices.empty())
        return center;
    Vector3 lo = vertices[0]->position;
    Vector3 hi = lo;
    for (const Vertex* v : vertices) {
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], v->position[k]);
            hi[k] = std::max(hi[k], v->position[k]);
        }
    }
    center = (lo + hi) * 0.5;
    return center;
}

void TriMesh::computeNormals()
{
    // The per-triangle work runs on all threads; the sums, and each vertex's normal, are added up
    // in triangle order, as one thread adds them.
    std::vector<double> areas(triangles.size()), signedTerms(triangles.size());
    parallelFor(triangles.size(), [this, &areas, &signedTerms](int i) {
        Triangle* t = triangles[i];
        t->computePlane();
        areas[i] = t->area;
        signedTerms[i] = t->area * Vector3::dot(t->normal, center - t->vertices[0]->position);
    });
    const bool planeNormalsInward = planeNormalsPointInward(areas, signedTerms, totalArea);
    forEachElement(triangles, [planeNormalsInward](Triangle* t) {
        if (planeNormalsInward)
            t->normal = -t->normal;
        else
            t->flip();
        Vector3 sum;
        for (const Vertex* v : t->vertices)
            sum += v->position;
        t->centroid = sum * static_cast<double>(1.0f / static_cast<float>(t->vertices.size()));
    });
    addTriangleNormalsToVertices();
    forEachElement(vertices, [](Vertex* v) { v->normal.normalize(); });
}

bool TriMesh::planeNormalsPointInward(const std::vector<double>& areas, const std::vector<double>& signedTerms,
                                      double& totalArea)
{
    totalArea = 0.0;
    // For a closed mesh the sum does not depend on the test point and is negative when the
    // plane normals point outward.
    double signedSum = 0.0;
    for (size_t i = 0; i < areas.size(); ++i) {
        totalArea += areas[i];
        signedSum += signedTerms[i];
    }
    const double quotient = signedSum / totalArea;
    return std::isnan(quotient) || quotient >= 0.0;
}

void TriMesh::buildGeometry()
{
    forEachElement(triangles, [](Triangle* t) {
        if (t->corners.size() == 3)
            t->computeGeometry();
    });
    // A vertex without corners only prints that it gets no frame; those go first, in order.
    const std::vector<int> cornerless =
        QuonMath::parallelCollect<int>(vertices.size(), [this](int i, std::vector<int>& out) {
            if (vertices[i]->corners.empty())
                out.push_back(i);
        });
    for (const int i : cornerless)
        vertices[i]->buildTangentFrame();
    // A vertex's frame, curvature and weight sums read its own frame and fan order and no other
    // vertex's, so one pass makes all three while the vertex is in cache. The smoothing reads
    // the mean-value weights, so their sums come first. A vertex whose sums fail runs again on
    // its own, so its message comes in vertex order.
    std::vector<char> weightsFailed(vertices.size());
    forEachElement(vertices, [&weightsFailed](Vertex* v) {
        if (!v->corners.empty())
            v->buildTangentFrame();
        v->computeCurvature();
        weightsFailed[v->index] = !v->accumulateWeightSums();
    });
    for (Vertex* v : vertices) {
        if (weightsFailed[v->index])
            v->computeWeightSum();
    }
    geometryReady = 1;
    lineFieldPending = 1;
    if (!deferLineField)
        finishLineField();
}

void TriMesh::finishLineField()
{
    if (!lineFieldPending)
        return;
    lineFieldPending = 0;
    // The smoothings differ only in their right side, so they share one system.
    const QuonMath::ComplexSparseMatrix lineSystem = lineFieldSystem(buildLineFieldWeight);
    for (int pass = 0; pass < buildLineFieldPasses; ++pass)
        solveLineField(lineSystem);
}

void TriMesh::computeCurvatures()
{
    lineFieldPending = 0;
    forEachElement(vertices, [](Vertex* v) { v->computeCurvature(); });
}

void TriMesh::computeMeanNeighborDistances()
{
    forEachElement(vertices, [](Vertex* v) {
        double sum = 0.0;
        for (const Vertex* q : v->neighbors)
            sum += (v->position - q->position).length();
        v->meanNeighborDistance = v->neighbors.empty() ? 0.0 : sum / v->neighbors.size();
    });
}
