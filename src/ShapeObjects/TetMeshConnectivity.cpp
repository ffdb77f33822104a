// TetMesh::connect and its passes. Edges and faces shared between tetrahedra are found by
// grouping their occurrences in the tetrahedra by sorted vertex indices, and every incidence
// list is filled from flat groups counted before they are filled: searching the vertices'
// lists and growing millions of small lists an item at a time spent the build in cache misses
// and the allocator. Edges and faces are made in the mesh's arenas (one allocation per kind,
// first touched by the threads that fill them). The passes run in parallel; each writes only its own element or slot, and
// every order follows from the element indices alone, so the result does not depend on the
// thread count.

#include "ShapeObjects/TetMesh.h"

#include "gui/console/ConsoleLog.h"
#include "math/FlatArray.h"
#include "math/ParallelPass.h"

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

using QuonMath::FlatArray;
using QuonMath::GPVector;
using QuonMath::Vector3;
using QuonMath::appendElements;
using QuonMath::parallelFor;

namespace {
// The vertex pairs of a tetrahedron's six edges, in edge order.
constexpr int tetEdgePairs[6][2] = {{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}};
// The vertex orders of the faces opposite v0, v1, v2 and v3.
constexpr int tetFaceCorners[4][3] = {{1, 2, 3}, {2, 3, 0}, {3, 0, 1}, {0, 1, 2}};
constexpr int noEdge = -1;

// Source positions grouped by a bucket number; each bucket lists its positions ascending.
struct Groups {
    explicit Groups(size_t bucketCount) : start(bucketCount + 1) {}

    FlatArray<int> start;
    std::unique_ptr<FlatArray<int>> positions;

    const int* begin(int bucket) const { return positions->data() + start[bucket]; }
    const int* end(int bucket) const { return positions->data() + start[bucket + 1]; }
    long size(int bucket) const { return start[bucket + 1] - start[bucket]; }
};

// Groups the positions 0 .. count − 1 by bucketOf(position); a negative bucket leaves the
// position out. Positions are counted and scattered in parallel, then each bucket is sorted,
// which restores the order of the positions whatever the scatter order was.
template <class BucketOf>
Groups groupPositions(size_t bucketCount, size_t count, BucketOf bucketOf)
{
    Groups g(bucketCount);
    FlatArray<int> next(bucketCount + 1);
    parallelFor(bucketCount + 1, [&next](int b) { next[b] = 0; });
    parallelFor(count, [&](int k) {
        const int b = bucketOf(k);
        if (b < 0)
            return;
        __atomic_fetch_add(&next[b + 1], 1, __ATOMIC_RELAXED);
    });
    g.start[0] = 0;
    for (size_t b = 0; b < bucketCount; ++b)
        g.start[b + 1] = g.start[b] + next[b + 1];
    parallelFor(bucketCount, [&](int b) { next[b] = g.start[b]; });
    g.positions = std::make_unique<FlatArray<int>>(g.start[bucketCount]);
    int* const positions = g.positions->data();
    parallelFor(count, [&](int k) {
        const int b = bucketOf(k);
        if (b < 0)
            return;
        positions[__atomic_fetch_add(&next[b], 1, __ATOMIC_RELAXED)] = k;
    });
    parallelFor(bucketCount, [&](int b) { std::sort(positions + g.start[b], positions + g.start[b + 1]); });
    return g;
}

// Distinct vertex sets among occurrences of corners in the tetrahedra, numbered in order of
// first occurrence.
struct Numbering {
    // Per occurrence: its number.
    std::unique_ptr<FlatArray<int>> numberOf;
    // Per number: its first occurrence, and where its occurrences (ascending) start in members.
    std::vector<int> firstOccurrence;
    std::vector<int> membersStart;
    std::vector<int> memberCount;
    std::unique_ptr<Groups> members;
};

// Occurrence i is the corners cornerSets[i % S] of tetrahedron i / S; corners holds four per
// tetrahedron.
template <size_t N, size_t S>
Numbering numberVertexSets(const int* corners, size_t tetCount, size_t vertexCount, const int (&cornerSets)[S][N])
{
    using Key = std::array<int, N>;
    const auto keyOf = [&](int occurrence) {
        Key key;
        const size_t t = occurrence / S;
        for (size_t k = 0; k < N; ++k)
            key[k] = corners[4 * t + cornerSets[occurrence % S][k]];
        std::sort(key.begin(), key.end());
        return key;
    };
    const size_t count = S * tetCount;
    // Occurrences by their smallest vertex, then sorted by key within each vertex: equal keys
    // become runs, each led by its first occurrence.
    auto members = std::make_unique<Groups>(groupPositions(vertexCount, count, [&](int i) { return keyOf(i)[0]; }));
    auto groupOf = std::make_unique<FlatArray<int>>(count);
    FlatArray<int> runStart(count);
    FlatArray<int> runLength(count);
    int* const positions = members->positions->data();
    using Entries = std::vector<std::pair<Key, int>>;
    QuonMath::parallelForWithScratch<Entries>(vertexCount, [&](int v, Entries& entries) {
        const int first = members->start[v];
        const int last = members->start[v + 1];
        entries.clear();
        for (int j = first; j < last; ++j)
            entries.emplace_back(keyOf(positions[j]), positions[j]);
        std::sort(entries.begin(), entries.end());
        for (int j = 0; j < last - first;) {
            int end = j;
            for (; end < last - first && entries[end].first == entries[j].first; ++end) {
                positions[first + end] = entries[end].second;
                (*groupOf)[entries[end].second] = entries[j].second;
            }
            runStart[entries[j].second] = first + j;
            runLength[entries[j].second] = end - j;
            j = end;
        }
    });
    Numbering n;
    // groupOf holds each occurrence's first occurrence; that precedes it, so its number is
    // known by the time it is read and groupOf can take the numbers in place.
    FlatArray<int>& number = *groupOf;
    for (size_t i = 0; i < count; ++i) {
        if (number[i] == static_cast<int>(i)) {
            number[i] = static_cast<int>(n.firstOccurrence.size());
            n.firstOccurrence.push_back(static_cast<int>(i));
            n.membersStart.push_back(runStart[i]);
            n.memberCount.push_back(runLength[i]);
        } else {
            number[i] = number[number[i]];
        }
    }
    n.numberOf = std::move(groupOf);
    n.members = std::move(members);
    return n;
}

// Appends elements[elementOf(p)] for the positions p of one bucket, sizing the list once.
template <class T, class ElementOf>
void appendGroup(GPVector<T>& list, const Groups& groups, int bucket, ElementOf elementOf)
{
    list.items.reserve(list.size() + groups.size(bucket));
    for (const int* p = groups.begin(bucket); p != groups.end(bucket); ++p)
        list.add(elementOf(*p));
}

// The occurrences of a numbered vertex set (ascending), as tetrahedron positions.
template <size_t S>
void appendMemberTets(GPVector<Tet>& list, const Numbering& n, int number, const GPVector<Tet>& tets)
{
    list.items.reserve(list.size() + n.memberCount[number]);
    const int* members = n.members->positions->data() + n.membersStart[number];
    for (int m = 0; m < n.memberCount[number]; ++m)
        list.add(tets[members[m] / static_cast<int>(S)]);
}

// The first edge of vertex a (in the order of its edges: edge index, then end) whose other end
// is b, or noEdge. Position 2e of edgeEnds is edge e seen from its v0, 2e + 1 from its v1; only
// a query with a = b matches a's first edge.
int edgeFromTo(const Groups& edgeEnds, const FlatArray<int>& endVertex, int a, int b)
{
    if (edgeEnds.size(a) == 0)
        return noEdge;
    if (a == b)
        return *edgeEnds.begin(a) / 2;
    for (const int* p = edgeEnds.begin(a); p != edgeEnds.end(a); ++p) {
        if (endVertex[*p ^ 1] == b)
            return *p / 2;
    }
    return noEdge;
}
} // namespace

// Everything is first worked out on vertex, edge and face numbers; the lists are then filled
// once each, sized from those numbers.
void TetMesh::connect()
{
    const size_t vertexCount = vertices.size();
    packTetCorners();
    const int* corners = tetCorners.empty() ? nullptr : tetCorners[0].data();
    {
        const Groups tetsOfVertex =
            groupPositions(vertexCount, 4 * size_t(tets.size()), [corners](int p) { return corners[p]; });
        parallelFor(vertexCount, [&](int v) {
            appendGroup(vertices[v]->tets, tetsOfVertex, v, [this](int p) { return tets[p / 4]; });
        });
    }
    buildEdges();
    buildFaces();

    // The vertex numbers of every edge end (2e: v0, 2e + 1: v1) and face corner.
    const size_t edgeCount = edges.size();
    const size_t faceCount = faces.size();
    FlatArray<int> endVertex(2 * edgeCount);
    parallelFor(edgeCount, [&](int e) {
        endVertex[2 * size_t(e)] = edges[e]->v0->index;
        endVertex[2 * size_t(e) + 1] = edges[e]->v1->index;
    });
    FlatArray<int> faceCorners(3 * faceCount);
    parallelFor(faceCount, [&](int f) {
        for (int k = 0; k < 3; ++k)
            faceCorners[3 * size_t(f) + k] = faces[f]->vertices[k]->index;
    });
    const Groups facesOfVertex =
        groupPositions(vertexCount, 3 * faceCount, [&faceCorners](int p) { return faceCorners[p]; });
    const Groups edgeEndsOfVertex =
        groupPositions(vertexCount, 2 * edgeCount, [&endVertex](int p) { return endVertex[p]; });

    // Edge k of a face runs from its vertex k to vertex k + 1.
    FlatArray<int> faceEdges(3 * faceCount);
    parallelFor(faceCount, [&](int f) {
        const int* c = &faceCorners[3 * size_t(f)];
        for (int k = 0; k < 3; ++k)
            faceEdges[3 * size_t(f) + k] = edgeFromTo(edgeEndsOfVertex, endVertex, c[k], c[(k + 1) % 3]);
    });
    for (size_t k = 0; k < 3 * faceCount; ++k) {
        if (faceEdges[k] == noEdge)
            consolePrintLine("ERROR::TetMesh: face edge not found.");
    }
    const Groups facesOfEdge = groupPositions(edgeCount, 3 * faceCount, [&](int p) { return faceEdges[p]; });

    parallelFor(vertexCount, [&](int i) {
        TetVert* v = vertices[i];
        appendGroup(v->faces, facesOfVertex, i, [this](int p) { return faces[p / 3]; });
        appendGroup(v->edges, edgeEndsOfVertex, i, [this](int p) { return edges[p / 2]; });
        appendGroup(v->neighbors, edgeEndsOfVertex, i, [&](int p) { return vertices[endVertex[p ^ 1]]; });
    });
    parallelFor(edgeCount,
                [&](int e) { appendGroup(edges[e]->faces, facesOfEdge, e, [this](int p) { return faces[p / 3]; }); });
    FlatArray<char> oppositeMissing(faceCount);
    parallelFor(faceCount, [&](int i) {
        TetFace* f = faces[i];
        const int* c = &faceCorners[3 * size_t(i)];
        f->edges.items.reserve(3);
        for (int k = 0; k < 3; ++k) {
            if (faceEdges[3 * size_t(i) + k] != noEdge)
                f->edges.add(edges[faceEdges[3 * size_t(i) + k]]);
        }
        oppositeMissing[i] = 0;
        f->oppositeVertices.items.reserve(f->tets.size());
        for (const Tet* t : f->tets) {
            const int* tc = corners + 4 * size_t(t->index);
            const int* opposite = std::find_if(tc, tc + 4, [c](int v) { return v != c[0] && v != c[1] && v != c[2]; });
            if (opposite == tc + 4)
                ++oppositeMissing[i];
            else
                f->oppositeVertices.add(vertices[*opposite]);
        }
    });
    for (size_t i = 0; i < faceCount; ++i) {
        for (int k = 0; k < oppositeMissing[i]; ++k)
            consolePrintLine("ERROR::TetMesh: opposite vertex not found.");
    }
    markBoundary();
}

// An edge is numbered by its first occurrence in (tetrahedron, vertex pair) order and keeps
// that occurrence's direction; its tetrahedra are those of its occurrences, in order.
void TetMesh::buildEdges()
{
    const int* corners = packedTetCorners().empty() ? nullptr : tetCorners[0].data();
    const auto numbering = numberVertexSets(corners, tets.size(), vertices.size(), tetEdgePairs);
    const size_t base = edges.size();
    edgeArena.append(edges, numbering.firstOccurrence.size(), [&](int i, void* place) {
        const int occurrence = numbering.firstOccurrence[i];
        const int* c = corners + 4 * size_t(occurrence / 6);
        const int* pair = tetEdgePairs[occurrence % 6];
        auto* e = new (place) TetEdge(vertices[c[pair[0]]], vertices[c[pair[1]]]);
        appendMemberTets<6>(e->tets, numbering, i, tets);
        return e;
    });
    parallelFor(tets.size(), [&](int i) {
        Tet* t = tets[i];
        t->edges.items.reserve(t->edges.size() + 6);
        for (int k = 0; k < 6; ++k)
            t->edges.add(edges[static_cast<int>(base) + (*numbering.numberOf)[6 * size_t(i) + k]]);
        t->mark = 1;
    });
    for (const Tet* t : tets) {
        if (t->edges.size() != 6)
            consolePrintLine("ERROR::TetMesh: wrong number of edges in tet.");
    }
}

// A face is numbered by its first occurrence in (tetrahedron, opposite vertex) order and keeps
// that tetrahedron's vertex order; its tetrahedra are those of its occurrences, in order.
void TetMesh::buildFaces()
{
    QuonMath::deleteElements(faces, &faceArena);
    const int* corners = packedTetCorners().empty() ? nullptr : tetCorners[0].data();
    const auto numbering = numberVertexSets(corners, tets.size(), vertices.size(), tetFaceCorners);
    faceArena.append(faces, numbering.firstOccurrence.size(), [&](int i, void* place) {
        const int occurrence = numbering.firstOccurrence[i];
        const int* c = corners + 4 * size_t(occurrence / 4);
        const int* order = tetFaceCorners[occurrence % 4];
        auto* f = new (place) TetFace(vertices[c[order[0]]], vertices[c[order[1]]], vertices[c[order[2]]]);
        appendMemberTets<4>(f->tets, numbering, i, tets);
        return f;
    });
    parallelFor(tets.size(), [&](int i) {
        Tet* t = tets[i];
        t->faces.clear();
        t->faces.items.reserve(4);
        for (int k = 0; k < 4; ++k)
            t->faces.add(faces[(*numbering.numberOf)[4 * size_t(i) + k]]);
        t->mark = 1;
    });
}

void TetMesh::computeFaceNormals()
{
    parallelFor(faces.size(), [this](int i) {
        TetFace* f = faces[i];
        const Vector3& v0 = f->vertices[0]->position;
        const Vector3& v1 = f->vertices[1]->position;
        const Vector3& v2 = f->vertices[2]->position;
        f->normal = Vector3::cross(v1 - v0, v0 - v2).normalized();
        if (f->tets.size() != 1)
            return;
        f->boundary = 1;
        if (f->oppositeVertices.size() == 1 && Vector3::dot(f->normal, f->oppositeVertices[0]->position - v0) > 0.0) {
            std::swap(f->vertices[0], f->vertices[2]);
            f->normal = -f->normal;
        }
    });
}

void TetMesh::markBoundary()
{
    for (TetFace* f : faces) {
        if (f->tets.size() != 1)
            continue;
        f->tets[0]->boundary = 1;
        for (TetVert* v : f->vertices)
            v->boundary = 1;
    }
}
