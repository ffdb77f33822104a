// TriMesh connectivity: vertex–triangle links, the orientation walk, shared edges and the corner
// table with its angles.

#include "ShapeObjects/TriMesh.h"

#include "gui/console/ConsoleLog.h"
#include "math/Constants.h"
#include "math/LargeBlock.h"
#include "math/ParallelPass.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <new>
#include <unordered_map>
#include <vector>

using QuonMath::Vector2;
using QuonMath::Vector3;
using QuonMath::forEachElement;
using QuonMath::parallelFor;
using QuonMath::scatterInSourceOrder;

namespace {

using QuonMath::twoPi;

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

// The interior angle at c, in radians, from its triangle's vertex positions.
double cornerAngle(const Corner& c)
{
    const Vector3& x = c.vertex->position;
    const Vector3 d1 = c.prev->vertex->position - x;
    const Vector3 d2 = c.next->vertex->position - x;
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
    return angle;
}

// Places each triangle's position in the lists of its vertices that isListed holds, as
// scatterInSourceOrder does (targets: vertex indices); true when a triangle holds a vertex the
// list does not.
template <class IsListed, class SizeTarget, class Put>
bool scatterTrianglesToVertices(const QuonMath::GPVector<Triangle>& triangles, size_t vertexCount, IsListed isListed,
                                SizeTarget&& sizeTarget, Put&& put)
{
    std::atomic<bool> unlisted{false};
    scatterInSourceOrder(
        triangles.size(), vertexCount,
        [&triangles, &isListed, &unlisted](size_t t, auto&& emit) {
            for (const Vertex* v : triangles[static_cast<int>(t)]->vertices) {
                if (isListed(v))
                    emit(static_cast<size_t>(v->index), t);
                else
                    unlisted.store(true, std::memory_order_relaxed);
            }
        },
        sizeTarget, put);
    return unlisted;
}

} // namespace
void TriMesh::linkVertexTriangles()
{
    // Every list is sized and filled on all threads, in triangle order: first touching fresh
    // memory is a large part of a build.
    const bool unlistedVertices = scatterTrianglesToVertices(
        triangles, vertices.size(), [this](const Vertex* v) { return isListedVertex(v); },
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

void TriMesh::addTriangleNormalsToVertices()
{
    // Each vertex adds its terms in triangle order, as one pass over the triangles would, on
    // all threads; a vertex the list does not hold gets its terms in one pass afterwards.
    QuonMath::FilledLaterArray<int32_t> termTriangles;
    std::vector<size_t> termStart(vertices.size() + 1);
    const bool unlistedVertices = scatterTrianglesToVertices(
        triangles, vertices.size(), [this](const Vertex* v) { return isListedVertex(v); },
        [&termStart, &termTriangles, this](size_t v, size_t count, size_t offset) {
            termStart[v] = offset;
            // The last vertex's terms end the list: its end is their number.
            if (v + 1 == vertices.size()) {
                termStart[v + 1] = offset + count;
                termTriangles.resize(offset + count);
            }
        },
        [&termStart, &termTriangles](size_t, size_t t, size_t v, size_t place) {
            termTriangles[termStart[v] + place] = static_cast<int32_t>(t);
        });
    // Every normal starts from zero: after the corners move, the old one must not stay in it.
    forEachElement(vertices, [this, &termStart, &termTriangles](Vertex* v) {
        Vector3 sum;
        for (size_t k = termStart[v->index]; k < termStart[v->index + 1]; ++k) {
            const Triangle* t = triangles[termTriangles[k]];
            sum += t->normal * t->area;
        }
        v->normal = sum;
    });
    if (!unlistedVertices)
        return;
    for (const Triangle* t : triangles) {
        for (Vertex* v : t->vertices) {
            if (!isListedVertex(v))
                v->normal = Vector3();
        }
    }
    for (const Triangle* t : triangles) {
        for (Vertex* v : t->vertices) {
            if (!isListedVertex(v))
                v->normal += t->normal * t->area;
        }
    }
}

void TriMesh::orientTriangles()
{
    const auto start =
        std::find_if(triangles.begin(), triangles.end(), [](const Triangle* t) { return !hasNonManifoldEdge(t); });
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
            const Triangle::SharedEdgeRun run = asFound ? f.runs[k] : triangles[n]->sharedEdgeRun(*triangles[t]);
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
    // Everything comes out in the order of one pass over the triangle sides, from lists that
    // start empty (clearConnectivity): an edge is made where a side first joins its two ends,
    // and a vertex lists its neighbours and edges in the order its edges are made. Those first
    // sides are found on compact per-vertex rings of vertex numbers, and every list is then
    // filled, on all threads.
    meanEdgeLength = 0.0;
    std::vector<size_t> sideStart(triangles.size() + 1, 0);
    for (size_t t = 0; t < triangles.size(); ++t)
        sideStart[t + 1] = sideStart[t] + triangles[t]->vertices.size();
    // The number of each side's first vertex: its index, or for a vertex the list does not hold,
    // a number after the listed ones in the order such vertices are first met.
    std::vector<int32_t> sideVertex(sideStart.back());
    std::vector<Vertex*> numbered(vertices.begin(), vertices.end());
    std::atomic<bool> unlistedVertices{false};
    parallelFor(triangles.size(), [&](int t) {
        const Triangle* r = triangles[t];
        for (size_t i = 0; i < r->vertices.size(); ++i) {
            if (isListedVertex(r->vertices[i]))
                sideVertex[sideStart[t] + i] = r->vertices[i]->index;
            else
                unlistedVertices.store(true, std::memory_order_relaxed);
        }
    });
    if (unlistedVertices) {
        std::unordered_map<const Vertex*, int32_t> unlisted;
        for (size_t t = 0; t < triangles.size(); ++t) {
            for (size_t i = 0; i < triangles[t]->vertices.size(); ++i) {
                Vertex* v = triangles[t]->vertices[i];
                if (isListedVertex(v))
                    continue;
                const auto known = unlisted.emplace(v, static_cast<int32_t>(numbered.size()));
                if (known.second)
                    numbered.push_back(v);
                sideVertex[sideStart[t] + i] = known.first->second;
            }
        }
    }
    // Every vertex first gets its sides, in side order, each side once per end (twice for a side
    // from a vertex to itself). Its ring is the other ends in the order they first come, which is
    // the order one pass over the sides makes its edges in; rings are found on all threads and
    // written over the side lists they are read from, never ahead of the reading.
    const size_t sides = sideStart.back();
    std::vector<int32_t> sideEnd(sides);
    parallelFor(triangles.size(), [&](int t) {
        const size_t first = sideStart[t], n = sideStart[t + 1] - first;
        for (size_t i = 0; i < n; ++i)
            sideEnd[first + i] = sideVertex[first + (i + 1) % n];
    });
    std::vector<size_t> ringStart(numbered.size());
    std::vector<int32_t> ring(2 * sides), ringLength(numbered.size());
    scatterInSourceOrder(
        triangles.size(), numbered.size(),
        [&](size_t t, auto&& emit) {
            for (size_t side = sideStart[t]; side < sideStart[t + 1]; ++side) {
                emit(static_cast<size_t>(sideVertex[side]), side);
                emit(static_cast<size_t>(sideEnd[side]), side);
            }
        },
        [&](size_t v, size_t count, size_t offset) {
            ringStart[v] = offset;
            ringLength[v] = static_cast<int32_t>(count);
        },
        [&](size_t, size_t side, size_t v, size_t place) { ring[ringStart[v] + place] = static_cast<int32_t>(side); });
    // Per side, the place in its first vertex's ring of the edge it lies on, and whether the
    // edge is made there.
    std::vector<int32_t> sideSlot(sides);
    std::vector<char> makesEdge(sides);
    parallelFor(numbered.size(), [&](int v) {
        int32_t* vertexRing = ring.data() + ringStart[v];
        const int32_t vertexSides = ringLength[v];
        int32_t length = 0;
        int32_t previous = -1;
        bool previousMade = false;
        for (int32_t k = 0; k < vertexSides; ++k) {
            const int32_t side = vertexRing[k];
            if (side == previous) {
                // The second end of a side from v to itself: its edge holds v twice.
                if (previousMade)
                    vertexRing[length++] = v;
                continue;
            }
            const bool fromV = sideVertex[side] == v;
            const int32_t other = fromV ? sideEnd[side] : sideVertex[side];
            const int32_t at = static_cast<int32_t>(std::find(vertexRing, vertexRing + length, other) - vertexRing);
            previousMade = at == length;
            if (previousMade)
                vertexRing[length++] = other;
            if (fromV) {
                sideSlot[side] = at;
                makesEdge[side] = previousMade;
            }
            previous = side;
        }
        ringLength[v] = length;
    });
    struct MadeEdge {
        int32_t a, b, slotA, slotB;
    };
    const std::vector<MadeEdge> made =
        QuonMath::parallelCollect<MadeEdge>(sides, [&](int side, std::vector<MadeEdge>& out) {
            if (!makesEdge[side])
                return;
            const int32_t a = sideVertex[side], b = sideEnd[side], slotA = sideSlot[side];
            const int32_t* ringB = ring.data() + ringStart[b];
            const int32_t slotB =
                a == b ? slotA + 1 : static_cast<int32_t>(std::find(ringB, ringB + ringLength[b], a) - ringB);
            out.push_back({a, b, slotA, slotB});
        });
    std::vector<int32_t> edgeAtSlot(ring.size());
    parallelFor(made.size(), [&](int e) {
        edgeAtSlot[ringStart[made[e].a] + made[e].slotA] = e;
        edgeAtSlot[ringStart[made[e].b] + made[e].slotB] = e;
    });
    const size_t base = edges.size();
    edgeArena.append(edges, made.size(),
                     [&](int e, void* place) { return new (place) Edge(numbered[made[e].a], numbered[made[e].b]); });
    parallelFor(numbered.size(), [&](int v) {
        const size_t length = static_cast<size_t>(ringLength[v]);
        auto& neighbors = numbered[v]->neighbors.items;
        auto& vertexEdges = numbered[v]->edges.items;
        neighbors.resize(length);
        vertexEdges.resize(length);
        for (size_t k = 0; k < length; ++k) {
            neighbors[k] = numbered[ring[ringStart[v] + k]];
            vertexEdges[k] = edges[static_cast<int>(base + edgeAtSlot[ringStart[v] + k])];
        }
    });
    auto sideEdge = [&](size_t side) {
        return static_cast<size_t>(edgeAtSlot[ringStart[sideVertex[side]] + sideSlot[side]]);
    };
    parallelFor(triangles.size(), [&](int t) {
        auto& triangleEdges = triangles[t]->edges;
        triangleEdges.resize(sideStart[t + 1] - sideStart[t]);
        for (size_t side = sideStart[t]; side < sideStart[t + 1]; ++side)
            triangleEdges[side - sideStart[t]] = edges[static_cast<int>(base + sideEdge(side))];
    });
    scatterInSourceOrder(
        triangles.size(), made.size(),
        [&](size_t t, auto&& emit) {
            for (size_t side = sideStart[t]; side < sideStart[t + 1]; ++side)
                emit(sideEdge(side), t);
        },
        [&](size_t e, size_t count, size_t) { edges[static_cast<int>(base + e)]->triangles.resize(count); },
        [&](size_t, size_t t, size_t e, size_t place) {
            edges[static_cast<int>(base + e)]->triangles[place] = triangles[static_cast<int>(t)];
        });
    for (size_t e = 0; e < made.size(); ++e)
        meanEdgeLength += edges[static_cast<int>(base + e)]->length;
    if (!edges.empty())
        meanEdgeLength /= edges.size();
}
void TriMesh::buildCorners()
{
    std::atomic<bool> notTriangular{false};
    parallelFor(triangles.size(), [this, &notTriangular](int t) {
        if (triangles[t]->vertices.size() != 3 || triangles[t]->edges.size() != 3)
            notTriangular.store(true, std::memory_order_relaxed);
    });
    if (notTriangular)
        return;
    // One block for all corners, its pages first touched by all threads: millions of small
    // allocations, each touching fresh memory, were a large part of the build. Every list is
    // filled by the one thread that owns it, in the order a single pass over the triangles
    // would fill it: the corners by triangle, an edge's by its triangles, a vertex's by its.
    const size_t cornerCount = 3 * static_cast<size_t>(triangles.size());
    cornerStore = std::unique_ptr<Corner, CornerBlockRelease>(
        static_cast<Corner*>(QuonMath::allocateLargeBlock(cornerCount * sizeof(Corner), alignof(Corner))),
        CornerBlockRelease{cornerCount});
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
        r->corners.reserve(3);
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
        for (int i = 0; i < 3; ++i) {
            c[i].sign = c[i].edge->end0 == c[i].next->vertex ? 1 : -1;
            c[i].angle = cornerAngle(c[i]);
        }
    });
    // An edge's triangles are listed by triangle, once per side, so a triangle that has the
    // edge twice comes twice in a row.
    forEachElement(edges, [](Edge* e) {
        e->corners.reserve(e->triangles.size());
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
}
