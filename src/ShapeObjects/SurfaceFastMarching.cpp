/*
 * Computes geodesic distances over a TriMesh by fast marching. Sources seed a skip-list queue
 * ordered by vertex key; march pops the nearest trial vertex, makes it alive and updates each of
 * its non-alive neighbours through the triangles at their shared edge, then copies keys into
 * distance and derives per-triangle and per-vertex gradients. Keys live on the vertices, while
 * states, marks and results live in per-element arrays that init sizes to the mesh.
 * touchedVertices and touchedTriangles record what a run changed, so that reset undoes only that;
 * the expected order is init, addSource with targets filled, march, then reset.
 */
#include "ShapeObjects/SurfaceFastMarching.h"

#include "math/Constants.h"
#include "math/Matrix33.h"
#include "math/Preconditions.h"

#include <algorithm>
#include <cmath>

using QuonMath::Matrix33;
using QuonMath::Vector2;
using QuonMath::Vector3;

namespace {

// π plus 1e-13: a right angle still counts as acute.
constexpr double obtuseLimit = QuonMath::pi + 1e-13;
// Normals closer to parallel than this need no unfolding.
constexpr double parallelNormals = 0.9999999999999;
// The unfolding walk across obtuse angles gives up after this many triangles and falls back to
// the acute update; on a sound mesh it ends after a few steps.
constexpr int maxUnfoldSteps = 64;

// Mᵀ·R·M: R expressed in the world frame when M's rows are the frame axes.
Matrix33 conjugateMatrix33(const Matrix33& frame, const Matrix33& rotation)
{
    return frame.transpose() * rotation * frame;
}

// Rotation by `angle` about `axis`, which is perpendicular to `planeNormal`.
Matrix33 rotationAbout(const Vector3& axis, const Vector3& planeNormal, double angle)
{
    // second completes a right-handed frame whose rows are axis, second and planeNormal; axis must
    // be unit length for the rows to be orthonormal.
    const Vector3 second = Vector3::cross(planeNormal, axis).normalized();
    const Matrix33 frame(axis.x, axis.y, axis.z, second.x, second.y, second.z, planeNormal.x, planeNormal.y,
                         planeNormal.z);
    const double c = std::cos(angle), s = std::sin(angle);
    // In frame coordinates this fixes the first axis and turns the second toward the third by
    // angle.
    const Matrix33 planeRotation(1, 0, 0, 0, c, -s, 0, s, c);
    return conjugateMatrix33(frame, planeRotation);
}

// The queue holds GPElement pointers, which compareElementKeys reads.
void* queueItem(Vertex* v)
{
    // Casting through GPElement* in both directions keeps the void* equal to the GPElement address
    // the comparator reads, which a direct Vertex* to void* cast would not promise.
    return static_cast<GPElement*>(v);
}

Vertex* queuedVertex(void* item)
{
    return static_cast<Vertex*>(static_cast<GPElement*>(item));
}

} // namespace

SurfaceFastMarching::SurfaceFastMarching(TriMesh* mesh_) : mesh(mesh_)
{
    init();
}

void SurfaceFastMarching::init()
{
    // Every key starts at unreached, so any first estimate lowers it.
    for (Vertex* v : mesh->vertices)
        v->key = unreached;
    const auto& vertices = mesh->vertices;
    const auto& triangles = mesh->triangles;
    vertexTag.init(vertices, -1);
    state.init(vertices, far);
    sourceIndex.init(vertices, -1);
    targetMark.init(vertices, 0);
    triangleDone.init(triangles, 0);
    distance.init(vertices, unreached);
    triangleGradient.init(triangles, Vector2());
    vertexGradient.init(vertices, Vector2());
    sourceMark.init(vertices, 0);
    const int count = static_cast<int>(vertices.size());
    // The comparator reads each item's key, so a queued vertex's key may only change between a
    // remove and a re-insert, as addSource and updateNeighbor do.
    queue = std::make_unique<QuonMath::SkipList>(QuonMath::SkipListComparator(compareElementKeys), count);
    sources.clear();
    targets.clear();
    touchedVertices.clear();
    touchedTriangles.clear();
}

void SurfaceFastMarching::addSource(Vertex* v, double d)
{
    // A vertex seen before is never queued twice; a smaller distance replaces its key through
    // remove and re-insert.
    sourceMark[v] = 1;
    if (state[v] == far) {
        v->key = d;
        queue->insert(queueItem(v));
        state[v] = trial;
        touchedVertices.add(v);
        sources.add(v);
    } else if (d < v->key) {
        queue->remove(queueItem(v));
        v->key = d;
        queue->insert(queueItem(v));
    }
}

void SurfaceFastMarching::march(double radius_)
{
    QUON_PRECONDITION(state.size() == mesh->vertices.size() && triangleDone.size() == mesh->triangles.size());
    radius = radius_;
    // With no targets, targetsLeft starts at zero but no vertex is marked, so the march runs until
    // the queue is empty.
    for (Vertex* v : targets)
        targetMark[v] = 1;
    int targetsLeft = static_cast<int>(targets.size());
    while (void* item = queue->first()) {
        Vertex* p = queuedVertex(item);
        queue->remove(item);
        state[p] = alive;
        // The pop that reaches the last target ends the run at once, before that target updates
        // its neighbours.
        if (targetMark[p] == 1 && --targetsLeft <= 0)
            break;
        // A vertex beyond radius is still made alive but spreads no further, so the front stops
        // near radius.
        if (p->key > radius)
            continue;
        for (unsigned k = 0; k < p->neighbors.size(); ++k) {
            Vertex* a = p->neighbors[k];
            if (state[a] != alive)
                updateNeighbor(p, a, p->edges[k]);
        }
    }
    // Trial vertices are copied too, with keys that are still upper estimates.
    for (Vertex* v : touchedVertices)
        distance[v] = v->key;
    collectTouchedTriangles();
    computeGradients();
}

void SurfaceFastMarching::updateNeighbor(Vertex* p, Vertex* a, const Edge* e)
{
    // A far vertex joins the front; a trial one leaves the queue first because its key is about to
    // change.
    if (state[a] == far) {
        state[a] = trial;
        touchedVertices.add(a);
    } else {
        queue->remove(queueItem(a));
    }
    const double old = a->key;
    // Each corner the edge lists gives a candidate: a triangle update solved at a's corner l when
    // the corner's vertex is alive, otherwise the plain edge path from p.
    for (const Corner* h : e->corners) {
        if (state[h->vertex] == alive) {
            const Corner* l = h->next->vertex == a ? h->next : h->prev;
            if (2.0 * l->angle > obtuseLimit)
                updateObtuse(h->triangle, l->localIndex);
            else
                solveThirdVertexDistance(h->triangle, l->localIndex);
        } else {
            a->key = std::min(a->key, e->length + p->key);
        }
    }
    queue->insert(queueItem(a));
    // Only a strict decrease passes on p's source index, so on a tie a keeps the source that
    // reached it first.
    if (old > a->key)
        sourceIndex[a] = sourceIndex[p];
}

void SurfaceFastMarching::collectTouchedTriangles()
{
    // A triangle is kept when none of its vertices is far, and triangleDone keeps each one in the
    // list once until reset.
    for (Vertex* v : touchedVertices) {
        for (Triangle* t : v->triangles) {
            if (triangleDone[t] != 0)
                continue;
            const bool reached = std::all_of(t->vertices.begin(), t->vertices.end(),
                                             [this](const Vertex* u) { return state[u] != far; });
            if (reached) {
                touchedTriangles.add(t);
                triangleDone[t] = 1;
            }
        }
    }
}

void SurfaceFastMarching::computeGradients()
{
    // The keys are fitted by a linear function in the triangle's local frame, with vertex 0 at the
    // origin, vertex 1 at (localV1x, 0) and vertex 2 at (localV2x, localV2y). Keys 0, 1, 2 with
    // localV1x 1, localV2x 0, localV2y 2 give gx = 1 and gy = (2 − 0 − 0) / 2 = 1.
    for (Triangle* t : touchedTriangles) {
        const double a = t->vertices[0]->key;
        const double b = t->vertices[1]->key;
        const double c = t->vertices[2]->key;
        const double gx = (b - a) / t->localV1x;
        const double gy = (c - t->localV2x * gx - a) / t->localV2y;
        triangleGradient[t] = {gx, gy};
    }
    for (Vertex* v : touchedVertices) {
        Vector3 sum;
        int count = 0;
        for (const Triangle* t : v->triangles) {
            if (triangleDone[t] != 1)
                continue;
            const Vector2& g = triangleGradient[t];
            // Each triangle's gradient is taken back to 3D along its axisU and axisV, averaged,
            // then projected onto the vertex's own tangents.
            sum += t->axisU * g.x + t->axisV * g.y;
            ++count;
        }
        // A vertex none of whose triangles was fully reached has no gradient.
        const Vector3 mean = count > 0 ? sum / count : Vector3();
        vertexGradient[v] = {Vector3::dot(v->tangentU, mean), Vector3::dot(v->tangentV, mean)};
    }
}

void SurfaceFastMarching::reset()
{
    // The queue finds items by their keys, so it is drained before the keys change.
    while (void* item = queue->first())
        queue->remove(item);
    // Only what this run touched is restored, so a reset costs in proportion to the run rather
    // than the mesh; distance and gradients are left as they are.
    for (Vertex* v : touchedVertices) {
        v->key = unreached;
        vertexTag[v] = -1;
        state[v] = far;
        sourceIndex[v] = -1;
    }
    for (Triangle* t : touchedTriangles)
        triangleDone[t] = 0;
    for (Vertex* v : targets)
        targetMark[v] = 0;
    for (Vertex* v : sources)
        sourceMark[v] = 0;
    sources.clear();
    targets.clear();
    touchedVertices.clear();
    touchedTriangles.clear();
}

void SurfaceFastMarching::solveThirdVertexDistance(Triangle* t, int i)
{
    // i is a local corner index; anything above 2 is ignored.
    if (i > 2)
        return;
    const Corner* corner = t->corners[i];
    Vertex* C = corner->vertex;
    const Corner* nearCorner = corner->next;
    const Corner* farCorner = corner->prev;
    // N becomes the end with the smaller key, so u ≥ 0 and each root r is a rise over keyN.
    if (farCorner->vertex->key < nearCorner->vertex->key)
        std::swap(nearCorner, farCorner);
    const double keyN = nearCorner->vertex->key;
    const double keyF = farCorner->vertex->key;
    const double cosTheta = std::fabs(std::cos(corner->angle));
    const double sinTheta = std::fabs(std::sin(corner->angle));
    const double u = keyF - keyN;
    // The edge C–N lies opposite F's corner and the edge C–F opposite N's.
    const double b = farCorner->edge->length;
    const double a = nearCorner->edge->length;
    // m is |NF|² by the law of cosines, and r solves m·r² + h·r + b²(u² − a²sin²θ) = 0.
    // Equilateral unit triangle with keyN = keyF = 0: u = 0, m = 1, h = 0, disc = 3; r1 ≈ −0.87
    // fails u < r, r2 ≈ 0.87 gives ratio 1 between 0.5 and 2, so C gets the triangle's height.
    const double m = a * a + b * b - 2.0 * a * b * cosTheta;
    const double h = 2.0 * b * u * (a * cosTheta - b);
    // Clamping a negative discriminant to zero gives a double root where sqrt would return NaN.
    const double disc = std::max(0.0, h * h - 4.0 * m * b * b * (u * u - a * a * sinTheta * sinTheta));
    const double root = std::sqrt(disc);
    // The front must arrive from inside the triangle for the planar solution to hold.
    auto causal = [&](double r) {
        if (!(u < r))
            return false;
        const double ratio = (r - u) * b / r;
        return a * cosTheta < ratio && ratio < a / cosTheta;
    };
    const double r1 = (-h - root) / (2.0 * m);
    const double r2 = (root - h) / (2.0 * m);
    double candidate;
    // The smaller root is tried first; when neither is causal, C takes the cheaper path along one
    // of its two edges.
    if (causal(r1))
        candidate = keyN + r1;
    else if (causal(r2))
        candidate = keyN + r2;
    else
        candidate = std::min(keyN + b, keyF + a);
    C->key = std::min(C->key, candidate);
}

void SurfaceFastMarching::updateObtuse(Triangle* t, int i)
{
    if (i > 2)
        return;
    // Corners are stored three per triangle, so this is t's corner i; the edges opposite its next
    // and previous corners are C–A and C–B.
    Corner* s = mesh->corners[3 * t->index + i];
    Vertex* C = s->vertex;
    const Vertex* A = s->prev->vertex;
    const Vertex* B = s->next->vertex;
    const double lengthCA = s->next->edge->length;
    const double lengthCB = s->prev->edge->length;
    // Working copies, unfolded triangle by triangle into the plane of the next neighbour.
    Vector3 c = C->position;
    Vector3 a = A->position;
    Vector3 b = B->position;
    const Corner* d = s;
    for (int step = 0;; ++step) {
        if (step == maxUnfoldSteps) {
            solveThirdVertexDistance(t, i);
            return;
        }
        const Corner* o = d->opposite;
        if (!o) {
            C->key = std::min(C->key, lengthCA + A->key);
            break;
        }
        const Vector3& n = d->triangle->normal;
        const Vector3& nNext = o->triangle->normal;
        const double x = Vector3::dot(n, nNext);
        if (std::fabs(x) < parallelNormals) {
            const Vector3 pivot = (d->edge->end0->position + d->edge->end1->position) * 0.5;
            const Matrix33 rotation = rotationAbout(Vector3::cross(n, nNext).normalized(), nNext, std::acos(x));
            c = pivot + rotation * (c - pivot);
            a = pivot + rotation * (a - pivot);
            b = pivot + rotation * (b - pivot);
        }
        const Vertex* I = o->vertex;
        const Vector3 w = I->position - c;
        const Vector3 dirB = (b - c).normalized();
        const Vector3 dirA = (a - c).normalized();
        if (Vector3::dot(dirB, w) < 0.0) {
            if (Vector3::dot(dirA, w) < 0.0) {
                C->key = std::min(C->key, lengthCA + A->key);
                break;
            }
            d = o->next;
        } else if (Vector3::dot(dirA, w) < 0.0) {
            d = o->prev;
        } else {
            // I lies in the wedge at C: it serves as a virtual vertex.
            C->key = std::min(C->key, w.length() + I->key);
            return;
        }
    }
    C->key = std::min(C->key, lengthCB + B->key);
}
