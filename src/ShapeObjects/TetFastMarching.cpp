#include "ShapeObjects/TetFastMarching.h"

#include "ShapeObjects/TetMesh.h"
#include "ShapeObjects/TetWalks.h"
#include "gui/console/ConsoleLog.h"
#include "math/GeometryHelpers.h"
#include "math/Matrix33.h"
#include "math/Preconditions.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

using QuonMath::Vector3;

namespace {
constexpr double infinity = std::numeric_limits<double>::infinity();
// Polyline segments searched on each side of a vertex's source point.
constexpr int nearestSearchSegments = 10;

// The queue of one march: a binary heap in the skip list's order (key, then address) with each
// vertex's place in it, so a lowered key moves the vertex up. The order is total, so the vertices
// come out as the skip list gives them, without a node allocation per insertion and a pointer
// chase per level.
class MarchQueue {
public:
    explicit MarchQueue(size_t vertexCount) : place(vertexCount, -1) {}

    bool empty() const { return heap.empty(); }
    // The vertex pop would return; the queue must not be empty.
    const TetVert* top() const { return heap.front(); }
    void push(TetVert* v)
    {
        heap.push_back(v);
        place[v->index] = static_cast<int>(heap.size()) - 1;
        moveUp(heap.size() - 1);
    }
    // v is queued and its key has just been lowered.
    void lowered(TetVert* v) { moveUp(static_cast<size_t>(place[v->index])); }
    TetVert* pop()
    {
        TetVert* first = heap.front();
        place[first->index] = -1;
        TetVert* last = heap.back();
        heap.pop_back();
        if (!heap.empty()) {
            heap[0] = last;
            place[last->index] = 0;
            moveDown(0);
        }
        return first;
    }

private:
    static bool before(const TetVert* a, const TetVert* b)
    {
        const int c = compareElementKeys(a, b);
        return c < 0 || (c == 0 && std::less<const TetVert*>()(a, b));
    }
    void set(size_t i, TetVert* v)
    {
        heap[i] = v;
        place[v->index] = static_cast<int>(i);
    }
    void moveUp(size_t i)
    {
        TetVert* v = heap[i];
        while (i > 0 && before(v, heap[(i - 1) / 2])) {
            set(i, heap[(i - 1) / 2]);
            i = (i - 1) / 2;
        }
        set(i, v);
    }
    void moveDown(size_t i)
    {
        TetVert* v = heap[i];
        for (;;) {
            size_t child = 2 * i + 1;
            if (child >= heap.size())
                break;
            if (child + 1 < heap.size() && before(heap[child + 1], heap[child]))
                ++child;
            if (!before(heap[child], v))
                break;
            set(i, heap[child]);
            i = child;
        }
        set(i, v);
    }

    std::vector<TetVert*> heap;
    // By vertex index: the place in heap, −1 when not queued.
    std::vector<int> place;
};

// A vertex record's key, position and the head of its neighbour list span its first two lines.
void prefetchRecord(const TetVert* v)
{
    __builtin_prefetch(v);
    __builtin_prefetch(reinterpret_cast<const char*>(v) + 64);
}

} // namespace

TetFastMarching::TetFastMarching(TetMesh* mesh_) : mesh(mesh_) {}

void TetFastMarching::sizeToMesh()
{
    if (state.size() != mesh->vertices.size())
        reset();
}

void TetFastMarching::reset()
{
    const QuonMath::GPVector<TetVert>& vertices = mesh->vertices;
    state.init(vertices, far);
    distance.init(vertices, 0.0);
    source.init(vertices, -1);
    offered.init(vertices, infinity);
    for (TetVert* v : vertices)
        v->key = infinity;
    nearestPoint.init(vertices, nullptr);
    nearestPosition.init(vertices, Vector3());
    touched.clear();
    queue = std::make_unique<QuonMath::SkipList>(compareElementKeys, static_cast<int>(vertices.size()));
}

void TetFastMarching::clearTouched()
{
    sizeToMesh();
    for (TetVert* v : touched) {
        // A key must not change while its vertex is queued.
        if (state[v] == trial)
            queue->remove(v);
        state[v] = far;
        distance[v] = 0.0;
        source[v] = -1;
        nearestPoint[v] = nullptr;
        nearestPosition[v] = Vector3();
        v->key = infinity;
    }
    touched.clear();
}

void TetFastMarching::addTrial(TetVert* v, int src, double d)
{
    sizeToMesh();
    const double x = speed * d;
    const int from = src < 0 ? v->index : src;
    if (state[v] == far) {
        source[v] = from;
        v->key = x;
        queue->insert(v);
        state[v] = trial;
        touched.add(v);
    } else if (x < v->key) {
        source[v] = from;
        queue->remove(v);
        v->key = x;
        queue->insert(v);
    }
}

void TetFastMarching::seedBoundary()
{
    sizeToMesh();
    for (TetVert* v : mesh->vertices) {
        if (v->boundary)
            addTrial(v, v->index, 0.0);
    }
}

void TetFastMarching::offerTetVertices(const Tet* t, const Vector3& a, const Vector3& b, int src)
{
    for (TetVert* v : t->vertices) {
        Vector3 q;
        addTrial(v, src, QuonMath::closestPointOnSegment(a, b, v->position, q));
    }
}

void TetFastMarching::seedFromCurve(const TetPolyline& curve)
{
    sizeToMesh();
    const int count = curve.size();
    int first = 0;
    while (first < count && !curve.tets[first])
        ++first;
    if (first == count)
        return;
    TetWalk walk(*mesh, curve.tets[first]);
    for (int g = first; g + 1 < count && walk.tet; ++g) {
        const Vector3& start = curve.positions[g];
        const Vector3& end = curve.positions[g + 1];
        walk.beginSegment(start, end);
        Vector3 crossingStart = start;
        while (walk.tet && !walk.contains(end)) {
            const Tet* left = walk.tet;
            if (walk.step() == TetWalk::Step::Stalled) {
                // Seed the rest of the segment from here and find its end by search.
                offerTetVertices(left, crossingStart, end, g);
                crossingStart = end;
                walk.relocate(end);
                break;
            }
            const Vector3 x = walk.crossing();
            offerTetVertices(left, crossingStart, x, g);
            crossingStart = x;
        }
        if (walk.tet)
            offerTetVertices(walk.tet, crossingStart, end, g);
    }

    const int before = curve.prev(first);
    if (before < 0)
        return;
    const Vector3& p = curve.positions[first];
    const Vector3 toward = curve.positions[before] - p;
    double s = 0.0;
    if (exitFace(curve.tets[first], nullptr, p, toward, s))
        offerTetVertices(curve.tets[first], p, p + toward * s, before);
}

void TetFastMarching::march()
{
    QUON_PRECONDITION(mesh->packedTets().coversCorners(mesh->tets.size()));
    sizeToMesh();
    // The tetrahedra around a settled vertex and their corners come from the packed arrays, a
    // few contiguous lines, where the edge and tetrahedron records would cost a cache miss each.
    const PackedTetMesh& packed = mesh->packedTets();
    const QuonMath::GPVector<TetVert>& vertices = mesh->vertices;
    // The seeds move from the skip list into the march's own queue; both are empty at the end.
    MarchQueue marchQueue(vertices.size());
    while (auto* seed = static_cast<TetVert*>(queue->first())) {
        queue->remove(seed);
        marchQueue.push(seed);
    }
    while (!marchQueue.empty()) {
        TetVert* r = marchQueue.pop();
        state[r] = alive;
        if (r->key > cutoff)
            continue;
        const int ri = r->index;
        // The march waits on memory more than it computes: the lines r's step reads (its
        // tetrahedra, its neighbours' records, which hold every other corner) are asked for
        // together, and the next vertex's record and lists while r is worked on.
        for (const int* t = packed.tetsAroundBegin(ri); t != packed.tetsAroundEnd(ri); ++t)
            __builtin_prefetch(&packed.tets[*t]);
        for (const TetVert* p : r->neighbors)
            prefetchRecord(p);
        if (!marchQueue.empty()) {
            const TetVert* next = marchQueue.top();
            prefetchRecord(next);
            __builtin_prefetch(packed.tetsAroundBegin(next->index));
            if (!next->neighbors.empty())
                __builtin_prefetch(next->neighbors.begin());
        }
        // Each tetrahedron around r offers each of its other unsettled corners a candidate; a
        // neighbour takes the smallest, which does not depend on the order they come in.
        for (const int* t = packed.tetsAroundBegin(ri); t != packed.tetsAroundEnd(ri); ++t) {
            const std::array<int, 4>& c = packed.tets[*t].corners;
            for (const int pi : c) {
                if (pi == ri || state.values[pi] == alive)
                    continue;
                const TetVert* settled[2];
                int count = 0;
                for (const int v : c) {
                    if (v != ri && v != pi && state.values[v] == alive && count < 2)
                        settled[count++] = vertices[v];
                }
                const TetVert* p = vertices[pi];
                const double candidate = count == 2 ? updateFromTriangle(r, settled[0], settled[1], p)
                                                    : speed * (p->position - r->position).length() + r->key;
                if (candidate < offered.values[pi])
                    offered.values[pi] = candidate;
            }
        }
        for (TetVert* p : r->neighbors) {
            if (state[p] == alive)
                continue;
            const bool wasFar = state[p] == far;
            if (wasFar) {
                state[p] = trial;
                touched.add(p);
            }
            const double old = p->key;
            const double best = offered[p] < old ? offered[p] : old;
            // A queued vertex whose key stays keeps its place: the queue orders by key and
            // address only, so taking it out and back in would change nothing.
            if (wasFar || best < old) {
                p->key = best;
                if (wasFar)
                    marchQueue.push(p);
                else
                    marchQueue.lowered(p);
            }
            if (old > best)
                source[p] = source[r];
        }
        for (const int* t = packed.tetsAroundBegin(ri); t != packed.tetsAroundEnd(ri); ++t) {
            for (const int v : packed.tets[*t].corners)
                offered.values[v] = infinity;
        }
    }
    for (TetVert* v : touched)
        distance[v] = v->key;
}

double TetFastMarching::updateFromEdge(const TetVert* A, const TetVert* B, const TetVert* X) const
{
    const double ta = A->key;
    const double tb = B->key;
    const Vector3 e = B->position - A->position;
    const double length = e.length();
    const double r = Vector3::dot(X->position - A->position, e) / length / length;
    const double h = (A->position + e * r - X->position).length();
    const double a = tb - ta;
    const double v = std::sqrt(speed * speed * length * length - a * a);
    const double w = r - h * a / (v * length);
    if (w > 0.0 && w < 1.0)
        return ta + r * a + v * h / length;
    return std::min(ta + speed * (X->position - A->position).length(),
                    tb + speed * (X->position - B->position).length());
}

double TetFastMarching::updateFromTriangle(const TetVert* A, const TetVert* B, const TetVert* C, const TetVert* X) const
{
    const double ta = A->key;
    const Vector3 e1 = B->position - A->position;
    const Vector3 e2 = C->position - A->position;
    const double h = e1.length();
    const double r = e2.length();
    const Vector3 u1 = e1 / h;
    const Vector3 u2 = e2 / r;
    const double area2 = std::sin(QuonMath::angleBetween(e1, e2)) * h * r;
    const double w = Vector3::dot(e1, e2);
    const double dB = B->key - ta;
    const double dC = C->key - ta;
    const double K = std::sqrt(2.0 * dB * dC * w + speed * speed * area2 * area2 - dB * dB * r * r - dC * dC * h * h);
    const Vector3 n = Vector3::cross(u1, u2).normalized();
    const QuonMath::Matrix33 basis(u1.x, u2.x, n.x, u1.y, u2.y, n.y, u1.z, u2.z, n.z);
    const Vector3 coords = basis.inverse() * (X->position - A->position);
    const double p = coords.x / h;
    const double q = coords.y / r;
    const Vector3 foot = A->position + e1 * p + e2 * q;
    const double O = (X->position - foot).length();
    // The characteristic through X meets the triangle's plane at (wB, wC); the in-plane
    // gradient's components carry their signs, since the front may fall towards either corner.
    const double wB = p - (dB * r * r - dC * w) * O / (K * area2);
    const double wC = q - (dC * h * h - dB * w) * O / (K * area2);
    if (wB > 0.0 && wC > 0.0 && wB + wC < 1.0)
        return ta + p * dB + q * dC + O * K / area2;
    const double candidates[] = {ta + speed * (X->position - A->position).length(),
                                 B->key + speed * (X->position - B->position).length(),
                                 C->key + speed * (X->position - C->position).length(),
                                 updateFromEdge(B, C, X),
                                 updateFromEdge(A, C, X),
                                 updateFromEdge(A, B, X)};
    return *std::min_element(std::begin(candidates), std::end(candidates));
}

void TetFastMarching::findNearestCurvePoints(const TetPolyline& curve)
{
    const int count = curve.size();
    struct Nearest {
        double distance;
        Vector3 position;
        int point;
    };
    for (TetVert* v : touched) {
        const int s = source[v];
        if (s < 0 || s >= count) {
            consoleError("couldn't find nearest point: idx = %d", s);
            continue;
        }
        // Over up to ten segments along step; each segment is kept by its first point in
        // polyline order, which going backwards is the farther end.
        const auto search = [&](int (TetPolyline::*step)(int) const, bool keepFar) {
            Nearest best{infinity, curve.positions[s], s};
            int g = s;
            for (int k = 0; k < nearestSearchSegments && (curve.*step)(g) >= 0; ++k, g = (curve.*step)(g)) {
                const int other = (curve.*step)(g);
                Vector3 q;
                const double d =
                    speed * QuonMath::closestPointOnSegment(curve.positions[g], curve.positions[other], v->position, q);
                if (d < best.distance)
                    best = {d, q, keepFar ? other : g};
            }
            return best;
        };
        const Nearest forward = search(&TetPolyline::next, false);
        const Nearest backward = search(&TetPolyline::prev, true);
        const Nearest& best = forward.distance < backward.distance ? forward : backward;
        distance[v] = best.distance;
        nearestPoint[v] = curve.points[best.point];
        nearestPosition[v] = best.position;
    }
}
