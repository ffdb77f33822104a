// TetMesh::connect and its passes. Edges and faces shared between tetrahedra are found by
// grouping their occurrences in the tetrahedra by sorted vertex indices, and every incidence
// list is filled from flat groups counted before they are filled: searching the vertices'
// lists and growing millions of small lists an item at a time spent the build in cache misses
// and the allocator. Edges and faces are made in the mesh's arenas (one allocation per kind,
// first touched by the threads that fill them); the tetrahedra's and faces' lists hold their
// items in place, and each pass carves the vertices' lists from one block of the mesh's list
// pool, every vertex's slots at an offset the counts give. The edges' lists and the
// tetrahedra's and faces' edges are found from the vertices' lists when read. The passes run in
// parallel; each writes only its own element or slot, and every order follows from the element
// indices alone, so the result does not depend on the thread count.

#include "ShapeObjects/TetMesh.h"

#include "ShapeObjects/PackedTetMesh.h"
#include "gui/console/ConsoleLog.h"
#include "math/FlatArray.h"
#include "math/ParallelPass.h"
#include "math/Preconditions.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

using QuonMath::FlatArray;
using QuonMath::GPVector;
using QuonMath::ListCarving;
using QuonMath::Vector3;
using QuonMath::appendElements;
using QuonMath::parallelFor;

namespace {
// The vertex orders of the faces opposite v0, v1, v2 and v3.
constexpr int tetFaceCorners[4][3] = {{1, 2, 3}, {2, 3, 0}, {3, 0, 1}, {0, 1, 2}};

// Values grouped by a bucket number; each bucket lists its values ascending.
template <class T>
struct GroupsOf {
    explicit GroupsOf(size_t bucketCount) : start(bucketCount + 1) {}

    FlatArray<int> start;
    std::unique_ptr<FlatArray<T>> values;

    const T* begin(int bucket) const { return values->data() + start[bucket]; }
    const T* end(int bucket) const { return values->data() + start[bucket + 1]; }
    long size(int bucket) const { return start[bucket + 1] - start[bucket]; }
};
using Groups = GroupsOf<int>;

// Groups valueOf(position) for the positions 0 .. count − 1 by bucketOf(position); a negative
// bucket leaves the position out. Values are counted and scattered in parallel, then each bucket
// is sorted, which restores their order whatever the scatter order was.
template <class T, class BucketOf, class ValueOf>
GroupsOf<T> groupValues(size_t bucketCount, size_t count, BucketOf bucketOf, ValueOf valueOf)
{
    GroupsOf<T> g(bucketCount);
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
    g.values = std::make_unique<FlatArray<T>>(g.start[bucketCount]);
    T* const values = g.values->data();
    parallelFor(count, [&](int k) {
        const int b = bucketOf(k);
        if (b < 0)
            return;
        values[__atomic_fetch_add(&next[b], 1, __ATOMIC_RELAXED)] = valueOf(k);
    });
    parallelFor(bucketCount, [&](int b) { std::sort(values + g.start[b], values + g.start[b + 1]); });
    return g;
}

// The positions 0 .. count − 1 grouped by bucketOf(position), as groupValues.
template <class BucketOf>
Groups groupPositions(size_t bucketCount, size_t count, BucketOf bucketOf)
{
    return groupValues<int>(bucketCount, count, bucketOf, [](int k) { return k; });
}

// An occurrence's sorted vertices, then the occurrence itself: sorted, these order the
// occurrences by vertex set (smallest vertex first), and within a set by occurrence.
struct OccurrenceKey {
    // The first two vertices.
    uint64_t leading;
    // The third vertex (0 for an edge), then the occurrence.
    uint64_t trailing;

    bool operator<(const OccurrenceKey& other) const
    {
        return leading < other.leading || (leading == other.leading && trailing < other.trailing);
    }
    bool sameSet(const OccurrenceKey& other) const
    {
        return leading == other.leading && trailing >> 32 == other.trailing >> 32;
    }
    int occurrence() const { return static_cast<int>(static_cast<uint32_t>(trailing)); }
};

// Distinct vertex sets among occurrences of corners in the tetrahedra, numbered in order of
// first occurrence. The arrays are left unset until the passes fill them, so that no one thread
// zeroes them first and takes all their page faults.
struct Numbering {
    // Per number: its first occurrence.
    FlatArray<int> firstOccurrence;
    // With members only. Per occurrence: its number.
    std::unique_ptr<FlatArray<int>> numberOf;
    // Per number: where its occurrences (ascending) start in members, and how many there are.
    FlatArray<int> membersStart;
    FlatArray<int> memberCount;
    // The occurrences, each set's together.
    std::unique_ptr<FlatArray<int>> members;
};

// The positions of the set flags, ascending: counted per stretch, then written at the offsets
// the counts give.
FlatArray<int> positionsOfSetFlags(const FlatArray<char>& flags)
{
    constexpr long stretch = 1 << 14;
    const long count = static_cast<long>(flags.size());
    const long stretches = (count + stretch - 1) / stretch;
    std::vector<int> before(stretches + 1, 0);
    QuonMath::parallelChunks(stretches, 1, 2, [&](long first, long last) {
        for (long s = first; s < last; ++s)
            before[s + 1] = static_cast<int>(
                std::count(flags.data() + s * stretch, flags.data() + std::min(count, (s + 1) * stretch), 1));
    });
    for (long s = 0; s < stretches; ++s)
        before[s + 1] += before[s];
    FlatArray<int> positions(static_cast<size_t>(before[stretches]));
    QuonMath::parallelChunks(stretches, 1, 2, [&](long first, long last) {
        for (long s = first; s < last; ++s) {
            int* out = positions.data() + before[s];
            for (long i = s * stretch; i < std::min(count, (s + 1) * stretch); ++i)
                if (flags[i])
                    *out++ = static_cast<int>(i);
        }
    });
    return positions;
}

// Occurrence i is the corners cornerSets[i % S] of tetrahedron i / S; corners holds four per
// tetrahedron. An occurrence is led by its smallest vertex: each vertex's occurrences, found among
// the tetrahedra around it, are sorted as packed keys, which puts equal sets together. A global
// scatter of all keys into per-vertex buckets spent the time in fresh pages and atomic counts.
// Each set's numbers and members are found only when asked for (the edges need their first
// occurrences alone): every array per occurrence is fresh memory that its first writes fault in.
template <size_t N, size_t S>
Numbering numberVertexSets(const int* corners, size_t tetCount, const PackedTetMesh& around, size_t vertexCount,
                           const int (&cornerSets)[S][N], bool withMembers)
{
    static_assert(N == 2 || N == 3, "edges and faces");
    const size_t count = S * tetCount;
    // Calls visit(key) for every occurrence vertex v leads.
    const auto visitLedBy = [&](int v, auto&& visit) {
        int previous = -1;
        for (const int* t = around.tetsAroundBegin(v); t != around.tetsAroundEnd(v); ++t) {
            // A tetrahedron that repeats v is listed once per repetition.
            if (*t == previous)
                continue;
            previous = *t;
            const int* c = corners + 4 * size_t(*t);
            for (size_t s = 0; s < S; ++s) {
                std::array<uint32_t, 3> set{};
                for (size_t k = 0; k < N; ++k)
                    set[k] = static_cast<uint32_t>(c[cornerSets[s][k]]);
                std::sort(set.begin(), set.begin() + N);
                if (set[0] != static_cast<uint32_t>(v))
                    continue;
                const uint32_t occurrence = static_cast<uint32_t>(S * size_t(*t) + s);
                visit(OccurrenceKey{uint64_t{set[0]} << 32 | set[1], uint64_t{set[2]} << 32 | occurrence});
            }
        }
    };
    FlatArray<char> isFirst(count);
    // The members lie vertex by vertex, each vertex's in the order of its sorted keys: counted
    // first, so the sorting pass puts them in place.
    FlatArray<int> ledStart(withMembers ? vertexCount + 1 : 0);
    std::unique_ptr<FlatArray<int>> members;
    if (withMembers) {
        parallelFor(vertexCount, [&](int v) {
            int led = 0;
            visitLedBy(v, [&led](const OccurrenceKey&) { ++led; });
            ledStart[v + 1] = led;
        });
        ledStart[0] = 0;
        for (size_t v = 0; v < vertexCount; ++v)
            ledStart[v + 1] += ledStart[v];
        members = std::make_unique<FlatArray<int>>(count);
    }
    // Each run of equal sets starts with its first occurrence; every occurrence is led by one
    // vertex, so every flag is written.
    QuonMath::parallelForWithScratch<std::vector<OccurrenceKey>>(vertexCount, [&](int v, auto& keys) {
        keys.clear();
        visitLedBy(v, [&keys](const OccurrenceKey& key) { keys.push_back(key); });
        std::sort(keys.begin(), keys.end());
        for (size_t j = 0; j < keys.size(); ++j) {
            isFirst[keys[j].occurrence()] = j == 0 || !keys[j].sameSet(keys[j - 1]) ? 1 : 0;
            if (members)
                (*members)[ledStart[v] + j] = keys[j].occurrence();
        }
    });
    Numbering n;
    n.firstOccurrence = positionsOfSetFlags(isFirst);
    if (!withMembers)
        return n;
    const size_t numbers = n.firstOccurrence.size();
    n.membersStart = FlatArray<int>(numbers);
    n.memberCount = FlatArray<int>(numbers);
    n.numberOf = std::make_unique<FlatArray<int>>(count);
    FlatArray<int>& number = *n.numberOf;
    parallelFor(numbers, [&](int k) { number[n.firstOccurrence[k]] = k; });
    // A run reaches to the next first occurrence (each vertex's members start with one).
    parallelFor(count, [&](int j) {
        const FlatArray<int>& m = *members;
        if (!isFirst[m[j]])
            return;
        const int k = number[m[j]];
        size_t end = j + 1;
        for (; end < count && !isFirst[m[end]]; ++end)
            number[m[end]] = k;
        n.membersStart[k] = j;
        n.memberCount[k] = static_cast<int>(end - j);
    });
    n.members = std::move(members);
    return n;
}

// Appends elementOf(p) for the values p of a range, sizing the list once.
template <class List, class ElementOf>
void appendRange(List& list, const int* begin, const int* end, ElementOf elementOf)
{
    list.reserve(list.size() + (end - begin));
    for (const int* p = begin; p != end; ++p)
        list.add(elementOf(*p));
}

// Appends elements[elementOf(p)] for the positions p of one bucket, sizing the list once.
template <class List, class ElementOf>
void appendGroup(List& list, const Groups& groups, int bucket, ElementOf elementOf)
{
    appendRange(list, groups.begin(bucket), groups.end(bucket), elementOf);
}

// The occurrences of a numbered vertex set (ascending), as tetrahedron positions.
template <size_t S, class List>
void appendMemberTets(List& list, const Numbering& n, int number, const GPVector<Tet>& tets)
{
    list.reserve(list.size() + n.memberCount[number]);
    const int* members = n.members->data() + n.membersStart[number];
    for (int m = 0; m < n.memberCount[number]; ++m)
        list.add(tets[members[m] / static_cast<int>(S)]);
}

// The numbers connect's passes after the faces group by, worked out with the faces.
struct ConnectNumbers {
    // The vertex of every edge end: 2e is edge e's v0, 2e + 1 its v1.
    FlatArray<int> endVertex;
    // Each vertex's edge ends (positions into endVertex), ascending.
    Groups edgeEndsOfVertex{0};
    // Per face: its three vertices.
    FlatArray<int> faceCorners;
};

// Each face is made once with its lists; the opposite vertices' check comes from the numbers,
// not from the records of the faces and tetrahedra read again.
ConnectNumbers makeFaces(TetMesh& mesh, const PackedTetMesh& around, QuonMath::ElementArena<TetFace>& faceArena)
{
    GPVector<TetVert>& vertices = mesh.vertices;
    GPVector<TetEdge>& edges = mesh.edges;
    GPVector<TetFace>& faces = mesh.faces;
    GPVector<Tet>& tets = mesh.tets;
    QuonMath::deleteElements(faces, &faceArena);
    const int* corners = mesh.packedTetCorners().empty() ? nullptr : mesh.packedTetCorners()[0].data();
    const size_t vertexCount = vertices.size();
    ConnectNumbers numbers;
    const size_t edgeCount = edges.size();
    FlatArray<int>& endVertex = numbers.endVertex = FlatArray<int>(2 * edgeCount);
    parallelFor(edgeCount, [&](int e) {
        endVertex[2 * size_t(e)] = edges[e]->v0->index;
        endVertex[2 * size_t(e) + 1] = edges[e]->v1->index;
    });
    numbers.edgeEndsOfVertex = groupPositions(vertexCount, 2 * edgeCount, [&endVertex](int p) { return endVertex[p]; });

    const auto numbering = numberVertexSets(corners, tets.size(), around, vertexCount, tetFaceCorners, true);
    const size_t faceCount = numbering.firstOccurrence.size();
    FlatArray<int>& faceCorners = numbers.faceCorners = FlatArray<int>(3 * faceCount);
    parallelFor(faceCount, [&](int f) {
        const int occurrence = numbering.firstOccurrence[f];
        const int* c = corners + 4 * size_t(occurrence / 4);
        const int* order = tetFaceCorners[occurrence % 4];
        int* fc = &faceCorners[3 * size_t(f)];
        for (int k = 0; k < 3; ++k)
            fc[k] = c[order[k]];
    });

    // A face's and a tetrahedron's lists hold their items in place.
    const size_t tetCount = tets.size();
    FlatArray<char> oppositeMissing(faceCount);
    faceArena.append(faces, faceCount, [&](int i, void* place) {
        const int* fc = &faceCorners[3 * size_t(i)];
        TetFace* f = new (place) TetFace(vertices[fc[0]], vertices[fc[1]], vertices[fc[2]]);
        appendMemberTets<4>(f->tets, numbering, i, tets);
        // Occurrence m is the face opposite corner m % 4 of tetrahedron m / 4: that corner is
        // the opposite vertex, unless the tetrahedron repeats a vertex and has none.
        const int* members = numbering.members->data() + numbering.membersStart[i];
        oppositeMissing[i] = 0;
        for (int m = 0; m < numbering.memberCount[i]; ++m) {
            const int opposite = corners[members[m]];
            if (opposite == fc[0] || opposite == fc[1] || opposite == fc[2])
                ++oppositeMissing[i];
        }
        return f;
    });
    for (size_t i = 0; i < faceCount; ++i) {
        for (int k = 0; k < oppositeMissing[i]; ++k)
            consolePrintLine("ERROR::TetMesh: opposite vertex not found.");
    }
    parallelFor(tetCount, [&](int i) {
        Tet* t = tets[i];
        t->faces.clear();
        for (int k = 0; k < 4; ++k)
            t->faces.add(faces[(*numbering.numberOf)[4 * size_t(i) + k]]);
        t->mark = 1;
    });
    return numbers;
}

} // namespace

// Everything is first worked out on vertex, edge and face numbers; the lists are then filled
// once each, sized from those numbers.
void TetMesh::connect()
{
    const size_t vertexCount = vertices.size();
    packTetCorners();
    // The tetrahedra around each vertex: the vertices' lists, and the edges' and faces' numbering.
    packed.packCorners(vertices, tetCorners);
    {
        void** const slots = listPool.take(packed.tetsAround.size());
        parallelFor(vertexCount, [&](int v) {
            const ListCarving carving(slots, size_t(packed.tetsAroundStart[v]),
                                      size_t(packed.tetsAroundEnd(v) - packed.tetsAroundBegin(v)));
            appendRange(vertices[v]->tets, packed.tetsAroundBegin(v), packed.tetsAroundEnd(v),
                        [this](int t) { return tets[t]; });
        });
    }
    buildEdges();
    const ConnectNumbers numbers = makeFaces(*this, packed, faceArena);

    const size_t faceCount = faces.size();
    const FlatArray<int>& faceCorners = numbers.faceCorners;
    const FlatArray<int>& endVertex = numbers.endVertex;
    const Groups& edgeEndsOfVertex = numbers.edgeEndsOfVertex;
    const Groups facesOfVertex =
        groupPositions(vertexCount, 3 * faceCount, [&faceCorners](int p) { return faceCorners[p]; });

    // A vertex's faces, edges and neighbours lie together.
    const size_t vertexSlots =
        size_t(facesOfVertex.start[vertexCount]) + 2 * size_t(edgeEndsOfVertex.start[vertexCount]);
    void** const slots = listPool.take(vertexSlots);
    parallelFor(vertexCount, [&](int i) {
        TetVert* v = vertices[i];
        const ListCarving carving(slots, size_t(facesOfVertex.start[i]) + 2 * size_t(edgeEndsOfVertex.start[i]),
                                  size_t(facesOfVertex.size(i)) + 2 * size_t(edgeEndsOfVertex.size(i)));
        appendGroup(v->faces, facesOfVertex, i, [this](int p) { return faces[p / 3]; });
        appendGroup(v->edges, edgeEndsOfVertex, i, [this](int p) { return edges[p / 2]; });
        appendGroup(v->neighbors, edgeEndsOfVertex, i, [&](int p) { return vertices[endVertex[p ^ 1]]; });
    });
    markBoundary();
}

// An edge is numbered by its first occurrence in (tetrahedron, vertex pair) order and keeps
// that occurrence's direction. Its tetrahedra, and a tetrahedron's edges, are found when read.
void TetMesh::buildEdges()
{
    const int* corners = packedTetCorners().empty() ? nullptr : tetCorners[0].data();
    QUON_PRECONDITION(packed.coversCorners(tets.size()));
    const auto numbering = numberVertexSets(corners, tets.size(), packed, vertices.size(), Tet::edgeEnds, false);
    edgeArena.append(edges, numbering.firstOccurrence.size(), [&](int i, void* place) {
        const int occurrence = numbering.firstOccurrence[i];
        const int* c = corners + 4 * size_t(occurrence / 6);
        const int* pair = Tet::edgeEnds[occurrence % 6];
        return new (place) TetEdge(vertices[c[pair[0]]], vertices[c[pair[1]]]);
    });
}

// A face is numbered by its first occurrence in (tetrahedron, opposite vertex) order and keeps
// that tetrahedron's vertex order; its tetrahedra are those of its occurrences, in order.
void TetMesh::buildFaces()
{
    QUON_PRECONDITION((tets.empty() || !edges.empty()) && packed.coversCorners(tets.size()));
    makeFaces(*this, packed, faceArena);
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
        const auto opposite = f->oppositeVertices();
        if (opposite.size() == 1 && Vector3::dot(f->normal, opposite[0]->position - v0) > 0.0) {
            std::swap(f->vertices[0], f->vertices[2]);
            f->turned ^= 1;
            f->normal = -f->normal;
        }
    });
}

void TetMesh::markBoundary()
{
    // Faces that share a tetrahedron or a vertex set the same flag to the same value, so the
    // stores are atomic but need no order.
    parallelFor(faces.size(), [this](int i) {
        const TetFace* f = faces[i];
        if (f->tets.size() != 1)
            return;
        __atomic_store_n(&f->tets[0]->boundary, uint8_t(1), __ATOMIC_RELAXED);
        for (TetVert* v : f->vertices)
            __atomic_store_n(&v->boundary, uint8_t(1), __ATOMIC_RELAXED);
    });
}
