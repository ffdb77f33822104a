#include "ShapeObjects/TetFastMarching.h"

#include "Fields/Hyperstreamline.h"
#include "Fields/StreamPoint.h"
#include "ShapeObjects/TetMesh.h"
#include "gui/console/ConsoleLog.h"
#include "math/GeometryHelpers.h"
#include "math/Matrix33.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

using QuonMath::Vector3;

namespace {
constexpr double infinity = std::numeric_limits<double>::infinity();
// Window of a face crossing along a segment, in units of the whole segment.
constexpr double crossingMin = 1e-13;
constexpr double crossingMax = 1.0000000000001;
// Polyline segments searched on each side of a vertex's source point.
constexpr int nearestSearchSegments = 10;

// The polyline's points from its head along the next links; a closed polyline ends where it
// comes back to its head.
std::vector<StreamPoint*> polylinePoints(const Hyperstreamline* curve)
{
    std::vector<StreamPoint*> points;
    for (StreamPoint* p = curve->head; p && !(p == curve->head && !points.empty()); p = p->next)
        points.push_back(p);
    return points;
}

// The first face of t other than skip that the ray from origin along dir crosses inside the
// window, with its parameter; null when none is.
TetFace* crossedFace(const Tet* t, const TetFace* skip, const Vector3& origin, const Vector3& dir, double& s)
{
    for (TetFace* f : t->faces) {
        double u, v;
        if (f != skip &&
            QuonMath::intersectRayTriangle(f->vertices[0]->position, f->vertices[1]->position,
                                           f->vertices[2]->position, origin, dir, u, v, s) &&
            s > crossingMin && s <= crossingMax)
            return f;
    }
    return nullptr;
}
} // namespace

TetFastMarching::TetFastMarching(TetMesh* mesh_) : mesh(mesh_)
{
    reset();
}

void TetFastMarching::reset()
{
    const QuonMath::GPVector<TetVert>& vertices = mesh->vertices;
    state.init(vertices, far);
    distance.init(vertices, 0.0);
    source.init(vertices, -1);
    for (TetVert* v : vertices)
        v->key = infinity;
    nearestPoint.init(vertices, nullptr);
    nearestPosition.init(vertices, Vector3());
    touched.clear();
    queue = std::make_unique<QuonMath::SkipList>(compareElementKeys, static_cast<int>(vertices.size()));
}

void TetFastMarching::clearTouched()
{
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

void TetFastMarching::seedFromCurve(Hyperstreamline* curve)
{
    const std::vector<StreamPoint*> points = polylinePoints(curve);
    for (size_t i = 0; i < points.size(); ++i)
        points[i]->index = static_cast<int>(i);
    const auto first = std::find_if(points.begin(), points.end(), [](const StreamPoint* p) { return p->tet; });
    if (first == points.end())
        return;
    // A straight segment crosses each tetrahedron at most once; more steps mean rounding at an
    // edge or a vertex keeps the walk in place.
    const size_t maxCrossings = mesh->tets.size();
    Tet* t = (*first)->tet;
    const TetFace* lastCrossed = nullptr;
    for (auto g = first; g + 1 != points.end() && t; ++g) {
        const StreamPoint* G = *g;
        const Vector3& end = (*(g + 1))->position;
        const Vector3 start = G->position;
        const Vector3 dir = end - start;
        Vector3 crossingStart = start;
        size_t crossings = 0;
        while (t && !t->contains(end)) {
            double s = 0.0;
            TetFace* f = crossedFace(t, lastCrossed, start, dir, s);
            if (!f || ++crossings > maxCrossings) {
                // Stalled: seed the rest of the segment from here and find its end by search.
                offerTetVertices(t, crossingStart, end, G->index);
                crossingStart = end;
                t = mesh->locatePoint(end);
                break;
            }
            const Vector3 x = start + dir * s;
            offerTetVertices(t, crossingStart, x, G->index);
            crossingStart = x;
            if (f->tets.size() < 2) {
                t = nullptr;
                break;
            }
            t = f->tets[0] == t ? f->tets[1] : f->tets[0];
            lastCrossed = f;
        }
        if (t)
            offerTetVertices(t, crossingStart, end, G->index);
    }

    const StreamPoint* p = *first;
    if (!p->prev)
        return;
    const StreamPoint* q = p->prev;
    double s = 0.0;
    if (crossedFace(p->tet, nullptr, p->position, q->position - p->position, s))
        offerTetVertices(p->tet, p->position, p->position + (q->position - p->position) * s, q->index);
}

void TetFastMarching::march()
{
    while (auto* r = static_cast<TetVert*>(queue->first())) {
        queue->remove(r);
        state[r] = alive;
        if (r->key > cutoff)
            continue;
        for (size_t i = 0; i < r->neighbors.size(); ++i) {
            TetVert* p = r->neighbors[i];
            const TetEdge* e = r->edges[i];
            if (state[p] == alive)
                continue;
            const bool wasFar = state[p] == far;
            if (wasFar) {
                state[p] = trial;
                touched.add(p);
            }
            const double old = p->key;
            double best = old;
            for (const Tet* t : e->tets) {
                const TetVert* settled[2];
                int count = 0;
                for (const TetVert* v : t->vertices) {
                    if (v != r && v != p && state[v] == alive && count < 2)
                        settled[count++] = v;
                }
                const double c = count == 2 ? updateFromTriangle(r, settled[0], settled[1], p)
                                            : speed * (p->position - r->position).length() + r->key;
                if (c < best)
                    best = c;
            }
            // A queued vertex whose key stays keeps its place: the queue orders by key and
            // address only, so taking it out and back in would change nothing.
            if (wasFar || best < old) {
                if (!wasFar)
                    queue->remove(p);
                p->key = best;
                queue->insert(p);
            }
            if (old > best)
                source[p] = source[r];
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

double TetFastMarching::updateFromTriangle(const TetVert* A, const TetVert* B, const TetVert* C,
                                           const TetVert* X) const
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
    const double K =
        std::sqrt(2.0 * dB * dC * w + speed * speed * area2 * area2 - dB * dB * r * r - dC * dC * h * h);
    const Vector3 n = Vector3::cross(u1, u2).normalized();
    const QuonMath::Matrix33 basis(u1.x, u2.x, n.x, u1.y, u2.y, n.y, u1.z, u2.z, n.z);
    const Vector3 coords = basis.inverse() * (X->position - A->position);
    const double p = coords.x / h;
    const double q = coords.y / r;
    const Vector3 foot = A->position + e1 * p + e2 * q;
    const double O = (X->position - foot).length();
    const double wB = p - std::abs(dB * r * r - dC * w) * O / (K * area2);
    const double wC = q - std::abs(dC * h * h - dB * w) * O / (K * area2);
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

void TetFastMarching::findNearestCurvePoints(Hyperstreamline* curve)
{
    const std::vector<StreamPoint*> points = polylinePoints(curve);
    const int count = static_cast<int>(points.size());
    struct Nearest {
        double distance;
        Vector3 position;
        StreamPoint* point;
    };
    for (TetVert* v : touched) {
        const int s = source[v];
        if (s < 0 || s >= count) {
            consoleError("couldn't find nearest point: idx = %d", s);
            continue;
        }
        StreamPoint* P = points[s];
        // Over up to ten segments along step; each segment is kept by its first point in
        // polyline order, which going backwards is the farther end.
        const auto search = [&](StreamPoint* StreamPoint::*step, bool keepFar) {
            Nearest best{infinity, P->position, P};
            StreamPoint* g = P;
            for (int k = 0; k < nearestSearchSegments && g->*step; ++k, g = g->*step) {
                StreamPoint* other = g->*step;
                Vector3 q;
                const double d = speed * QuonMath::closestPointOnSegment(g->position, other->position, v->position, q);
                if (d < best.distance)
                    best = {d, q, keepFar ? other : g};
            }
            return best;
        };
        const Nearest forward = search(&StreamPoint::next, false);
        const Nearest backward = search(&StreamPoint::prev, true);
        const Nearest& best = forward.distance < backward.distance ? forward : backward;
        distance[v] = best.distance;
        nearestPoint[v] = best.point;
        nearestPosition[v] = best.position;
    }
}
