#include "ShapeObjects/TriMesh.h"

#include "QuonOGL/src/OGLVertexBuffer.h"
#include "ShapeObjects/PositionBounds.h"
#include "gui/console/ConsoleLog.h"
#include "math/ComplexSparseMatrix.h"
#include "math/Constants.h"
#include "math/ParallelPass.h"

#include <GL/glew.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <new>
#include <utility>
#include <vector>

using QuonMath::GPVector;
using QuonMath::Vector2;
using QuonMath::Vector3;
using QuonMath::forEachElement;
using QuonMath::parallelFor;
using QuonMath::scatterInSourceOrder;

namespace {

using QuonMath::twoPi;
// Normalisation leaves this margin around the mesh inside the unit box.
constexpr double boundsMargin = 1.2;
// The line field is smoothed this strongly, this many times, on every geometry build.
constexpr double buildLineFieldWeight = 50.0;
constexpr int buildLineFieldPasses = 3;

// True when the edge v[i]→v[i+1] of t is shared with two or more other triangles.
bool hasNonManifoldEdge(const Triangle* t)
{
    for (int i = 0; i < 3; ++i) {
        const Vertex* b = t->vertices[(i + 1) % 3];
        int sharing = 0;
        for (const Triangle* other : t->vertices[i]->triangles) {
            if (other != t && other->hasVertex(b))
                ++sharing;
        }
        if (sharing >= 2)
            return true;
    }
    return false;
}

} // namespace

TriMesh::TriMesh(bool normalizeOnBuild_, bool normalsOnBuild_)
    : normalizeOnBuild(normalizeOnBuild_), normalsOnBuild(normalsOnBuild_)
{
    triangles.trackIndex = true;
    vertices.trackIndex = true;
    edges.trackIndex = true;
    corners.trackIndex = true;
}

TriMesh::TriMesh(const GPVector<Vertex>& vertexList, const GPVector<Triangle>& triangleList,
                 bool normalizeOnBuild_, bool normalsOnBuild_)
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
    edges.deleteAll();
    releaseCorners();
    droppedVertices.deleteAll();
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
    edges.deleteAll();
    releaseCorners();
    for (Triangle* t : triangles) {
        t->edges.clear();
        t->corners.clear();
    }
    for (Vertex* v : vertices) {
        v->triangles.clear();
        v->edges.clear();
        v->neighbors.clear();
        v->corners.clear();
    }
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
    eulerCharacteristic = static_cast<int>(vertices.size()) - static_cast<int>(edges.size()) +
                          static_cast<int>(triangles.size());
    consolePrintLine("Euler Characteristic: %d", eulerCharacteristic);
    consolePrintLine("P: %d, E: %d, V: %d", static_cast<int>(triangles.size()), static_cast<int>(edges.size()),
                     static_cast<int>(vertices.size()));
    computeMeanNeighborDistances();
}

void TriMesh::linkVertexTriangles()
{
    // Every list is sized and filled on all threads, in triangle order: first touching fresh
    // memory is a large part of a build.
    std::atomic<bool> unlistedVertices{false};
    scatterInSourceOrder(
        triangles.size(), vertices.size(),
        [this, &unlistedVertices](size_t t, auto&& emit) {
            for (const Vertex* v : triangles[t]->vertices) {
                if (isListedVertex(v))
                    emit(static_cast<size_t>(v->index), t);
                else
                    unlistedVertices.store(true, std::memory_order_relaxed);
            }
        },
        [this](size_t v, size_t count, size_t) { vertices[v]->triangles.items.resize(count); },
        [this](size_t, size_t t, size_t v, size_t place) { vertices[v]->triangles.items[place] = triangles[t]; });
    // Triangles may hold vertices the list does not: those get their triangles in one pass.
    if (!unlistedVertices)
        return;
    for (Triangle* t : triangles) {
        for (Vertex* v : t->vertices) {
            if (!isListedVertex(v))
                v->triangles.add(t);
        }
    }
}

void TriMesh::orientTriangles()
{
    const auto start = std::find_if(triangles.begin(), triangles.end(),
                                    [](const Triangle* t) { return !hasNonManifoldEdge(t); });
    if (start == triangles.end()) {
        forEachElement(triangles, [](Triangle* t) { t->mark = 0; });
        consolePrintLine("no manifold triangle to start orientation fixing");
        return;
    }
    // Finding the edge neighbours, and how each shared edge runs, is most of the walk, and both
    // depend only on the vertex orders of the triangles concerned. So they are found for all
    // triangles at once, by position (held in the marks meanwhile), and the walk itself runs on
    // these compact lists. It works them out again only for a triangle it has flipped, or one
    // with more than three neighbours.
    parallelFor(triangles.size(), [this](int i) { triangles[i]->mark = i; });
    struct FoundNeighbors {
        int count = 0;
        std::array<int32_t, 3> items{};
        std::array<Triangle::SharedEdgeRun, 3> runs{};
    };
    std::vector<FoundNeighbors> found(triangles.size());
    QuonMath::parallelForWithScratch<std::vector<Triangle*>>(
        triangles.size(), [this, &found](int i, std::vector<Triangle*>& neighbors) {
            const Triangle* t = triangles[i];
            FoundNeighbors& f = found[i];
            t->findEdgeNeighbors(neighbors);
            f.count = neighbors.size() <= 3 ? static_cast<int>(neighbors.size()) : -1;
            for (int k = 0; k < f.count; ++k) {
                f.items[k] = neighbors[k]->mark;
                f.runs[k] = neighbors[k]->sharedEdgeRun(*t);
            }
        });
    std::vector<char> reached(triangles.size(), 0), flipped(triangles.size(), 0);
    std::vector<int32_t> queue;
    queue.reserve(triangles.size());
    queue.push_back((*start)->mark);
    reached[queue.back()] = 1;
    std::vector<Triangle*> neighbors;
    for (size_t head = 0; head < queue.size(); ++head) {
        const int32_t t = queue[head];
        const FoundNeighbors& f = found[t];
        // A triangle not flipped has the neighbours found for it; one that has not been reached
        // has not been flipped, so the runs found for its shared edge still hold too.
        const bool asFound = !flipped[t] && f.count >= 0;
        if (!asFound)
            triangles[t]->edgeNeighbors(neighbors);
        const int count = asFound ? f.count : static_cast<int>(neighbors.size());
        for (int k = 0; k < count; ++k) {
            const int32_t n = asFound ? f.items[k] : neighbors[k]->mark;
            if (reached[n])
                continue;
            const Triangle::SharedEdgeRun run =
                asFound ? f.runs[k] : triangles[n]->sharedEdgeRun(*triangles[t]);
            triangles[n]->followSharedEdge(run);
            flipped[n] = run == Triangle::SharedEdgeRun::sameWay;
            reached[n] = 1;
            queue.push_back(n);
        }
    }
    parallelFor(triangles.size(), [this, &reached](int i) { triangles[i]->mark = reached[i]; });
}

void TriMesh::buildEdges()
{
    meanEdgeLength = 0.0;
    // A vertex has at most one edge per incident triangle, and one more on a boundary.
    forEachElement(vertices, [](Vertex* v) {
        v->neighbors.items.reserve(v->triangles.size() + 1);
        v->edges.items.reserve(v->triangles.size() + 1);
    });
    forEachElement(triangles, [](Triangle* r) { r->edges.items.reserve(r->vertices.size()); });

    // First the neighbours, in the order the edges are met. Every edge at a is made with a as an
    // end, so a's neighbours find the one edge {a, b} any of a's triangles holds. Per triangle
    // side: the position of b among a's neighbours, or newEdge where the side makes the edge.
    constexpr int newEdge = -1;
    std::vector<int> neighborAt;
    neighborAt.reserve(3 * static_cast<size_t>(triangles.size()));
    std::vector<std::pair<Vertex*, Vertex*>> newEnds;
    for (Triangle* r : triangles) {
        const int n = static_cast<int>(r->vertices.size());
        for (int i = 0; i < n; ++i) {
            Vertex* a = r->vertices[i];
            Vertex* b = r->vertices[(i + 1) % n];
            const auto& ring = a->neighbors.items;
            const auto known = std::find(ring.begin(), ring.end(), b);
            if (known != ring.end()) {
                neighborAt.push_back(static_cast<int>(known - ring.begin()));
                continue;
            }
            neighborAt.push_back(newEdge);
            newEnds.emplace_back(a, b);
            a->neighbors.add(b);
            b->neighbors.add(a);
        }
    }
    // The edges are made by all threads (first touching their memory is slow), then linked in
    // the order they were met, which fills each vertex's edges in the order of its neighbours.
    std::vector<Edge*> made(newEnds.size());
    parallelFor(newEnds.size(), [&](int e) {
        made[e] = new Edge(newEnds[e].first, newEnds[e].second);
        made[e]->triangles.items.reserve(2);
    });
    edges.items.reserve(edges.size() + made.size());
    auto nextMade = made.begin();
    auto nextSide = neighborAt.begin();
    for (Triangle* r : triangles) {
        const int n = static_cast<int>(r->vertices.size());
        for (int i = 0; i < n; ++i) {
            Vertex* a = r->vertices[i];
            const int at = *nextSide++;
            Edge* edge;
            if (at == newEdge) {
                edge = *nextMade++;
                Vertex* b = r->vertices[(i + 1) % n];
                a->edges.add(edge);
                b->edges.add(edge);
                edges.add(edge);
                meanEdgeLength += edge->length;
            } else {
                edge = a->edges[at];
            }
            r->edges.add(edge);
            edge->triangles.add(r);
        }
    }
    if (!edges.empty())
        meanEdgeLength /= edges.size();
}

void TriMesh::removeDanglingVertices()
{
    for (unsigned k = 0; k < vertices.size();) {
        Vertex* v = vertices[k];
        v->mark = 0;
        if (!v->triangles.empty()) {
            ++k;
            continue;
        }
        v->mark = 1;
        consolePrintLine("Dangling vert %d", v->index);
        droppedVertices.add(vertices.removeAt(k));
    }
}

void TriMesh::reportNonManifoldEdges() const
{
    for (const Edge* e : edges) {
        if (e->triangles.size() >= 3)
            consolePrintLine("Non-manifold edge %d", e->index);
    }
}

void TriMesh::buildCorners()
{
    for (const Triangle* t : triangles) {
        if (t->vertices.size() != 3 || t->edges.size() != 3)
            return;
    }
    // One block for all corners, its pages first touched by all threads: millions of small
    // allocations, each touching fresh memory, were a large part of the build. Every list is
    // filled by the one thread that owns it, in the order a single pass over the triangles
    // would fill it: the corners by triangle, an edge's by its triangles, a vertex's by its.
    const size_t cornerCount = 3 * static_cast<size_t>(triangles.size());
    cornerStore.reset(static_cast<Corner*>(::operator new(cornerCount * sizeof(Corner))));
    Corner* const store = cornerStore.get();
    corners.items.resize(cornerCount);
    parallelFor(triangles.size(), [this, store](int t) {
        Triangle* r = triangles[t];
        Corner* c = store + 3 * static_cast<size_t>(t);
        for (int i = 0; i < 3; ++i) {
            new (c + i) Corner;
            c[i].index = 3 * t + i;
            c[i].localIndex = i;
            corners[3 * t + i] = &c[i];
        }
        r->corners.items.reserve(3);
        for (int i = 0; i < 3; ++i) {
            c[i].triangle = r;
            r->corners.add(&c[i]);
            c[i].vertex = r->vertices[i];
            c[i].edge = r->edges[(i + 1) % 3];
            c[i].edgePerp = r->edgePerps[i];
            c[i].prev = &c[(i + 2) % 3];
            c[i].next = &c[(i + 1) % 3];
            c[i].value = r->cornerValues[i];
        }
        for (int i = 0; i < 3; ++i)
            c[i].sign = c[i].edge->end0 == c[i].next->vertex ? 1 : -1;
    });
    // An edge's triangles are listed by triangle, once per side, so a triangle that has the
    // edge twice comes twice in a row.
    forEachElement(edges, [](Edge* e) {
        e->corners.items.reserve(e->triangles.size());
        const Triangle* previous = nullptr;
        for (const Triangle* r : e->triangles) {
            if (r == previous)
                continue;
            previous = r;
            for (int i = 0; i < 3; ++i) {
                if (r->edges[(i + 1) % 3] == e)
                    e->corners.add(r->corners[i]);
            }
        }
        if (!e->corners.empty())
            e->corners[0]->opposite = nullptr;
        if (e->triangles.size() >= 2 && e->corners.size() >= 2) {
            e->corners[0]->opposite = e->corners[1];
            e->corners[1]->opposite = e->corners[0];
        }
    });
    // A vertex's triangles are listed by triangle, once per time the triangle holds it.
    const auto linkVertexCorners = [](Vertex* v) {
        v->corners.items.reserve(v->triangles.size());
        for (const Triangle* t : v->triangles) {
            for (Corner* c : t->corners) {
                if (c->vertex == v)
                    v->corners.add(c);
            }
        }
    };
    forEachElement(vertices, linkVertexCorners);
    // Triangles may hold vertices the list does not: they get their corners too.
    size_t listedSlots = 0;
    for (const Vertex* v : vertices)
        listedSlots += v->triangles.size();
    if (listedSlots != cornerCount) {
        for (const Triangle* t : triangles) {
            for (Vertex* v : t->vertices) {
                if (!isListedVertex(v) && v->corners.empty())
                    linkVertexCorners(v);
            }
        }
    }
    computeCornerAngles();
}

void TriMesh::computeCornerAngles()
{
    forEachElement(corners, [](Corner* c) {
        const Vector3& x = c->vertex->position;
        const Vector3 d1 = c->prev->vertex->position - x;
        const Vector3 d2 = c->next->vertex->position - x;
        const Vector3 e1 = d1.normalized();
        // In the plane, perpendicular to d1, on the side away from d2.
        const Vector3 w = Vector3::cross(d1, Vector3::cross(d1, d2)).normalized();
        Vector2 local(Vector3::dot(e1, d2), Vector3::dot(w, d2));
        local.normalize();
        double angle = twoPi - std::atan2(local.y, local.x);
        while (angle > twoPi)
            angle -= twoPi;
        while (angle < 0.0)
            angle += twoPi;
        c->angle = angle;
    });
}

void TriMesh::computeBounds()
{
    if (vertices.empty())
        return;
    Vector3 lo, hi;
    positionBounds(vertices, std::numeric_limits<double>::max(), lo, hi);
    center = (lo + hi) * 0.5;
    const Vector3 half = (hi - lo) * 0.5;
    radius = boundsMargin * std::max({half.x, half.y, half.z});
    // All vertices at one point: only move them to the origin, so positions stay finite.
    if (radius == 0.0)
        radius = 1.0;
    normalizeVertices();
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
    // The per-triangle work runs on all threads; the sums and the vertex normals are then added
    // up in triangle order, as one thread adds them.
    std::vector<double> signedTerms(triangles.size());
    parallelFor(triangles.size(), [this, &signedTerms](int i) {
        Triangle* t = triangles[i];
        t->computePlane();
        signedTerms[i] = t->area * Vector3::dot(t->normal, center - t->vertices[0]->position);
    });
    totalArea = 0.0;
    // For a closed mesh the sum does not depend on the test point and is negative when the
    // plane normals point outward.
    double signedSum = 0.0;
    for (size_t i = 0; i < triangles.size(); ++i) {
        totalArea += triangles[i]->area;
        signedSum += signedTerms[i];
    }
    const double quotient = signedSum / totalArea;
    const bool planeNormalsInward = std::isnan(quotient) || quotient >= 0.0;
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
    for (const Triangle* t : triangles) {
        for (Vertex* v : t->vertices)
            v->normal += t->normal * t->area;
    }
    forEachElement(vertices, [](Vertex* v) { v->normal.normalize(); });
}

void TriMesh::buildGeometry()
{
    forEachElement(triangles, [](Triangle* t) {
        if (t->corners.size() == 3)
            t->computeGeometry();
    });
    // A vertex without corners only prints that it gets no frame; those go first, in order.
    for (Vertex* v : vertices) {
        if (v->corners.empty())
            v->buildTangentFrame();
    }
    forEachElement(vertices, [](Vertex* v) {
        if (!v->corners.empty())
            v->buildTangentFrame();
    });
    forEachElement(vertices, [](Vertex* v) { v->computeCurvature(); });
    // The smoothing reads the mean-value weights, so their sums come first. A vertex whose sums
    // fail runs again on its own, so its message comes in vertex order.
    std::vector<char> weightsFailed(vertices.size());
    forEachElement(vertices, [&weightsFailed](Vertex* v) { weightsFailed[v->index] = !v->accumulateWeightSums(); });
    for (Vertex* v : vertices) {
        if (weightsFailed[v->index])
            v->computeWeightSum();
    }
    // The smoothings differ only in their right side, so they share one system.
    const QuonMath::ComplexSparseMatrix lineSystem = lineFieldSystem(buildLineFieldWeight);
    for (int pass = 0; pass < buildLineFieldPasses; ++pass)
        solveLineField(lineSystem);
    geometryReady = 1;
}

void TriMesh::computeCurvatures()
{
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

OGLVertexBuffer* TriMesh::createVertexBatch() const
{
    auto* batch = new OGLVertexBuffer(GL_TRIANGLES, GL_STATIC_DRAW);
    batch->begin();
    for (const Triangle* t : triangles) {
        for (const Corner* c : t->corners) {
            const Vertex* v = c->vertex;
            batch->normal3v(v->normal);
            batch->texCoord(static_cast<float>(v->texCoord.x), static_cast<float>(v->texCoord.y), 0.0f);
            batch->vertex3v(v->position);
        }
    }
    batch->end();
    return batch;
}
